#pragma once
// Find in the dump: the pattern a user types (hexadecimal bytes or text) as
// bytes, and the search for those bytes forward or backward from a byte
// offset, wrapping around the end of the data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// Longest pattern accepted, in bytes.
inline constexpr size_t kMaxFindPatternBytes = 4096;

// The bytes to look for, or why the text gives none. An empty text gives
// no bytes and no error.
struct FindPattern {
    std::vector<uint8_t> bytes;
    std::string error;
    bool ok() const { return error.empty() && !bytes.empty(); }
};

// Hexadecimal bytes: groups separated by white space, each group an even
// number of digits read two at a time ("3B 3D", "3B3D", "0x3B"), or a
// single digit for one byte ("A" is 0A). Upper and lower case digits.
FindPattern ParseHexPattern(std::u16string_view text);
// Text: the characters as UTF-8, exactly as typed (case matters).
FindPattern TextPattern(std::u16string_view text);

struct FindHit {
    int64_t offset = 0;
    bool wrapped = false; // found only after passing the end (or the start)
};

// Forward: the first match starting at `from` or later, else the first one
// before it. Backward: the last match starting at `from` or earlier, else
// the last one after it. `from` may lie outside the data. nullopt when the
// pattern is empty or occurs nowhere.
std::optional<FindHit> FindBytes(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from,
    bool forward);

} // namespace vm
