#pragma once
// The open archive: header, entry table, auxiliary list, list order, the
// classification counters and the one lock shared by the scan thread and the
// interface thread.

#include "archive/ArchiveEntry.h"
#include "archive/ArchiveFile.h"
#include "common/ByteBuffer.h"
#include "common/LargeAllocation.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vm {

class GrowingContent;
class MessageSink;

// What the entry table grows by when the loader writes the entries itself,
// in parts on several threads: the table takes them without writing them.
struct UnfilledEntry {};

// Entries made from anything else are constructed as usual (the standard
// allocator_traits fall back to that for calls this construct() cannot take).
template <typename T>
struct EntryTableAllocator : LargeArrayAllocator<T> {
    using value_type = T;
    EntryTableAllocator() = default;
    template <typename U>
    EntryTableAllocator(const EntryTableAllocator<U>&) noexcept
    {
    }
    // The loader constructs this entry in its place before it is read.
    void construct(ArchiveEntry*, UnfilledEntry) noexcept {}
};

// The entry table, in file order.
using EntryTable = std::vector<ArchiveEntry, EntryTableAllocator<ArchiveEntry>>;

constexpr std::array<uint8_t, 4> kArchiveMagic = {0x33, 0x41, 0x4E, 0x1A};
constexpr uint32_t kArchiveHeaderSize = 32;
constexpr uint32_t kAuxRecordSize = 8;

struct ArchiveHeader {
    std::array<uint8_t, kArchiveHeaderSize> bytes {};

    bool HasMagic() const;
    int32_t SectorSize() const;
    int64_t FileTablePosition() const;
};

struct AuxRecord {
    uint32_t first = 0;
    uint32_t second = 0;
};

// Running totals of the classification; changed under the archive lock, read
// by the interface thread without it. Each entry is counted at most once in
// filesRead and once in its kind's counter, however often it is read.
struct ArchiveCounters {
    std::atomic<uint32_t> filesRead {0};
    std::atomic<uint32_t> textureCount {0};
    std::atomic<uint32_t> soundCount {0};
    std::atomic<uint32_t> ffnaCount {0};
    std::atomic<uint32_t> unrecognizedCount {0};
    std::atomic<uint32_t> textCount {0};
    std::atomic<uint32_t> mftBaseCount {0};
};

// Classification looks at the first bytes of a content only.
constexpr size_t kClassifiedBytes = 8;

// What the scan keeps of an entry's content while the entries before it are
// classified: whether there was one, and its first bytes.
struct ContentHead {
    bool present = false;
    uint8_t size = 0;
    std::array<uint8_t, kClassifiedBytes> bytes {};

    static ContentHead Of(std::span<const uint8_t> content);
    std::span<const uint8_t> span() const { return {bytes.data(), size}; }
};

// Told, before an entry's read allocates a buffer (its stored bytes, then
// the decoded content of a compressed entry), how many bytes of it the read
// fills, so that a caller reading many entries at once can wait until that
// much memory is free.
class ReadMemoryGate {
public:
    virtual ~ReadMemoryGate() = default;
    virtual void BeforeAllocating(size_t bytes) = 0;
};

// What a read of an entry found: its content, or why it has none.
enum class ContentStatus {
    Read,        // the content is there
    NoContent,   // the entry has no content at all (an MFTBase entry), or the scan skipped it
    Unreadable,  // its stored bytes cannot be had: a negative size, a position outside the file, no memory
    Undecodable, // its compressed stream cannot be decoded
};

// An entry's content and whether its stored bytes were read whole (false
// when the file ended before them or a read failed: the missing bytes read
// as zero).
struct [[nodiscard]] EntryContent {
    std::optional<ByteBuffer> content;
    bool storedComplete = true;
    ContentStatus status = ContentStatus::NoContent;
};

class DatArchive {
public:
    // `messages` receives the failures of Open that a user must see; it may be
    // null (messages are then dropped).
    explicit DatArchive(MessageSink* messages = nullptr);
    ~DatArchive();
    DatArchive(const DatArchive&) = delete;
    DatArchive& operator=(const DatArchive&) = delete;

    // Opens and indexes the archive at `path` (UTF-8). Returns the entry
    // count, or 0 on failure after the user has been told why.
    uint32_t Open(const std::string& path);
    // Indexes an archive from an already open source; `path` names it in
    // messages. Tests bring sources that fail on cue.
    uint32_t Open(std::unique_ptr<ArchiveSource> source, const std::string& path);

    uint32_t EntryCount() const { return uint32_t(entries_.size()); }
    ArchiveEntry& EntryAtRow(uint32_t row) { return entries_[displayOrder_[row]]; }
    const ArchiveEntry& EntryAtRow(uint32_t row) const { return entries_[displayOrder_[row]]; }

    // The entry's stored bytes (compressed or not). Bytes a short or failed
    // read did not fill are zero and the failure is reported as one line.
    // nullopt when the entry has no readable bytes at all: a negative size, a
    // position outside the file, or a buffer that cannot be allocated.
    // `complete`, when given, tells whether every stored byte was read.
    [[nodiscard]] std::optional<ByteBuffer> ReadStored(const ArchiveEntry& entry, bool* complete = nullptr);
    // What the scan needs of stored bytes that are the content (an entry
    // without compression): their first bytes. Read and reported exactly as
    // ReadStored reads and reports them, but piece by piece through
    // `scratch` (not empty), so that an entry of any size costs no more
    // memory than that. nullopt where ReadStored gives no buffer for lack of
    // readable bytes.
    [[nodiscard]] std::optional<ContentHead> ReadStoredHead(const ArchiveEntry& entry, std::span<uint8_t> scratch);

