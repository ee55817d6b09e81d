#include "dumpctrl/model/DumpFind.h"

#include "common/Utf.h"

#include <algorithm>
#include <cstring>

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

namespace {

// The last byte b in [begin, begin + n), or null.
const uint8_t* LastByteIn(const uint8_t* begin, size_t n, uint8_t b)
{
#if defined(__GLIBC__)
    return static_cast<const uint8_t*>(memrchr(begin, b, n));
#else
    // Eight bytes at a time: a word holds b where (w ^ b...b) has a zero byte.
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t pattern = ones * b;
    const uint8_t* p = begin + n;
    while (p - begin >= 8) {
        uint64_t w;
        std::memcpy(&w, p - 8, 8);
        w ^= pattern;
        if ((w - ones) & ~w & (ones << 7))
            break;
        p -= 8;
    }
    while (p > begin)
        if (*--p == b)
            return p;
    return nullptr;
#endif
}

// The start of the lexicographically greatest suffix of x, less 1 (so -1 for
// the whole of x), under the byte order or its reverse, and the period of
// that suffix.
int32_t MaximalSuffix(const std::vector<uint8_t>& x, bool reverseOrder, int32_t& period)
{
    const int32_t m = int32_t(x.size());
    int32_t start = -1; // the suffix found so far begins at start + 1
    int32_t j = 0;      // the candidate suffix begins at j + 1
    int32_t k = 1;      // bytes of the candidate compared so far
    period = 1;
    while (j + k < m) {
        const uint8_t a = x[size_t(j + k)];
        const uint8_t b = x[size_t(start + k)];
        if (reverseOrder ? a > b : a < b) {
            // The candidate is smaller: the suffix so far extends over it.
            j += k;
            k = 1;
            period = j - start;
        } else if (a == b) {
            if (k != period) {
                ++k;
            } else {
                j += period;
                k = 1;
            }
        } else {
            // The candidate is greater: it becomes the suffix.
            start = j;
            j = start + 1;
            k = period = 1;
        }
    }
    return start;
}

BytePatternSearch::Plan MakePlan(std::vector<uint8_t> x)
{
    BytePatternSearch::Plan plan;
    const int32_t m = int32_t(x.size());
    if (m > 0) {
        // The critical position: the later of the two maximal suffixes.
        int32_t p = 1;
        int32_t q = 1;
        const int32_t a = MaximalSuffix(x, false, p);
        const int32_t b = MaximalSuffix(x, true, q);
        plan.critical = a > b ? a : b;
        plan.period = a > b ? p : q;
        const size_t left = size_t(plan.critical + 1);
        plan.periodic = plan.critical + 1 + plan.period <= m
            && std::equal(x.begin(), x.begin() + ptrdiff_t(left), x.begin() + plan.period);
        if (!plan.periodic) {
            // No period to remember: after a whole match (or a mismatch in
            // the left part) the window moves past both parts.
            plan.period = std::max(plan.critical + 1, m - plan.critical - 1) + 1;
        }
        const uint16_t none = uint16_t(std::min<int32_t>(m, 0xFFFF));
        plan.skip.fill(none);
        for (int32_t k = std::max(0, m - 0xFFFF); k + 1 < m; ++k)
            plan.skip[x[size_t(k)]] = uint16_t(m - 1 - k);
        plan.skip[x[size_t(m - 1)]] = 0;
    }
    plan.bytes = std::move(x);
    return plan;
}

// The data in reading order: forwards from `base`, or backwards from it
// (base then points at the last byte).
template <bool kBackward>
struct Reading {
    const uint8_t* base;
    uint8_t operator()(int64_t k) const { return kBackward ? base[-k] : base[k]; }

    // The first k in [from, to] whose byte is b, or -1: a whole-word scan
    // through the bytes that cannot end a match.
    int64_t Next(uint8_t b, int64_t from, int64_t to) const
    {
        if (from > to)
            return -1;
        const size_t n = size_t(to - from + 1);
        if constexpr (!kBackward) {
            const void* at = std::memchr(base + from, b, n);
            return at ? static_cast<const uint8_t*>(at) - base : -1;
        } else {
            const uint8_t* at = LastByteIn(base - to, n, b);
            return at ? base - at : -1;
        }
    }
};

// Below this, the skip on the byte under the pattern's end gains less than
// scanning for the pattern's last byte.
constexpr uint16_t kScanBelowSkip = 16;

// The first j in [j, last] at which the pattern matches y(j) .. y(j + m - 1),
// or -1; every byte up to y(last + m - 1) must exist.
template <bool kBackward>
int64_t FirstMatch(const BytePatternSearch::Plan& plan, Reading<kBackward> y, int64_t j, int64_t last)
{
    const uint8_t* const x = plan.bytes.data();
    const int32_t m = int32_t(plan.bytes.size());
    const uint8_t end = x[m - 1];
    const int32_t critical = plan.critical;
    const int32_t period = plan.period;
    // Moves j to the next window whose last byte is the pattern's, if any
    // lies within [j, last]; false when none does.
    auto toCandidate = [&](int64_t& at) {
        const uint8_t c = y(at + m - 1);
        if (c == end)
            return true;
        const uint16_t skip = plan.skip[c];
        if (skip >= kScanBelowSkip) {
            at += skip;
            return false;
        }
        const int64_t found = y.Next(end, at + m - 1 + skip, last + m - 1);
        at = found < 0 ? last + 1 : found - (m - 1);
        return found >= 0;
    };
    if (plan.periodic) {
        // `memory`: the last index of the prefix known to match at j (-1:
        // nothing known), so that a run of overlapping matches costs only
        // the bytes past the period.
        int32_t memory = -1;
        while (j <= last) {
            if (memory < 0 && !toCandidate(j))
                continue;
            int32_t i = std::max(critical, memory) + 1;
            while (i < m && x[i] == y(j + i))
                ++i;
            if (i < m) {
                j += i - critical;
                memory = -1;
                continue;
            }
            i = critical;
            while (i > memory && x[i] == y(j + i))
                --i;
            if (i <= memory)
                return j;
            j += period;
            memory = m - period - 1;
        }
        return -1;
    }
    while (j <= last) {
        if (!toCandidate(j))
            continue;
        int32_t i = critical + 1;
        while (i < m && x[i] == y(j + i))
            ++i;
        if (i < m) {
            j += i - critical;
            continue;
        }
        i = critical;
        while (i >= 0 && x[i] == y(j + i))
            --i;
        if (i < 0)
            return j;
        j += period;
    }
    return -1;
}

} // namespace

