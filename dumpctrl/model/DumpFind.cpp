/*
 * Builds byte patterns from typed hexadecimal digits or text, and searches data for them in either
 * direction. Both parsers return a FindPattern holding the bytes or an error message, and both
 * enforce the same length limit. FindBytes takes the raw bytes and searches from a given position,
 * then wraps round to the remaining start positions. Its two helper lambdas work on ranges of
 * match starts, so the two passes together cover each possible start once.
 */
#include "dumpctrl/model/DumpFind.h"

#include "common/Utf.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace vm {

namespace {

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// A character for an error message: printable ASCII as it is, anything else
// as its code.
std::string Quoted(char16_t c)
{
    if (c > 0x20 && c < 0x7F)
        return std::string("'") + char(c) + "'";
    static const char* const hex = "0123456789ABCDEF";
    std::string code = "U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        code += hex[(c >> shift) & 0xF];
    return code;
}

// Builds a fresh pattern, so bytes parsed before the error are not returned with it.
FindPattern Failure(std::string error)
{
    FindPattern p;
    p.error = std::move(error);
    return p;
}

FindPattern TooLong()
{
    return Failure("The pattern is longer than " + std::to_string(kMaxFindPatternBytes) + " bytes.");
}

} // namespace

// Splits the text at white space and converts group by group: "3B3D 0xA" gives 3B 3D 0A. Blank
// text gives an empty pattern without an error, for which FindBytes reports no hit.
FindPattern ParseHexPattern(std::u16string_view text)
{
    FindPattern out;
    size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !IsSpace(text[end]))
            ++end;
        std::u16string_view group = text.substr(i, end - i);
        i = end;
        // A bare "0x" keeps its prefix and is then rejected for its "x", instead of passing as a
        // group without digits.
        if (group.size() > 2 && group[0] == u'0' && (group[1] == u'x' || group[1] == u'X'))
            group.remove_prefix(2);
        for (const char16_t c : group)
            if (HexDigit(c) < 0)
                return Failure(Quoted(c) + " is not a hexadecimal digit.");
        // A lone digit counts as a whole byte, so "5" means 05. Longer groups need an even number
        // of digits, as "ABC" could be split in two ways.
        if (group.size() == 1) {
            out.bytes.push_back(uint8_t(HexDigit(group[0])));
        } else if (group.size() % 2 != 0) {
            return Failure("A group of " + std::to_string(group.size()) + " digits is not whole bytes.");
        } else {
            for (size_t k = 0; k < group.size(); k += 2)
                out.bytes.push_back(uint8_t(HexDigit(group[k]) * 16 + HexDigit(group[k + 1])));
        }
        if (out.bytes.size() > kMaxFindPatternBytes)
            return TooLong();
    }
    return out;
}

FindPattern TextPattern(std::u16string_view text)
{
    // Each UTF-16 unit becomes at least one UTF-8 byte, so text with too many units can be refused
    // before it is converted. The second check catches text that grows past the limit in
    // conversion.
    if (text.size() > kMaxFindPatternBytes)
        return TooLong();
    const std::string utf8 = Utf16ToUtf8(text);
    if (utf8.size() > kMaxFindPatternBytes)
        return TooLong();
    FindPattern out;
    out.bytes.assign(utf8.begin(), utf8.end());
    return out;
}

std::optional<FindHit> FindBytes(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from,
    bool forward)
{
    // Past this point lastStart is at least 0 and the pattern has at least one byte.
    if (pattern.empty() || pattern.size() > data.size())
        return std::nullopt;
    const int64_t size = int64_t(data.size());
    const int64_t lastStart = size - int64_t(pattern.size());
    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());

    // The first match whose start lies in [lo, hi].
    auto first = [&](int64_t lo, int64_t hi) -> std::optional<int64_t> {
        lo = std::max<int64_t>(lo, 0);
        hi = std::min(hi, lastStart);
        if (lo > hi)
            return std::nullopt;
        const auto begin = data.begin() + lo;
        // The end reaches a pattern length past hi, so a match may start at hi itself: with hi 4
        // and a pattern of 3 bytes, bytes up to index 6 are searched.
        const auto end = data.begin() + hi + int64_t(pattern.size());
        const auto found = std::search(begin, end, searcher);
        if (found == end)
            return std::nullopt;
        return int64_t(found - data.begin());
    };
    // The last match whose start lies in [lo, hi]: the reversed pattern
    // searched in the reversed data, whose first match is the last one.
    const std::vector<uint8_t> reversed(pattern.rbegin(), pattern.rend());
    // The searcher keeps iterators into the reversed copy, which therefore has to outlive it.
    const std::boyer_moore_horspool_searcher backward(reversed.begin(), reversed.end());
    auto last = [&](int64_t lo, int64_t hi) -> std::optional<int64_t> {
        lo = std::max<int64_t>(lo, 0);
        hi = std::min(hi, lastStart);
        if (lo > hi)
            return std::nullopt;
        const auto begin = std::make_reverse_iterator(data.begin() + hi + int64_t(pattern.size()));
        const auto end = std::make_reverse_iterator(data.begin() + lo);
        const auto found = std::search(begin, end, backward);
        if (found == end)
            return std::nullopt;
        // `found` stands on the match's last byte.
        const int64_t lastByte = int64_t(found.base() - data.begin()) - 1;
        // For a match at 4 to 6, base() is at index 7, the last byte is 6 and the start is 6 - 3 +
        // 1 = 4.
        return lastByte - int64_t(pattern.size()) + 1;
    };

    // A match starting exactly at `from` belongs to the first pass in both directions, so a caller
    // repeating a search has to move `from` past the previous hit.
    if (forward) {
        if (const auto at = first(from, lastStart))
            return FindHit {*at, false};
        // The wrapped pass limits only where a match starts, so one that begins before `from` and
        // runs across it is still found. The true in the hit marks that the search wrapped.
        if (const auto at = first(0, std::min(from - 1, lastStart)))
            return FindHit {*at, true};
    } else {
        if (const auto at = last(0, std::min(from, lastStart)))
            return FindHit {*at, false};
        // When `from` is at or beyond lastStart this range is empty, because the first pass has
        // already covered every start.
        if (const auto at = last(std::max<int64_t>(from + 1, 0), lastStart))
            return FindHit {*at, true};
    }
    return std::nullopt;
}

} // namespace vm
