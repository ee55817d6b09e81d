#pragma once
// The outcome of comparing two archives: for each entry of the new archive
// what became of it (for a list column), the old entries that were removed,
// the counts, and every entry that is not the same with both sides' facts
// (for reports).

#include "compare/EntryDifference.h"

#include <cstdint>
#include <vector>

namespace vm {

struct ComparisonSummary {
    uint32_t added = 0;
    uint32_t removed = 0;
    uint32_t changed = 0;
    uint32_t unreadable = 0;
    uint32_t same = 0;

    // Every entry is the same: the archives hold the same contents under the
    // same IDs.
    bool Identical() const { return added == 0 && removed == 0 && changed == 0 && unreadable == 0; }
};

class ComparisonResult {
public:
    // The new archive's entry `newIndex`: Same, Added, Changed or Unreadable.
    EntryChange ChangeOfNew(uint32_t newIndex) const { return EntryChange(newState_[newIndex] & 0x0F); }
    // What changed (EntryAspect bits) of that entry.
    uint8_t AspectsOfNew(uint32_t newIndex) const { return uint8_t(newState_[newIndex] >> 4); }
    // The old entry it is, or kNoEntry when it was added.
    uint32_t OldOfNew(uint32_t newIndex) const { return oldOfNew_[newIndex]; }
    // The old entries that are not in the new archive, ascending.
    const std::vector<uint32_t>& RemovedOld() const { return removed_; }

    const ComparisonSummary& summary() const { return summary_; }
    // Every entry that is not the same, in ID order (signed), and among
    // entries with one ID in file-table order.
    const std::vector<EntryDifference>& differences() const { return differences_; }
    // The difference of the new archive's entry `newIndex`; nullptr when it
    // is the same.
    const EntryDifference* DifferenceOfNew(uint32_t newIndex) const;

    uint32_t NewEntryCount() const { return uint32_t(newState_.size()); }

private:
    friend class ResultBuilder;

    std::vector<uint8_t> newState_; // EntryChange | aspects << 4, per new entry
    std::vector<uint32_t> oldOfNew_;
    std::vector<uint32_t> removed_;
    ComparisonSummary summary_;
    std::vector<EntryDifference> differences_;
    // The positions in differences_ of those with a new side, by new index.
    std::vector<uint32_t> differenceOfNew_;
};

} // namespace vm
