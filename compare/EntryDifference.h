#pragma once
// What a comparison found for one entry: added, removed, changed (and what
// changed) or the same, or that its content could not be had to compare, with
// the facts of both sides.

#include "compare/EntryMatching.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vm {

enum class EntryChange : uint8_t {
    Same,
    Added,      // only in the new archive
    Removed,    // only in the old archive
    Changed,    // in both, and something of it differs
    Unreadable, // in both, but the content of one side (or both) cannot be read or decoded
};

// What differs between an entry and its old self (bits).
enum EntryAspect : uint8_t {
    kContentChanged = 1,     // the content, compared after decompression
    kSizeChanged = 2,        // the content's length
    kKindChanged = 4,        // the kind the classification gives
    kCompressionChanged = 8, // the record's compression field
};

// What one side's content turned out to be.
enum class ContentState : uint8_t {
    Present,
    None,        // the entry has no content (an MFTBase entry)
    Unreadable,  // its stored bytes cannot be read (outside the file, a negative size, no memory)
    CutShort,    // the file ends (or a read fails) before its stored bytes do
    Undecodable, // its compressed stream cannot be decoded
};

// A content that can be compared.
constexpr bool IsComparable(ContentState state)
{
    return state == ContentState::Present || state == ContentState::None;
}

// One side of an entry: where it is in its archive and what it holds.
struct EntrySide {
    uint32_t index = kNoEntry;
    int32_t kind = 18; // ContentType; NotRead where classification gave no kind
    uint16_t compression = 0;
    ContentState content = ContentState::None;
    uint32_t size = 0; // the content's length when Present
};

struct EntryDifference {
    EntryChange change = EntryChange::Same;
    uint8_t aspects = 0; // EntryAspect bits (Changed, and the compression of Unreadable)
    int32_t id = 0;
    std::optional<EntrySide> oldSide; // none when added
    std::optional<EntrySide> newSide; // none when removed
};

// "same", "added", "removed", "changed", "unreadable".
std::string_view EntryChangeName(EntryChange change);
// "present", "none", "unreadable", "cutShort", "undecodable".
std::string_view ContentStateName(ContentState state);

} // namespace vm
