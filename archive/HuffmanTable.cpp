#include "archive/HuffmanTable.h"

#include "archive/DecodeTables.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vm {

namespace {

// Code lengths 0..31, one counter each.
constexpr size_t kMaxCodeLengthPlusOne = kMaxCodeLength + 1;

// Byte values of the code-length code by code length; every other value has
// a 16-bit code. The lengths fill the code space exactly.
struct LengthGroup {
    uint8_t length;
    std::initializer_list<uint8_t> values;
};

std::array<uint8_t, 256> MakeCodeLengthCodeLengths()
{
    const LengthGroup groups[] = {
        {3, {8, 9, 10}},
        {4, {0, 7, 11, 12}},
        {5, {6, 41, 42, 224}},
        {6, {4, 5, 32, 40, 43, 44, 64, 74}},
        {7, {3, 13, 37, 38, 39, 72, 73}},
        {8, {36, 71, 75, 76, 105, 106}},
        {9, {35, 70, 96, 99, 103, 104, 136, 137, 160, 232}},
        {10, {1, 2, 45, 67, 68, 69, 101, 102, 128, 135, 138, 168, 169, 192, 201, 233}},
        {11, {14, 77, 100, 107, 108, 132, 133, 139, 164, 165, 170, 200, 229}},
        {12, {131, 134, 166, 167, 199, 202, 231}},
        {13, {34, 46, 140, 196, 228, 230}},
        {14, {78, 109, 198, 236}},
        {15, {15, 16, 17, 141, 171, 172, 204, 234}},
    };
    std::array<uint8_t, 256> lengths;
    lengths.fill(16);
    for (const LengthGroup& group : groups)
        for (uint8_t value : group.values)
            lengths[value] = group.length;
    return lengths;
}

} // namespace

const std::array<uint8_t, 256>& CodeLengthCodeLengths()
{
    static const std::array<uint8_t, 256> lengths = MakeCodeLengthCodeLengths();
    return lengths;
}

const HuffmanTable& CodeLengthCode()
{
    static const HuffmanTable table = [] {
        HuffmanTable t;
        HuffmanScratch scratch;
        // Fixed lengths of 256 symbols: only a system without a few hundred
        // bytes to spare fails here, and a half-built table would decode
        // garbage.
        if (!t.Build(CodeLengthCodeLengths(), scratch))
            std::abort();
        return t;
    }();
    return table;
}

void AssignPrefixCodes(std::span<const uint8_t> lengths, std::span<uint32_t> codes)
{
    std::array<uint32_t, kMaxCodeLengthPlusOne> count {};
    for (uint8_t length : lengths)
        if (length > 0 && length < count.size())
            ++count[length];
    // Canonical first code of every length, as DEFLATE assigns them.
    std::array<uint32_t, kMaxCodeLengthPlusOne> next {};
    uint32_t code = 0;
    for (size_t length = 1; length < count.size(); ++length) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    for (size_t s = 0; s < lengths.size() && s < codes.size(); ++s) {
        uint32_t length = lengths[s];
        if (length == 0 || length >= count.size()) {
            codes[s] = 0;
            continue;
        }
        // Complemented within its own length.
        codes[s] = next[length]++ ^ ((1u << length) - 1);
    }
}

bool HuffmanScratch::Reserve(uint32_t symbols)
{
    if (symbols <= capacity_)
        return true;
    lengths_.reset(new (std::nothrow) uint8_t[symbols]);
    sorted_.reset(new (std::nothrow) uint16_t[symbols]);
    if (!lengths_ || !sorted_) {
        lengths_.reset();
        sorted_.reset();
        capacity_ = 0;
        return false;
    }
    capacity_ = symbols;
    return true;
}

bool HuffmanTable::Build(std::span<const uint8_t> lengths, HuffmanScratch& scratch)
{
    fast_.fill({});
    rangeCount_ = 0;
    longCount_ = 0;

    const uint32_t n = uint32_t(lengths.size());
    if (!scratch.Reserve(n))
        return false;

    // Symbols sorted by length, ascending within a length. Lengths above
    // kMaxCodeLength cannot come from a stream and count as no code.
    std::array<uint32_t, kMaxCodeLengthPlusOne> count {};
    for (uint32_t s = 0; s < n; ++s)
        if (lengths[s] < count.size())
            ++count[lengths[s]];
    std::array<uint32_t, kMaxCodeLengthPlusOne + 1> start {};
    for (size_t length = 1; length < count.size(); ++length)
        start[length + 1] = start[length] + count[length];
    uint16_t* sorted = scratch.sorted();
    std::array<uint32_t, kMaxCodeLengthPlusOne> fill {};
    std::copy(start.begin(), start.end() - 1, fill.begin());
    for (uint32_t s = 0; s < n; ++s) {
        uint32_t length = lengths[s];
        if (length > 0 && length < count.size())
            sorted[fill[length]++] = uint16_t(s);
    }
    const uint32_t coded = start[kMaxCodeLengthPlusOne];

    if (coded == 0) {
        // No symbol has a code: symbol N-1 gets the code of length 0, which
        // covers every slot and reads no bits. With N = 0 the slots stay
        // at symbol 0, length 0.
        if (n > 0)
            fast_.fill({0, n - 1});
        return true;
    }

    uint32_t longNeeded = coded - start[HuffmanTable::kFastBits + 1];
    if (longNeeded > longCapacity_) {
        longSymbols_.reset(new (std::nothrow) uint16_t[longNeeded]);
        longCapacity_ = longSymbols_ ? longNeeded : 0;
        if (!longSymbols_)
            return false;
    }

    // c walks down through the codes of the current length: it starts at the
    // largest code of the length not taken by shorter codes. A negative c
    // means the lengths over-subscribe the code space; construction ends there.
    int64_t c = 1; // after length 0, which has no symbols here
    for (uint32_t length = 1; length <= kFastBits; ++length) {
        const uint32_t span = 1u << (kFastBits - length);
        for (uint32_t i = start[length]; i < start[length + 1]; ++i) {
            if (c < 0)
                return true;
            HuffmanSlot slot {int32_t(length), sorted[i]};
            std::fill_n(fast_.begin() + (c << (kFastBits - length)), span, slot);
            --c;
        }
        c = 2 * c + 1;
    }
    for (uint32_t length = kFastBits + 1; length <= kMaxCodeLength; ++length) {
        uint32_t added = 0;
        bool full = false;
        for (uint32_t i = start[length]; i < start[length + 1]; ++i) {
            if (c < 0) {
                full = true;
                break;
            }
            fast_[size_t(c >> (length - kFastBits))].length = -1;
            longSymbols_[longCount_++] = sorted[i];
            --c;
            ++added;
        }
        if (added > 0)
            ranges_[rangeCount_++] = {uint32_t(uint64_t(c + 1) << (32 - length)), longCount_ - 1, length};
        if (full)
            return true;
        c = 2 * c + 1;
    }
    return true;
}

} // namespace vm