BytePatternSearch::BytePatternSearch(std::span<const uint8_t> pattern)
    : forward_(MakePlan(std::vector<uint8_t>(pattern.begin(), pattern.end())))
    , backward_(MakePlan(std::vector<uint8_t>(pattern.rbegin(), pattern.rend())))
{
}

int64_t BytePatternSearch::FirstIn(std::span<const uint8_t> data, int64_t lo, int64_t hi) const
{
    const int64_t m = int64_t(size());
    if (m == 0 || m > int64_t(data.size()))
        return -1;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, int64_t(data.size()) - m);
    if (lo > hi)
        return -1;
    const uint8_t* const p = data.data();
    if (m == 1) {
        const void* at = std::memchr(p + lo, forward_.bytes[0], size_t(hi - lo + 1));
        return at ? static_cast<const uint8_t*>(at) - p : -1;
    }
    return FirstMatch(forward_, Reading<false> {p}, lo, hi);
}

int64_t BytePatternSearch::LastIn(std::span<const uint8_t> data, int64_t lo, int64_t hi) const
{
    const int64_t m = int64_t(size());
    const int64_t n = int64_t(data.size());
    if (m == 0 || m > n)
        return -1;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, n - m);
    if (lo > hi)
        return -1;
    if (m == 1) {
        const uint8_t* at = LastByteIn(data.data() + lo, size_t(hi - lo + 1), forward_.bytes[0]);
        return at ? at - data.data() : -1;
    }
    // The reversed pattern in the data read from its end: a match starting
    // at s there is one starting at n - m - s here.
    const uint8_t* const end = data.data() + n - 1;
    const int64_t at = FirstMatch(backward_, Reading<true> {end}, n - m - hi, n - m - lo);
    return at < 0 ? -1 : n - m - at;
}

std::optional<FindHit> FindBytes(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from,
    bool forward)
{
    return FindBytes(data, pattern, from, forward, FindControl {}).hit;
}

FindOutcome FindBytes(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from, bool forward,
    const FindControl& control)
{
    FindOutcome outcome;
    if (pattern.empty() || pattern.size() > data.size())
        return outcome;
    const int64_t lastStart = int64_t(data.size()) - int64_t(pattern.size());
    const BytePatternSearch search(pattern);
    auto cancelled = [&] {
        if (control.beforePiece)
            control.beforePiece();
        return control.cancel && control.cancel->load(std::memory_order_relaxed);
    };
    // The first (or last) match whose start lies in [lo, hi], piece by
    // piece; nullopt when there is none or the search was given up.
    auto scan = [&](int64_t lo, int64_t hi, bool ahead) -> std::optional<int64_t> {
        lo = std::max<int64_t>(lo, 0);
        hi = std::min(hi, lastStart);
        while (lo <= hi) {
            if (cancelled()) {
                outcome.cancelled = true;
                return std::nullopt;
            }
            const int64_t piece = std::min(hi - lo, kFindPieceStarts - 1);
            const int64_t at = ahead ? search.FirstIn(data, lo, lo + piece) : search.LastIn(data, hi - piece, hi);
            if (at >= 0)
                return at;
            if (ahead)
                lo += piece + 1;
            else
                hi -= piece + 1;
        }
        return std::nullopt;
    };

    if (forward) {
        if (const auto at = scan(from, lastStart, true))
            outcome.hit = FindHit {*at, false};
        else if (!outcome.cancelled)
            if (const auto wrapped = scan(0, std::min(from - 1, lastStart), true))
                outcome.hit = FindHit {*wrapped, true};
    } else {
        if (const auto at = scan(0, std::min(from, lastStart), false))
            outcome.hit = FindHit {*at, false};
        else if (!outcome.cancelled)
            if (const auto wrapped = scan(std::max<int64_t>(from + 1, 0), lastStart, false))
                outcome.hit = FindHit {*wrapped, true};
    }
    if (outcome.cancelled)
        outcome.hit.reset();
    return outcome;
}

} // namespace vm
