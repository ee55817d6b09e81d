#pragma once
// Find in the dump: the pattern a user types (hexadecimal bytes or text) as
// bytes, and the search for those bytes forward or backward from a byte
// offset, wrapping around the end of the data. The search takes time in
// proportion to the data whatever the pattern, and a long one can be
// cancelled between pieces of the data.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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

// A pattern made ready for searching either way. Two-way string matching:
// the pattern is split at a critical position, its right part is compared
// left to right and then its left part, and on a mismatch the window moves
// by as much as the comparisons made (or by the pattern's period, whose
// matched prefix is not compared again), so that no byte of the data is
// compared more than twice. Where no comparisons are remembered, the byte
// under the pattern's last byte moves the window at once when the pattern
// cannot end there: by the distance to that byte's last place in the
// pattern, or, where that is short, to the next byte in the data that is
// the pattern's last (found a word at a time).
class BytePatternSearch {
public:
    explicit BytePatternSearch(std::span<const uint8_t> pattern);

    size_t size() const { return forward_.bytes.size(); }
    // The first match whose start lies in [lo, hi] (clamped to the data);
    // -1 when there is none.
    int64_t FirstIn(std::span<const uint8_t> data, int64_t lo, int64_t hi) const;
    // The last match whose start lies in [lo, hi] (clamped to the data); -1
    // when there is none.
    int64_t LastIn(std::span<const uint8_t> data, int64_t lo, int64_t hi) const;

    // The pattern in one reading direction.
    struct Plan {
        std::vector<uint8_t> bytes;
        int32_t critical = -1; // the last index of the left part (-1: none)
        int32_t period = 1;    // the shift after a whole match
        bool periodic = false; // the left part repeats at `period`
        // How far the window may move when this byte lies under the
        // pattern's last byte; 0 for the last byte itself.
        std::array<uint16_t, 256> skip {};
    };

private:
    Plan forward_;
    Plan backward_; // the pattern reversed, for the data read from its end
};

// Forward: the first match starting at `from` or later, else the first one
// before it. Backward: the last match starting at `from` or earlier, else
// the last one after it. `from` may lie outside the data. nullopt when the
// pattern is empty or occurs nowhere.
std::optional<FindHit> FindBytes(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from,
    bool forward);

// What a long search looks at between pieces of the data.
struct FindControl {
    // Set from another thread to give the search up.
    const std::atomic<bool>* cancel = nullptr;
    // Called before each piece (tests hold a search there).
    std::function<void()> beforePiece;
};

// Match starts searched per piece of a controlled search.
inline constexpr int64_t kFindPieceStarts = int64_t(1) << 20;

struct FindOutcome {
    std::optional<FindHit> hit;
    bool cancelled = false;
};

// FindBytes, in pieces of kFindPieceStarts match starts, looking at
// `control` before each.
FindOutcome FindBytes(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from, bool forward,
    const FindControl& control);

} // namespace vm
