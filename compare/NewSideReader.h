#pragma once
// The comparison's pass over the new archive: every entry's content as the
// scan reads it, set beside its old partner's stored bytes. Where those are
// the same bytes under the same kind of compression, the contents are the
// same and nothing needs to be kept; otherwise the content's state, length
// and (where there is something to compare it with) its SHA-256 are kept for
// the pass over the old archive.

#include "archive/DatArchive.h"
#include "archive/ScanPipeline.h"
#include "compare/SideRecord.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace vm {

class NewSideReader final : public EntryConsumer {
public:
    NewSideReader(DatArchive& oldArchive, DatArchive& newArchive, const std::vector<uint32_t>& oldOfNew);

    void Consume(uint32_t index, const EntryRead& read) override;
    void ConsumeRepeat(uint32_t index, uint32_t first) override;

    // The records kept, by index; once the pass has ended.
    SideRecords TakeRecords();
    // For each new entry, whether the pass saw it (an entry without a record
    // is the same as its partner only if it was seen).
    std::vector<uint8_t> TakeSeen() { return std::move(seen_); }

private:
    // The contents are the same, shown by the stored bytes alone.
    bool StoredBytesShowSame(const ArchiveEntry& oldEntry, const ArchiveEntry& newEntry, const EntryRead& read);
    void Keep(const SideRecord& record, bool repeated, bool needed);

    DatArchive& old_;
    DatArchive& new_;
    const std::vector<uint32_t>& oldOfNew_;
    std::vector<uint8_t> seen_; // each written by the one thread that read its entry
    std::mutex mutex_;
    SideRecords records_;
    // The records kept of entries whose record later entries may repeat.
    std::unordered_map<uint32_t, SideRecord> repeated_;
};

} // namespace vm
