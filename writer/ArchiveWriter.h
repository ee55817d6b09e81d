#pragma once
// Writes archives in the game's layout: a 32-byte header, the entries' stored
// bytes, and the file table (record 0 with the record count, then one 24-byte
// record per entry). The entry with index 1 conventionally holds the auxiliary
// list (see AuxListBytes). Entries are streamed to the file as they are added,
// so archives of millions of entries or gigabytes need little memory.

#include "archive/DatArchive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace vm {

// One entry as it goes into the file table.
struct WriterEntry {
    std::vector<uint8_t> stored; // the bytes written (already compressed when compression != 0)
    uint16_t compression = 0;    // 0: stored bytes are the content
    uint8_t contentFlag = 1;     // 0: an entry without readable content
    uint8_t subFlags = 0;
    int32_t id = 0;
    uint32_t opaque = 0;
    // Overrides for damaged-archive fixtures: the record then claims this
    // position and/or size instead of where the bytes really are.
    std::optional<int64_t> offsetOverride;
    std::optional<int32_t> sizeOverride;
};

struct ArchiveWriterOptions {
    int32_t sectorSize = 512;
    bool alignEntriesToSector = true;
    // Overrides for damaged-archive fixtures.
    std::optional<int32_t> recordCountOverride;
    std::optional<int64_t> tablePositionOverride;
    std::array<uint8_t, 4> magic = kArchiveMagic;
};

class ArchiveWriter {
public:
    explicit ArchiveWriter(ArchiveWriterOptions options = {});
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Starts a new file (replacing one that exists). False with `error` set
    // when it cannot be created.
    [[nodiscard]] bool Create(const std::string& path, std::string& error);
    // Starts writing into a stream the caller owns (seekable, binary).
    void Start(std::ostream& out);
    // Appends one entry's stored bytes and remembers its record.
    [[nodiscard]] bool Add(const WriterEntry& entry, std::string& error);
    // Writes the file table and the header and closes the file.
    [[nodiscard]] bool Finish(std::string& error);

    size_t EntryCount() const { return records_.size() / kFileTableRecordSize; }

private:
    [[nodiscard]] bool Write(const void* data, size_t n, std::string& error);

    ArchiveWriterOptions options_;
    std::unique_ptr<std::ostream> ownedStream_;
    std::ostream* out_ = nullptr;
    uint64_t position_ = 0;
    std::vector<uint8_t> records_;
};

// The bytes of an auxiliary list: `count` records of two 32-bit values.
std::vector<uint8_t> AuxListBytes(std::span<const AuxRecord> records);

// Builds a whole archive in memory (for tests and fuzz seeds).
std::vector<uint8_t> BuildArchiveBytes(std::span<const WriterEntry> entries, const ArchiveWriterOptions& options = {});

} // namespace vm
