/*
 * Streams an archive in one forward pass and then goes back once to fill in the header. Create or
 * Start must come first, then an Add for each entry, then Finish. The running byte position
 * supplies each record's offset and finally the table's, while the records gather in memory until
 * Finish writes them behind the last entry.
 */
#include "writer/ArchiveWriter.h"

#include "common/ByteReader.h"
#include "common/Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vm {

ArchiveWriter::ArchiveWriter(ArchiveWriterOptions options)
    : options_(options)
{
}

ArchiveWriter::~ArchiveWriter() = default;

bool ArchiveWriter::Write(const void* data, size_t n, std::string& error)
{
    // Empty data skips the stream, so an entry without stored bytes succeeds here. The position
    // moves only after a successful write, as later offsets are taken from it.
    if (n > 0 && !out_->write(static_cast<const char*>(data), std::streamsize(n))) {
        error = std::strerror(errno);
        return false;
    }
    position_ += n;
    return true;
}

bool ArchiveWriter::Create(const std::string& path, std::string& error)
{
    auto file = std::make_unique<std::ofstream>(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    if (!*file) {
        error = std::strerror(errno);
        return false;
    }
    // The writer keeps the file alive here because Start stores only a plain pointer to it.
    ownedStream_ = std::move(file);
    Start(*ownedStream_);
    return true;
}

void ArchiveWriter::Start(std::ostream& out)
{
    out_ = &out;
    position_ = 0;
    // Assigning rather than appending also drops the records of an earlier archive.
    records_.assign(kFileTableRecordSize, 0); // record 0, filled in by Finish
    // The header is written last, once the table position is known.
    std::array<uint8_t, kArchiveHeaderSize> header {};
    // A failed write leaves the stream failed, so every later write and
    // Finish report it.
    std::string ignored;
    (void)Write(header.data(), header.size(), ignored);
}

bool ArchiveWriter::Add(const WriterEntry& entry, std::string& error)
{
    if (options_.alignEntriesToSector && options_.sectorSize > 0) {
        // The outer remainder turns a full sector of padding into none: with 512-byte sectors,
        // position 32 needs 480 bytes, but position 1024 needs 0 rather than 512.
        uint64_t pad = (uint64_t(options_.sectorSize) - position_ % uint64_t(options_.sectorSize))
            % uint64_t(options_.sectorSize);
        static const std::vector<uint8_t> zeros(65536);
        while (pad > 0) {
            size_t n = size_t(std::min<uint64_t>(pad, zeros.size()));
            if (!Write(zeros.data(), n, error))
                return false;
            pad -= n;
        }
    }
    uint8_t rec[kFileTableRecordSize];
    // Read after the padding, so this is where the stored bytes begin. Overrides change only what
    // the record claims; the bytes still go to the real position in full.
    StoreLE64(rec, uint64_t(entry.offsetOverride.value_or(int64_t(position_))));
    StoreLE32(rec + 8, uint32_t(entry.sizeOverride.value_or(int32_t(entry.stored.size()))));
    StoreLE16(rec + 12, entry.compression);
    rec[14] = entry.contentFlag;
    rec[15] = entry.subFlags;
    StoreLE32(rec + 16, uint32_t(entry.id));
    StoreLE32(rec + 20, entry.opaque);
    records_.insert(records_.end(), rec, rec + sizeof rec);
    return Write(entry.stored.data(), entry.stored.size(), error);
}

bool ArchiveWriter::Finish(std::string& error)
{
    // Saved before the table is written, since Write moves the position on. The table follows the
    // last entry without padding.
    const uint64_t tablePosition = position_;
    // The count includes record 0 itself, so two entries give 3.
    StoreLE32(records_.data() + 12,
        uint32_t(options_.recordCountOverride.value_or(int32_t(records_.size() / kFileTableRecordSize))));
    if (!Write(records_.data(), records_.size(), error))
        return false;

    std::array<uint8_t, kArchiveHeaderSize> header {};
    std::copy(options_.magic.begin(), options_.magic.end(), header.begin());
    StoreLE32(header.data() + 8, uint32_t(options_.sectorSize));
    StoreLE64(header.data() + 16, uint64_t(options_.tablePositionOverride.value_or(int64_t(tablePosition))));
    // An absolute seek, so a caller's stream must have had its start at offset 0 when Start was
    // called. The header replaces the zeros reserved there.
    out_->seekp(0);
    out_->write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    out_->flush();
    bool ok = bool(*out_);
    if (ownedStream_) {
        // The cast holds because only Create sets the owned stream, always to an ofstream. Closing
        // explicitly lets a failure to flush the last bytes show up in the result, which a
        // destructor would hide.
        static_cast<std::ofstream&>(*ownedStream_).close();
        ok = ok && !ownedStream_->fail();
        ownedStream_.reset();
    }
    out_ = nullptr;
    if (!ok)
        error = std::strerror(errno);
    return ok;
}

std::vector<uint8_t> AuxListBytes(std::span<const AuxRecord> records)
{
    std::vector<uint8_t> bytes(records.size() * kAuxRecordSize);
    for (size_t i = 0; i < records.size(); ++i) {
        StoreLE32(bytes.data() + i * 8, records[i].first);
        StoreLE32(bytes.data() + i * 8 + 4, records[i].second);
    }
    return bytes;
}

std::vector<uint8_t> BuildArchiveBytes(std::span<const WriterEntry> entries, const ArchiveWriterOptions& options)
{
    std::ostringstream out(std::ios::binary);
    std::string error;
    ArchiveWriter writer(options);
    writer.Start(out);
    // Once a step fails, the short-circuit skips all later ones, and the caller gets an empty
    // vector instead of a partial archive.
    bool ok = true;
    for (const WriterEntry& e : entries)
        ok = ok && writer.Add(e, error);
    ok = ok && writer.Finish(error);
    if (!ok)
        return {};
    const std::string text = std::move(out).str();
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace vm
