#pragma once
// What a comparison keeps of one side of an entry while it runs: its
// content's state and length and, where the stored bytes alone could not show
// the content equal to the other side's, the content's hash. Kept only for
// the entries that need it, so that an archive whose entries are nearly all
// the same costs a few bytes per entry.

#include "archive/ScanPipeline.h"
#include "compare/EntryDifference.h"
#include "compare/EntryMatching.h"
#include "compare/Sha256.h"

#include <cstdint>
#include <deque>

namespace vm {

struct SideRecord {
    uint32_t index = 0;
    uint32_t size = 0; // the content's length when Present
    // New side only: the content is that of this old entry. A record that
    // repeats a record shown equal to its old partner has that partner's content.
    uint32_t sameAsOld = kNoEntry;
    ContentState state = ContentState::None;
    bool hashed = false;
    // New side only: the stored bytes are those of the old partner, so the
    // content is the same (kept only when something else of the entry differs).
    bool provenSame = false;
    Sha256Digest hash {};
};

// Records kept as they come: in blocks, so that a growing number of them
// never needs room for twice as many.
using SideRecords = std::deque<SideRecord>;

// What a scan's read of an entry says of its content. A read that came short
// is CutShort even when the bytes it got decode: zeros stand in for the rest.
inline ContentState ContentStateOf(const EntryRead& read)
{
    switch (read.status) {
    case ContentStatus::NoContent:
        return ContentState::None;
    case ContentStatus::Unreadable:
        return ContentState::Unreadable;
    case ContentStatus::Read:
        return read.storedComplete ? ContentState::Present : ContentState::CutShort;
    case ContentStatus::Undecodable:
        return read.storedComplete ? ContentState::Undecodable : ContentState::CutShort;
    }
    return ContentState::Unreadable;
}

} // namespace vm