    // An entry's content, decoded when compressed, classified on its first
    // read. Each returns a buffer whose size is the content's length, or
    // nullopt when the entry has no content (an MFTBase entry, bytes that
    // cannot be read or decoded, an entry the scan skips).
    //
    // The entry shown in list row `row` (through displayOrder), read whatever
    // its type: what a selection in the list reads.
    [[nodiscard]] std::optional<ByteBuffer> ReadEntryAtRow(uint32_t row);
    // Entry `index`, skipped (nullopt, nothing counted) once it is classified:
    // what the background scan reads.
    [[nodiscard]] std::optional<ByteBuffer> ReadEntryForScan(uint32_t index);
    // The scan's ordered step for entry `index`, whose content was read on
    // any thread and began with `head`: nothing when the entry is classified
    // already (a selection got there first); otherwise counted and classified
    // exactly as ReadEntryForScan would.
    void ClassifyScanned(uint32_t index, const ContentHead& head);

    // Entry `index`, read and classified as ReadEntryAtIndex reads it, into
    // `into`, whose Ready() follows the content's final bytes while it is
    // read and decoded, so that its start can be shown meanwhile. The stored
    // bytes of a compressed entry are read a part at a time ahead of the
    // decoder and given back behind it, so that they are never held whole
    // beside the content. Stops early once `into` is asked to stop. True
    // when there is content, all of it ready.
    [[nodiscard]] bool ReadEntryInto(uint32_t index, GrowingContent& into);
    // The length the content of entry `index` will have, without reading it:
    // the stored size of an uncompressed entry, the declared length of a
    // compressed one (one read of its last word); 0 for an entry without
    // content or whose stored bytes cannot be read.
    uint64_t ContentLengthHint(uint32_t index);

    // Entry `index`, read whatever its type: what the command line and the
    // exports read. It also tells whether the stored bytes were all there,
    // so that an extraction can refuse a zero-filled read, and why there is
    // no content when there is none.
    EntryContent ReadEntryAtIndex(uint32_t index, ReadMemoryGate* gate = nullptr);

    // True when the entry's stored bytes can be read whole and are exactly
    // `bytes`. Read piece by piece and compared as they come, without a
    // buffer of the entry's size and without a report: a read that fails or
    // comes short is simply not equal.
    bool StoredBytesEqual(const ArchiveEntry& entry, std::span<const uint8_t> bytes);

    bool IsOpen() const { return file_ != nullptr; }
    const ArchiveHeader& header() const { return header_; }
    const std::array<uint8_t, kFileTableRecordSize>& tableHeaderRecord() const { return tableHeaderRecord_; }
    const std::vector<AuxRecord>& auxList() const { return auxList_; }
    EntryTable& entries() { return entries_; }
    const EntryTable& entries() const { return entries_; }
    // displayOrder[row] is the index of the entry shown in that list row.
    std::vector<uint32_t>& displayOrder() { return displayOrder_; }
    const std::vector<uint32_t>& displayOrder() const { return displayOrder_; }
    const ArchiveCounters& counters() const { return counters_; }
    std::recursive_mutex& lock() { return lock_; }

    // The archive file's size; what the damage-tolerant reads are bounded by.
    uint64_t FileSize() const { return file_ ? file_->Size() : 0; }
    // The archive file itself, which no export may replace; nullopt when
    // none is open (or the source is not a file).
    std::optional<FileIdentity> Identity() const { return file_ ? file_->Identity() : std::nullopt; }

private:
    EntryContent ReadAndClassify(ArchiveEntry& e, bool skipClassified, ReadMemoryGate* gate = nullptr);
    // ReadEntryInto's read of a compressed entry, decoded as it is read.
    [[nodiscard]] bool ReadCompressedInto(const ArchiveEntry& e, GrowingContent& into);
    // Under the lock: count the entry in filesRead, classify its content;
    // each at most once per entry.
    void CountRead(ArchiveEntry& e);
    void MarkMftBase(ArchiveEntry& e);
    void ClassifyOnce(std::span<const uint8_t> content, ArchiveEntry& e);
    void Classify(std::span<const uint8_t> content, ArchiveEntry& entry);
    void LoadFileTable(int64_t tablePosition, int32_t recordCount);
    void LoadAuxList();
    // Reads records first .. end - 1 of the run at `position` in slices and
    // hands each to parse(record, number).
    template <typename Parse>
    void ReadRecordsInSlices(int64_t position, uint64_t first, uint64_t end, size_t recordSize, Parse parse);
    // Reads n bytes at `position` into `buffer`; zero-fills what was not read
    // (unless the buffer is known to be zero already: a damaged size may ask
    // for gigabytes past the end of the file, which then stay untouched) and
    // reports a failed or short read as one line.
    size_t ReadReported(int64_t position, uint8_t* buffer, size_t n, bool bufferZeroed = false);
    // The line for a read of n bytes at `position` that got only `got`.
    void ReportShortRead(int64_t position, size_t got, size_t n, const std::string& error);
    // False, with the reason reported, when the entry has no stored bytes to
    // read: a negative size or a position outside the file.
    bool StoredBytesReadable(const ArchiveEntry& entry);
    friend class EntryBytesReader;

    MessageSink* messages_;
    std::unique_ptr<ArchiveSource> file_;
    ArchiveHeader header_;
    std::array<uint8_t, kFileTableRecordSize> tableHeaderRecord_ {};
    std::vector<AuxRecord> auxList_;
    EntryTable entries_;
    std::recursive_mutex lock_;
    std::vector<uint32_t> displayOrder_;
    ArchiveCounters counters_;
};

} // namespace vm
