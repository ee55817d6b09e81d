#include "archive/DatArchive.h"

#include "archive/ContentType.h"
#include "archive/Decode.h"
#include "archive/MessageSink.h"
#include "common/ByteReader.h"
#include "common/Diagnostics.h"
#include "common/ParallelParts.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <numeric>

namespace vm {

namespace {

// The file table and the auxiliary list are read in slices of this many bytes:
// one system call per slice instead of one per record.
constexpr size_t kTableSliceBytes = size_t(1) << 20;

// From this many records on the file table is read in parts on the usable
// processors, each part at least kMinRecordsPerPart long.
constexpr uint64_t kPartedTableFrom = uint64_t(1) << 18;
constexpr size_t kMinRecordsPerPart = size_t(1) << 15;

// Fills entry number i, freshly made, from file-table record `rec`.
inline void FillEntry(ArchiveEntry& e, const uint8_t* rec, uint64_t i)
{
    if constexpr (std::endian::native == std::endian::little) {
        // The record's fields lie in memory as in the file.
        std::memcpy(static_cast<void*>(&e), rec, kFileTableRecordSize);
    } else {
        e.offset = int64_t(LoadLE64At(rec));
        e.size = int32_t(LoadLE32At(rec + 8));
        e.compression = LoadLE16At(rec + 12);
        e.contentFlag = rec[14];
        e.subFlags = rec[15];
        e.id = int32_t(LoadLE32At(rec + 16));
        e.opaque = LoadLE32At(rec + 20);
    }
    e.index = int32_t(i);
    e.contentType = NotRead;
    e.displayRow = e.index;
}

// `count` UnfilledEntry tags, as a range the entry table can grow by at once.
class UnfilledEntries {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = UnfilledEntry;
    using difference_type = ptrdiff_t;
    using pointer = const UnfilledEntry*;
    using reference = UnfilledEntry;

