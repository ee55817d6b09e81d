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
// Stored bytes behind the decoder are given back in whole huge pages.
constexpr size_t kGiveBackPart = size_t(2) << 20;

void ReportNoMemory(int32_t bytes, int32_t index)
{
    char line[120];
    std::snprintf(line, sizeof line, "Cannot allocate %d bytes for entry %d\n", bytes, index);
    WriteDiagnostic(line);
}

} // namespace

// The stored bytes of one compressed entry in a buffer of their full size,
// of which only the part the decoder is about to read is filled: filled
// ahead as it goes, given back behind it. A read that comes back short (the
// file ended or failed) is reported once; what it did not fill stays zero,
// as a whole read leaves it.
class StoredBytesAhead : public DecodeObserver {
public:
    StoredBytesAhead(DatArchive& archive, const ArchiveEntry& entry, ByteBuffer& stored, GrowingContent& into)
        : archive_(archive)
        , entry_(entry)
        , stored_(stored)
        , into_(into)
        , mapped_(IsMappedAllocation(stored.size()))
    {
    }

    // Reads the stored bytes up to `end`, at least a read part at a time.
    void FillTo(size_t end)
    {
        end = std::min(stored_.size(), std::max(end, filled_ + kReadPart / 4));
        if (end <= filled_ || ended_)
            return;
        const size_t n = end - filled_;
        const size_t got = archive_.ReadReported(entry_.offset + int64_t(filled_), stored_.data() + filled_, n, true);
        filled_ = end;
        ended_ = got < n;
    }

    // Reads the one word at the end that declares the content's length.
    void FillLastWord()
    {
        const size_t at = stored_.size() / 4 * 4 - 4;
        archive_.ReadReported(entry_.offset + int64_t(at), stored_.data() + at, 4, true);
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
    DatArchive& archive_;
    const ArchiveEntry& entry_;
    ByteBuffer& stored_;
    GrowingContent& into_;
    const bool mapped_;
    size_t filled_ = 0;
    size_t givenBack_ = 0;
    bool ended_ = false;
};

uint64_t DatArchive::ContentLengthHint(uint32_t index)
{
    const ArchiveEntry& e = entries_[index];
    if (e.contentFlag == 0 || e.size < 0)
        return 0;
    if (e.compression == 0)
        return uint64_t(e.size);
    if (e.size < 8)
        return 0;
    uint8_t word[4] = {};
    std::string error;
    const int64_t at = e.offset + e.size / 4 * 4 - 4;
    if (e.offset < 0 || file_->ReadAt(at, word, sizeof word, error) != sizeof word)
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
        const std::span<uint8_t> content = into.Writable();
        for (size_t done = 0; done < content.size();) {
            const size_t n = std::min(kReadPart, content.size() - done);
            const size_t got = ReadReported(e.offset + int64_t(done), content.data() + done, n, true);
            // What a short read leaves stays zero, as with one read of it all.
            done = got < n ? content.size() : done + n;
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
    // Fewer than 8 stored bytes decode to nothing.
    if (e.size < 8)
        return false;
    std::optional<ByteBuffer> stored = ByteBuffer::Zeroed(size_t(e.size));
    if (!stored) {
        ReportNoMemory(e.size, e.index);
        return false;
    }
    StoredBytesAhead ahead(*this, e, *stored, into);
    ahead.FillLastWord();
    const uint32_t declared = DeclaredLength(stored->span());
    if (declared > kMaxDeclaredLength || declared > MaxDecodableLength(stored->size() / 4 * 4))
        return false;
    if (!into.Allocate(declared))
        return false;
    ahead.FillTo(kDecodeLookahead);
    if (!DecodeInto(stored->span(), into.Writable(), &ahead))
        return false;
    into.Publish(declared);
    return true;
}

} // namespace vm
