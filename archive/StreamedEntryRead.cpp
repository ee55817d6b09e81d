// DatArchive's reads of one entry into a GrowingContent: the content is
// published as it is read or decoded, and a compressed entry's stored bytes
// are read just ahead of the decoder and given back behind it.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/Decode.h"
#include "archive/GrowingContent.h"
#include "common/ByteReader.h"
#include "common/Diagnostics.h"
#include "common/LargeAllocation.h"

#include <algorithm>
#include <cstdio>

namespace vm {
namespace {

// An uncompressed entry is read, and published, this much at a time.
constexpr size_t kReadPart = size_t(4) << 20;
// The stored bytes of a compressed one are read at least this much at a time.
constexpr size_t kStoredPart = size_t(1) << 20;
// Stored bytes behind the decoder are given back in whole huge pages.
constexpr size_t kGiveBackPart = size_t(2) << 20;

void ReportNoMemory(int32_t bytes, int32_t index)
{
    char line[120];
    std::snprintf(line, sizeof line, "Cannot allocate %d bytes for entry %d\n", bytes, index);
    WriteDiagnostic(line);
}

} // namespace

// Reads an entry's stored bytes in parts into zero-filled memory, as one
// read of them all would: what lies past the end of the file or could not be
// read stays zero, and the first shortfall is reported as one line, with the
// numbers of the whole read when the file ends before the entry does.
class EntryBytesReader {
public:
    EntryBytesReader(DatArchive& archive, const ArchiveEntry& entry)
        : archive_(archive)
        , entry_(entry)
    {
        const uint64_t size = uint64_t(std::max(entry.size, 0));
        const uint64_t inFile = archive.file_->Size() - uint64_t(entry.offset);
        available_ = size_t(std::min(size, inFile));
        if (available_ < size) {
            archive.ReportShortRead(entry.offset, available_, size_t(size), {});
            reported_ = true;
        }
    }

    // Reads bytes [from, to) of the entry into `memory`, the entry's whole
    // stored size.
    void Read(uint8_t* memory, size_t from, size_t to)
    {
        to = std::min(to, available_);
        if (to <= from || failed_)
            return;
        std::string error;
        const size_t got = archive_.file_->ReadAt(entry_.offset + int64_t(from), memory + from, to - from, error);
        if (got < to - from) {
            // The rest stays zero, as after one short read.
            failed_ = true;
            if (!reported_)
                archive_.ReportShortRead(entry_.offset + int64_t(from), got, to - from, error);
            reported_ = true;
        }
    }

private:
    DatArchive& archive_;
    const ArchiveEntry& entry_;
    size_t available_ = 0;
    bool reported_ = false;
    bool failed_ = false;
};

namespace {

// The stored bytes of a compressed entry in memory of their full size, of
// which only the part the decoder is about to read is filled: filled ahead
// as it goes, given back behind it.
class StoredBytesAhead : public DecodeObserver {
public:
    StoredBytesAhead(EntryBytesReader& reader, ByteBuffer& stored, GrowingContent& into)
        : reader_(reader)
        , stored_(stored)
        , into_(into)
        , mapped_(IsMappedAllocation(stored.size()))
    {
    }

    // Reads the stored bytes up to `end`, at least a part at a time.
    void FillTo(size_t end)
    {
        end = std::min(stored_.size(), std::max(end, filled_ + kStoredPart));
        if (end <= filled_)
            return;
        reader_.Read(stored_.data(), filled_, end);
        filled_ = end;
    }

    bool BlockDecoded(size_t finalBytes, size_t storedTaken) override
    {
        into_.Publish(finalBytes);
        FillTo(storedTaken + kDecodeLookahead);
        if (mapped_) {
            const size_t behind = storedTaken / kGiveBackPart * kGiveBackPart;
            if (behind > givenBack_) {
                DiscardPages(stored_.data() + givenBack_, behind - givenBack_);
                givenBack_ = behind;
            }
        }
        return !into_.StopRequested();
    }

private:
    EntryBytesReader& reader_;
    ByteBuffer& stored_;
    GrowingContent& into_;
    const bool mapped_;
    size_t filled_ = 0;
    size_t givenBack_ = 0;
};

} // namespace

uint64_t DatArchive::ContentLengthHint(uint32_t index)
{
    const ArchiveEntry& e = entries_[index];
    if (e.contentFlag == 0 || e.size < 0)
        return 0;
    if (e.compression == 0)
        return uint64_t(e.size);
    if (e.size < 8 || e.offset < 0)
        return 0;
    uint8_t word[4] = {};
    std::string error;
    if (file_->ReadAt(e.offset + e.size / 4 * 4 - 4, word, sizeof word, error) != sizeof word)
        return 0;
    return LoadLE32At(word);
}

bool DatArchive::ReadEntryInto(uint32_t index, GrowingContent& into)
{
    ArchiveEntry& e = entries_[index];
    const DiagnosticEntryScope namesEntry(e.index);
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        CountRead(e);
    }
    if (e.contentFlag == 0) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        MarkMftBase(e);
        return false;
    }
    if (!StoredBytesReadable(e))
        return false;

    if (e.compression != 0) {
        if (!ReadCompressedInto(e, into))
            return false;
    } else {
        // The content is the stored bytes: read straight into it.
        if (!into.Allocate(size_t(e.size))) {
            ReportNoMemory(e.size, e.index);
            return false;
        }
        EntryBytesReader reader(*this, e);
        const std::span<uint8_t> content = into.Writable();
        for (size_t done = 0; done < content.size();) {
            const size_t end = std::min(content.size(), done + kReadPart);
            reader.Read(content.data(), done, end);
            done = end;
            into.Publish(done);
            if (into.StopRequested() && done < content.size())
                return false;
        }
    }

    std::lock_guard<std::recursive_mutex> guard(lock_);
    ClassifyOnce(into.ReadySpan(), e);
    return true;
}

bool DatArchive::ReadCompressedInto(const ArchiveEntry& e, GrowingContent& into)
{
    std::optional<ByteBuffer> stored = ByteBuffer::Zeroed(size_t(e.size));
    if (!stored) {
        ReportNoMemory(e.size, e.index);
        return false;
    }
    EntryBytesReader reader(*this, e);
    // Fewer than 8 stored bytes decode to nothing.
    if (stored->size() < 8) {
        reader.Read(stored->data(), 0, stored->size());
        return false;
    }
    // The last whole word declares the content's length.
    const size_t lastWord = stored->size() / 4 * 4 - 4;
    reader.Read(stored->data(), lastWord, lastWord + 4);
    const uint32_t declared = DeclaredLength(stored->span());
    if (declared > kMaxDeclaredLength || declared > MaxDecodableLength(lastWord + 4) || !into.Allocate(declared))
        return false;
    StoredBytesAhead ahead(reader, *stored, into);
    ahead.FillTo(kDecodeLookahead);
    if (!DecodeInto(stored->span(), into.Writable(), &ahead))
        return false;
    into.Publish(declared);
    return true;
}

} // namespace vm