    explicit UnfilledEntries(ptrdiff_t at)
        : at_(at)
    {
    }
    UnfilledEntry operator*() const { return {}; }
    UnfilledEntry operator[](ptrdiff_t) const { return {}; }
    UnfilledEntries& operator++()
    {
        ++at_;
        return *this;
    }
    UnfilledEntries operator++(int) { return UnfilledEntries(at_++); }
    UnfilledEntries& operator--()
    {
        --at_;
        return *this;
    }
    UnfilledEntries operator--(int) { return UnfilledEntries(at_--); }
    UnfilledEntries& operator+=(ptrdiff_t n)
    {
        at_ += n;
        return *this;
    }
    UnfilledEntries& operator-=(ptrdiff_t n)
    {
        at_ -= n;
        return *this;
    }
    friend UnfilledEntries operator+(UnfilledEntries it, ptrdiff_t n) { return it += n; }
    friend UnfilledEntries operator+(ptrdiff_t n, UnfilledEntries it) { return it += n; }
    friend UnfilledEntries operator-(UnfilledEntries it, ptrdiff_t n) { return it -= n; }
    friend ptrdiff_t operator-(UnfilledEntries a, UnfilledEntries b) { return a.at_ - b.at_; }
    friend auto operator<=>(UnfilledEntries a, UnfilledEntries b) = default;

private:
    ptrdiff_t at_;
};

bool StartsWith(std::span<const uint8_t> bytes, const char* text, size_t n)
{
    return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

// Content type of a texture container tag (the four bytes after the magic),
// or NotRead when the tag is not listed.
int32_t ContainerType(std::span<const uint8_t> content, bool atex)
{
    if (content.size() < 8 || content[4] != 'D' || content[5] != 'X' || content[6] != 'T')
        return NotRead;
    switch (content[7]) {
    case '1':
        return atex ? ATEXDXT1 : ATTXDXT1;
    case '2':
        return atex ? ATEXDXT2 : int32_t(NotRead);
    case '3':
        return atex ? ATEXDXT3 : ATTXDXT3;
    case '4':
        return atex ? ATEXDXT4 : int32_t(NotRead);
    case '5':
        return atex ? ATEXDXT5 : ATTXDXT5;
    case 'N':
        return atex ? ATEXDXTN : ATTXDXTN;
    case 'A':
        return atex ? ATEXDXTA : ATTXDXTA;
    case 'L':
        return atex ? ATEXDXTL : ATTXDXTL;
    default:
        return NotRead;
    }
}

void Bump(std::atomic<uint32_t>& counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace

ContentHead ContentHead::Of(std::span<const uint8_t> content)
{
    ContentHead head;
    head.present = true;
    head.size = uint8_t(std::min(content.size(), kClassifiedBytes));
    std::copy_n(content.begin(), head.size, head.bytes.begin());
    return head;
}

bool ArchiveHeader::HasMagic() const { return std::equal(kArchiveMagic.begin(), kArchiveMagic.end(), bytes.begin()); }
int32_t ArchiveHeader::SectorSize() const { return int32_t(LoadLE32(bytes, 8)); }
int64_t ArchiveHeader::FileTablePosition() const { return int64_t(LoadLE64(bytes, 16)); }

DatArchive::DatArchive(MessageSink* messages)
    : messages_(messages)
{
}

DatArchive::~DatArchive() = default;

size_t DatArchive::ReadReported(int64_t position, uint8_t* buffer, size_t n, bool bufferZeroed)
{
    std::string error;
    size_t got = file_->ReadAt(position, buffer, n, error);
    if (got < n) {
        if (!bufferZeroed)
            std::memset(buffer + got, 0, n - got);
        ReportShortRead(position, got, n, error);
    }
    return got;
}

void DatArchive::ReportShortRead(int64_t position, size_t got, size_t n, const std::string& error)
{
    if (!error.empty()) {
        WriteDiagnostic(error + "\n");
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "Read past the end of the file: %zu of %zu bytes at position %" PRId64 "\n",
            got, n, position);
        WriteDiagnostic(line);
    }
}

uint32_t DatArchive::Open(const std::string& path)
{
    auto file = std::make_unique<ArchiveFile>();
    std::string error;
    if (!file->Open(path, error)) {
        if (messages_)
            messages_->ShowMessage("Error while opening \"" + path + "\": " + error, "Error", MessageIcon::Error);
        return 0;
    }
    return Open(std::move(file), path);
}

uint32_t DatArchive::Open(std::unique_ptr<ArchiveSource> source, const std::string& path)
{
    file_ = std::move(source);

    ReadReported(0, header_.bytes.data(), header_.bytes.size());
    if (!header_.HasMagic()) {
        if (messages_)
            messages_->ShowMessage("The input file \"" + path + "\"is not a Rhunevale datafile!", "Error",
                MessageIcon::Error);
        file_.reset();
        return 0;
    }

    const int64_t tablePosition = header_.FileTablePosition();
    ReadReported(tablePosition, tableHeaderRecord_.data(), tableHeaderRecord_.size());
    const int32_t recordCount = int32_t(LoadLE32(tableHeaderRecord_, 12));
    try {
        LoadFileTable(tablePosition, recordCount);
        LoadAuxList();
        // Rows start in table order (each entry's displayRow is its index).
        displayOrder_.resize(entries_.size());
        std::iota(displayOrder_.begin(), displayOrder_.end(), 0u);
    } catch (const std::bad_alloc&) {
        // A table of millions of records (real, or claimed by a damaged
        // count in a large sparse file) that this process cannot hold.
        EntryTable().swap(entries_);
        std::vector<AuxRecord>().swap(auxList_);
        std::vector<uint32_t>().swap(displayOrder_);
        file_.reset();
        if (messages_)
            messages_->ShowMessage("Error while opening \"" + path + "\": not enough memory for its file table of "
                    + std::to_string(recordCount > 1 ? recordCount - 1 : 0) + " entries",
                "Error", MessageIcon::Error);
        return 0;
    }
    return EntryCount();
}

void DatArchive::LoadFileTable(int64_t tablePosition, int32_t recordCount)
{
    if (recordCount <= 1)
        return;
    uint64_t wanted = uint64_t(recordCount) - 1;
    // A damaged count must not make us read or allocate past the end of the
    // file: only records that lie wholly inside it are loaded.
    uint64_t firstRecord = uint64_t(tablePosition) + kFileTableRecordSize;
    uint64_t available = 0;
    if (tablePosition >= 0 && firstRecord <= file_->Size())
        available = (file_->Size() - firstRecord) / kFileTableRecordSize;
    uint64_t count = std::min(wanted, available);
    if (count < wanted) {
        char line[160];
        std::snprintf(line, sizeof line,
            "The file table lists %" PRIu64 " entries but the file ends after %" PRIu64 " of them\n", wanted, count);
        WriteDiagnostic(line);
    }

    const unsigned parts = count >= kPartedTableFrom ? PartsFor(size_t(count), kMinRecordsPerPart) : 1;
    if (parts == 1) {
        entries_.reserve(size_t(count));
        ReadRecordsInSlices(int64_t(firstRecord), 0, count, kFileTableRecordSize,
            [&](const uint8_t* rec, uint64_t i) { FillEntry(entries_.emplace_back(), rec, i); });
        return;
    }
    // A table of millions of records is read and parsed in parts at once,
    // each part into its own range of the table, which therefore grows first
    // by entries that are not written yet.
    EntryTable(UnfilledEntries(0), UnfilledEntries(ptrdiff_t(count))).swap(entries_);
    ArchiveEntry* const table = entries_.data();
    RunParts(parts, size_t(count), [&](unsigned, size_t begin, size_t end) {
        ReadRecordsInSlices(int64_t(firstRecord), begin, end, kFileTableRecordSize,
            [&](const uint8_t* rec, uint64_t i) {
                FillEntry(*::new (static_cast<void*>(table + i)) ArchiveEntry, rec, i);
            });
    });
}

void DatArchive::LoadAuxList()
{
    // Record 2 of the table (entry 1) locates the list; a table with fewer
    // than three records has none.
    if (entries_.size() < 2)
        return;
    const ArchiveEntry& locator = entries_[1];
    // Only the low 32 bits of the position count, taken as signed.
    const int64_t position = int32_t(uint32_t(uint64_t(locator.offset)));
    uint64_t wanted = uint32_t(locator.size) / kAuxRecordSize;
    uint64_t available = 0;
    if (position >= 0 && uint64_t(position) <= file_->Size())
        available = (file_->Size() - uint64_t(position)) / kAuxRecordSize;
    uint64_t count = std::min(wanted, available);
    if (count < wanted) {
        char line[160];
        std::snprintf(line, sizeof line,
            "The auxiliary list claims %" PRIu64 " records but the file ends after %" PRIu64 " of them\n", wanted,
            count);
        WriteDiagnostic(line);
    }
    auxList_.reserve(size_t(count));
    ReadRecordsInSlices(position, 0, count, kAuxRecordSize, [&](const uint8_t* rec, uint64_t) {
        auxList_.push_back({LoadLE32At(rec), LoadLE32At(rec + 4)});
    });
}

template <typename Parse>
void DatArchive::ReadRecordsInSlices(int64_t position, uint64_t first, uint64_t end, size_t recordSize, Parse parse)
{
    // One read per slice instead of one per record; the caller has checked
    // that the records lie inside the file. Each slice holds whole records,
    // parsed without per-field bounds checks.
    // The slice is not zeroed first: ReadReported zeroes what a short read
    // leaves unfilled.
    if (first >= end)
        return;
    const size_t sliceRecords = size_t(std::min<uint64_t>(end - first, kTableSliceBytes / recordSize));
    const std::unique_ptr<uint8_t[]> slice = std::make_unique_for_overwrite<uint8_t[]>(sliceRecords * recordSize);
    for (uint64_t done = first; done < end;) {
        const size_t records = size_t(std::min<uint64_t>(end - done, sliceRecords));
        ReadReported(position + int64_t(done * recordSize), slice.get(), records * recordSize);
        for (size_t r = 0; r < records; ++r)
            parse(slice.get() + r * recordSize, done + r);
        done += records;
    }
}

bool DatArchive::StoredBytesReadable(const ArchiveEntry& entry)
{
    if (entry.size < 0) {
        char line[120];
        std::snprintf(line, sizeof line, "Entry %d has a negative size (%d)\n", entry.index, entry.size);
        WriteDiagnostic(line);
        return false;
    }
    if (entry.size > 0 && (entry.offset < 0 || uint64_t(entry.offset) >= file_->Size())) {
        char line[160];
        std::snprintf(line, sizeof line, "Entry %d lies outside the file (position %" PRId64 ")\n", entry.index,
            entry.offset);
        WriteDiagnostic(line);
        return false;
    }
    return true;
}

std::optional<ByteBuffer> DatArchive::ReadStored(const ArchiveEntry& entry, bool* complete)
{
    if (complete)
        *complete = false;
    if (!StoredBytesReadable(entry))
        return std::nullopt;
    auto buffer = ByteBuffer::Zeroed(size_t(entry.size));
    if (!buffer) {
        char line[120];
        std::snprintf(line, sizeof line, "Cannot allocate %d bytes for entry %d\n", entry.size, entry.index);
        WriteDiagnostic(line);
        return std::nullopt;
    }
    // A positioned read shares no file position with other threads, so it
    // needs no lock: the scan's readers and the interface thread read at once.
    size_t got = 0;
    if (entry.size > 0)
        got = ReadReported(entry.offset, buffer->data(), buffer->size(), true);
    if (complete)
        *complete = got == buffer->size();
    return buffer;
}

std::optional<ContentHead> DatArchive::ReadStoredHead(const ArchiveEntry& entry, std::span<uint8_t> scratch)
{
    if (!StoredBytesReadable(entry))
        return std::nullopt;
    // Piece by piece, as one read of the whole would go: it stops at the
    // first short piece and reports the whole read's shortfall once.
    const size_t n = size_t(entry.size);
    std::array<uint8_t, kClassifiedBytes> head {};
    std::string error;
    size_t got = 0;
    while (got < n) {
        const size_t piece = std::min(n - got, scratch.size());
        const size_t read = file_->ReadAt(entry.offset + int64_t(got), scratch.data(), piece, error);
        if (got < head.size())
            std::copy_n(scratch.data(), std::min(read, head.size() - got), head.data() + got);
        got += read;
        if (read < piece)
            break;
    }
    if (got < n)
        ReportShortRead(entry.offset, got, n, error);
    return ContentHead::Of(std::span<const uint8_t>(head.data(), std::min(n, head.size())));
}

std::optional<ByteBuffer> DatArchive::ReadEntryAtRow(uint32_t row)
{
    return ReadAndClassify(entries_[displayOrder_[row]], false).content;
}

std::optional<ByteBuffer> DatArchive::ReadEntryForScan(uint32_t index)
{
    return ReadAndClassify(entries_[index], true).content;
}

EntryContent DatArchive::ReadEntryAtIndex(uint32_t index, ReadMemoryGate* gate)
{
    return ReadAndClassify(entries_[index], false, gate);
}

bool DatArchive::StoredBytesEqual(const ArchiveEntry& entry, std::span<const uint8_t> bytes)
{
    if (entry.size < 0 || uint64_t(entry.size) != bytes.size())
        return false;
    if (bytes.empty())
        return true;
    if (entry.offset < 0 || uint64_t(entry.offset) >= file_->Size())
        return false;
    std::array<uint8_t, 4096> piece;
    std::string error;
    for (size_t done = 0; done < bytes.size();) {
        const size_t n = std::min(piece.size(), bytes.size() - done);
        if (file_->ReadAt(entry.offset + int64_t(done), piece.data(), n, error) != n)
            return false;
        if (std::memcmp(piece.data(), bytes.data() + done, n) != 0)
            return false;
        done += n;
    }
    return true;
}

EntryContent DatArchive::ReadAndClassify(ArchiveEntry& e, bool skipClassified, ReadMemoryGate* gate)
{
    const DiagnosticEntryScope namesEntry(e.index);
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (LoadContentType(e) != NotRead && skipClassified)
            return {};
        CountRead(e);
    }

    if (e.contentFlag == 0) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        MarkMftBase(e);
        return {};
    }

