/*
 * Keeps what the pass over the old archive reads in one slot per listed entry, allocated up front
 * so that writes for different entries touch different records.
 */
#include "compare/OldSideReader.h"

#include <algorithm>

namespace vm {

OldSideReader::OldSideReader(std::span<const uint32_t> entries, std::span<const uint8_t> needsHash)
    : entries_(entries)
    , needsHash_(needsHash)
    , records_(entries.size())
{
}

size_t OldSideReader::PositionOf(uint32_t index) const
{
    // The index must be one of `entries_`, as a miss is not detected; with entries 3, 8 and 20,
    // index 8 gives position 1.
    return size_t(std::lower_bound(entries_.begin(), entries_.end(), index) - entries_.begin());
}

void OldSideReader::Consume(uint32_t index, const EntryRead& read)
{
    const size_t position = PositionOf(index);
    SideRecord& record = records_[position];
    record.index = index;
    record.state = ContentStateOf(read);
    if (record.state == ContentState::Present) {
        record.size = uint32_t(read.content.size());
        // The records that repeat this one take its hash.
        if (needsHash_[position] || read.shared) {
            record.hash = Sha256::Of(read.content);
            record.hashed = true;
        }
    }
}

void OldSideReader::ConsumeRepeat(uint32_t index, uint32_t first)
{
    SideRecord& record = records_[PositionOf(index)];
    // The copy also brings the first entry's index, hence the assignment after it.
    record = records_[PositionOf(first)];
    record.index = index;
}

} // namespace vm
