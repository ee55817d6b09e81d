#pragma once
// The comparison's pass over the old archive, for the entries the pass over
// the new one could not settle and the removed ones: each content's state,
// length and, where it is compared with a new entry's, its SHA-256.

#include "archive/ScanPipeline.h"
#include "compare/SideRecord.h"

#include <span>
#include <vector>

namespace vm {

class OldSideReader final : public EntryConsumer {
public:
    // `entries`: the old entries to read, ascending; `needsHash`: for each of
    // them, whether its content is compared with a new entry's.
    OldSideReader(std::span<const uint32_t> entries, std::span<const uint8_t> needsHash);

    void Consume(uint32_t index, const EntryRead& read) override;
    void ConsumeRepeat(uint32_t index, uint32_t first) override;

    // One record per entry to read, in their order; once the pass has ended.
    const std::vector<SideRecord>& records() const { return records_; }

private:
    size_t PositionOf(uint32_t index) const;

    std::span<const uint32_t> entries_;
    std::span<const uint8_t> needsHash_;
    // Each record is written by the one thread that read its entry.
    std::vector<SideRecord> records_;
};

} // namespace vm