    EntryContent result;
    // The bytes of a stored size that lie past the end of the file are
    // never touched (see ReadStored).
    if (gate && e.size > 0 && e.offset >= 0 && uint64_t(e.offset) < file_->Size())
        gate->BeforeAllocating(size_t(std::min<uint64_t>(uint64_t(e.size), file_->Size() - uint64_t(e.offset))));
    std::optional<ByteBuffer> stored = ReadStored(e, &result.storedComplete);
    if (!stored) {
        result.status = ContentStatus::Unreadable;
        return result;
    }

    // The content is exactly the declared length of a compressed entry and
    // the stored bytes of an uncompressed one.
    std::optional<ByteBuffer>& content = result.content;
    if (e.compression != 0) {
        if (gate)
            gate->BeforeAllocating(std::min(DeclaredLength(*stored), kMaxDeclaredLength));
        DecodeResult decoded = Decode(*stored);
        stored.reset();
        if (decoded.ok())
            content = std::move(decoded.content);
    } else {
        content = std::move(stored);
    }
    if (!content) {
        result.status = ContentStatus::Undecodable;
        return result;
    }
    result.status = ContentStatus::Read;

    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        ClassifyOnce(*content, e);
    }
    return result;
}

void DatArchive::ClassifyScanned(uint32_t index, const ContentHead& head)
{
    ArchiveEntry& e = entries_[index];
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (LoadContentType(e) != NotRead)
        return;
    CountRead(e);
    if (e.contentFlag == 0)
        MarkMftBase(e);
    else if (head.present)
        ClassifyOnce(head.span(), e);
}

