#pragma once
// Turns what the two passes of a comparison kept into its result: each
// matched entry's sides compared, added and removed entries with their
// facts, the counts.

#include "archive/DatArchive.h"
#include "compare/ComparisonResult.h"
#include "compare/EntryMatching.h"
#include "compare/SideRecord.h"

#include <span>
#include <vector>

namespace vm {

class ResultBuilder {
public:
    // `newRecords`: the pass over the new archive's, by index (an entry
    // seen without one has its old partner's stored bytes and compression
    // value); `newSeen`: whether that pass saw each new entry; `oldRecords`:
    // one per entry of `oldEntries`, the old entries read.
    static ComparisonResult Build(const DatArchive& oldArchive, const DatArchive& newArchive, EntryMatching matching,
        const SideRecords& newRecords, const std::vector<uint8_t>& newSeen, std::span<const uint32_t> oldEntries,
        const std::vector<SideRecord>& oldRecords);

private:
    // The change and aspects of an entry both archives hold.
    static EntryDifference Compare(const SideRecord& newRecord, const SideRecord& oldRecord, EntryDifference d);
};

} // namespace vm