void DatArchive::MarkMftBase(ArchiveEntry& e)
{
    // Such an entry is never read from the file.
    if (LoadContentType(e) == NotRead) {
        StoreContentType(e, MFTBase);
        Bump(counters_.mftBaseCount);
    }
}

void DatArchive::CountRead(ArchiveEntry& e)
{
    // An entry that stays NotRead (its content cannot be decoded, or its
    // texture tag is not listed) is read again on every selection; counting
    // each of those reads would take "Files read" past the entry count.
    if (LoadContentType(e) == NotRead && !(e.counted & kCountedRead)) {
        e.counted |= kCountedRead;
        Bump(counters_.filesRead);
    }
}

void DatArchive::ClassifyOnce(std::span<const uint8_t> content, ArchiveEntry& e)
{
    if (LoadContentType(e) == NotRead && !(e.counted & kCountedKind)) {
        e.counted |= kCountedKind;
        Classify(content, e);
    }
}

void DatArchive::Classify(std::span<const uint8_t> content, ArchiveEntry& entry)
{
    // Content shorter than eight bytes is compared only as far as it goes.
    int32_t t = LoadContentType(entry);
    if (StartsWith(content, "DDS ", 4)) {
        t = DDS;
        Bump(counters_.textureCount);
    } else if (StartsWith(content, ";***", 4) || StartsWith(content, ";===", 4)) {
        t = Text;
        Bump(counters_.textCount);
    } else if (StartsWith(content, "ATEX", 4)) {
        Bump(counters_.textureCount);
        if (int32_t k = ContainerType(content, true); k != NotRead)
            t = k;
    } else if (StartsWith(content, "ATTX", 4)) {
        Bump(counters_.textureCount);
        if (int32_t k = ContainerType(content, false); k != NotRead)
            t = k;
    } else if (StartsWith(content, "ffna", 4)) {
        t = FFNA;
        Bump(counters_.ffnaCount);
    } else {
        t = Unknown;
    }

    if (content.size() >= 2 && content[0] == 0xFF && (content[1] == 0xFB || content[1] == 0xFA))
        t = Sound;

    if (StartsWith(content, "ID3", 3)) {
        t = Sound;
        Bump(counters_.soundCount);
    } else if (StartsWith(content, "AMP", 3)) {
        t = Amp;
        Bump(counters_.soundCount);
    } else if (t == Sound) {
        Bump(counters_.soundCount);
    } else if (t == Unknown) {
        Bump(counters_.unrecognizedCount);
    }
    StoreContentType(entry, t);
}

} // namespace vm
