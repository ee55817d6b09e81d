#include "archive/BlockCodes.h"

#include "archive/DecodeTables.h"
#include "archive/HuffmanTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vm {

namespace {

constexpr unsigned kCodeLengthBits = 11;

// The code-length code by the next 11 bits: symbol << 8 | code length, or
// 0 for its codes of 12 to 16 bits (which the HuffmanTable decodes).
const std::array<uint16_t, size_t(1) << kCodeLengthBits>& CodeLengthTable()
{
    static const std::array<uint16_t, size_t(1) << kCodeLengthBits> table = [] {
        std::array<uint16_t, size_t(1) << kCodeLengthBits> t {};
        for (uint32_t i = 0; i < t.size(); ++i) {
            const HuffmanHit hit = CodeLengthCode().Lookup(i << (32 - kCodeLengthBits));
            if (hit.found && hit.length > 0 && hit.length <= kCodeLengthBits)
                t[i] = uint16_t(hit.symbol << 8 | hit.length);
        }
        return t;
    }();
    return table;
}

// Writes `n` copies of `entry` (n a power of two).
inline void FillRun(uint64_t* out, uint32_t n, uint64_t entry)
{
    const uint64_t two[2] = {entry, entry};
    switch (n) {
    case 1:
        out[0] = entry;
        return;
    case 2:
        std::memcpy(out, two, 16);
        return;
    case 4:
        std::memcpy(out, two, 16);
        std::memcpy(out + 2, two, 16);
        return;
    default:
        for (uint32_t i = 0; i < n; i += 8) {
            std::memcpy(out + i, two, 16);
            std::memcpy(out + i + 2, two, 16);
            std::memcpy(out + i + 4, two, 16);
            std::memcpy(out + i + 6, two, 16);
        }
    }
}

// The entry of a symbol with a code of `codeLength` bits, extra bits not
// folded in and its next-index field not set; kSlow for symbols outside
// the alphabet.
inline uint64_t EntryOf(uint32_t symbol, uint32_t codeLength, const uint16_t* lengthBases, bool litLen)
{
    if (litLen) {
        if (symbol < kFirstLengthSymbol)
            return BlockCodes::Entry(BlockCodes::kLiteral, symbol, codeLength, 0);
        const uint32_t k = symbol - kFirstLengthSymbol;
        if (k < kLengthSymbolCount)
            return BlockCodes::Entry(0, lengthBases[k], codeLength + kLengthExtraBits[k], kLengthExtraBits[k]);
        return BlockCodes::kSlow;
    }
    if (symbol < kDistanceSymbolCount)
        return BlockCodes::Entry(0, kDistanceBase[symbol], codeLength + kDistanceExtraBits[symbol],
            kDistanceExtraBits[symbol]);
    return BlockCodes::kSlow;
}

// The entry with its next-index field: the next code follows the entry's
// bits and is looked up in a table of `nextBits` index bits.
inline uint64_t WithNext(uint64_t entry, uint32_t nextBits)
{
    if (entry & BlockCodes::kSlow)
        return entry;
    return (entry & ~uint64_t(0xffff)) | nextBits << 8 | (64 - BlockCodes::BitsOf(entry) - nextBits);
}

// Fills the slots of one code of `codeLength` <= bits bits, from `first` on:
// where its extra bits fit in the table's bits too, each value of them gets
// slots of its own with the final length or distance. After a length the
// distance code follows, after anything else a literal/length code.
inline void FillCode(uint64_t* table, uint32_t bits, uint32_t first, uint32_t codeLength, uint64_t entry,
    uint32_t litLenBits, uint32_t distanceBits, bool litLen)
{
    const uint32_t slots = uint32_t(1) << (bits - codeLength);
    const bool plain = (entry & (BlockCodes::kLiteral | BlockCodes::kSlow)) != 0;
    const uint32_t nextBits = litLen && !plain ? distanceBits : litLenBits;
    const uint32_t extra = BlockCodes::ExtraBitsOf(entry);
    if (plain || extra == 0 || codeLength + extra > bits) {
        FillRun(table + first, slots, WithNext(entry, nextBits));
        return;
    }
    const uint32_t each = slots >> extra;
    const uint64_t folded = WithNext(BlockCodes::Entry(0, BlockCodes::ValueOf(entry), codeLength + extra, 0), nextBits);
    for (uint32_t value = 0; value < (uint32_t(1) << extra); ++value)
        FillRun(table + first + value * each, each, folded + (uint64_t(value) << 48));
}

} // namespace

bool BlockCodes::Read(BitReader& reader, uint32_t addend)
{
    if (addend != addend_) {
        for (uint32_t k = 0; k < kLengthSymbolCount; ++k)
            lengthBases_[k] = uint16_t(kLengthBase[k] - 2 + addend);
        addend_ = addend;
    }
    // Both descriptions first: a length's entry says how many bits the
    // distance table's index has.
    if (!litLen_.Read(reader, kMaxLitLenBits) || !distance_.Read(reader, kMaxDistanceBits))
        return false;
    const unsigned litLenBits = litLen_.Bits();
    const unsigned distanceBits = distance_.Bits();
    litLen_.Fill(tables_.data(), lengthBases_.data(), true, litLenBits, distanceBits);
    distance_.Fill(tables_.data() + kLitLenTableSize, nullptr, false, litLenBits, distanceBits);
    return true;
}

bool BlockCodes::Code::Reserve(uint32_t n)
{
    if (n <= kInline || n <= heapCapacity_)
        return true;
    heapLengths_.reset(new (std::nothrow) uint8_t[n + 8]);
    heapSorted_.reset(new (std::nothrow) uint16_t[n]);
    if (!heapLengths_ || !heapSorted_) {
        heapLengths_.reset();
        heapSorted_.reset();
        heapCapacity_ = 0;
        return false;
    }
    heapCapacity_ = n;
    return true;
}

bool BlockCodes::Code::Read(BitReader& reader, unsigned maxBits)
{
    n_ = reader.Read(16);
    if (!Reserve(n_))
        return false;
    uint8_t* const lengths = Lengths();
    const auto& codeLengthTable = CodeLengthTable();
    count_.fill(0);
    // Lengths arrive from symbol N-1 downward as runs of 1..8 equal lengths;
    // a run that would pass symbol 0 is cut there. Each run is written as a
    // whole word ending at the run's top: what falls below the run is
    // written again by the runs after it, or lands in the spare bytes. The
    // code-length code's words have at most 16 bits: three of them between
    // refills.
    uint32_t remaining = n_;
    while (remaining > 0) {
        reader.Refill();
        for (int k = 0; k < 3 && remaining > 0; ++k) {
            const uint32_t w = reader.Peek32();
            uint32_t entry = codeLengthTable[w >> (32 - kCodeLengthBits)];
            if (entry == 0) {
                const HuffmanHit hit = CodeLengthCode().Lookup(w);
                entry = hit.symbol << 8 | hit.length;
            }
            reader.Drop(entry & 0xff);
            const uint32_t symbol = entry >> 8;
            const uint64_t run = 0x0101010101010101ull * (symbol % 32);
            std::memcpy(lengths + remaining - 8, &run, 8);
            const uint32_t taken = std::min(symbol / 32 + 1, remaining);
            count_[symbol % 32] += taken;
            remaining -= taken;
        }
    }
    reader.Refill();
    unsigned longest = 0;
    for (unsigned length = 1; length < 32; ++length)
        if (count_[length] > 0)
            longest = length;
    bits_ = std::min(longest, maxBits);
    return true;
}

void BlockCodes::Code::Fill(uint64_t* table, const uint16_t* lengthBases, bool litLen, unsigned litLenBits,
    unsigned distanceBits)
{
    const uint32_t bits = bits_;
    ranges_ = 0;
    longCount_ = 0;
    longFirst_ = 0;
    if (count_[0] == n_) {
        // No symbol has a code: symbol N-1 gets the code of length 0, which
        // covers every slot and reads no bits (with N = 0, symbol 0).
        FillCode(table, bits, 0, 0, EntryOf(n_ > 0 ? n_ - 1 : 0, 0, lengthBases, litLen), litLenBits, distanceBits,
            litLen);
        return;
    }
    // The symbols sorted by length, ascending within a length (a counting
    // sort; those without a code go to length 0's part). Eight symbols
    // without a code in a row, as unused byte values come, are passed over
    // at once: one after the other they would each wait for the last one's
    // count.
    std::array<uint32_t, 33> start;
    start[0] = 0;
    for (uint32_t length = 0; length < 32; ++length)
        start[length + 1] = start[length] + count_[length];
    std::array<uint32_t, 32> next;
    std::copy(start.begin(), start.end() - 1, next.begin());
    const uint8_t* const lengths = Lengths();
    uint16_t* const sorted = Sorted();
    uint32_t s = 0;
    for (; s + 8 <= n_; s += 8) {
        uint64_t eight;
        std::memcpy(&eight, lengths + s, 8);
        if (eight == 0)
            continue;
        for (uint32_t k = 0; k < 8; ++k)
            sorted[next[lengths[s + k]]++] = uint16_t(s + k);
    }
    for (; s < n_; ++s)
        sorted[next[lengths[s]]++] = uint16_t(s);
    longFirst_ = start[9];

    // The codes in the order the complemented canonical assignment gives
    // them: length by length, c walks down from the largest code of the
    // length not taken by shorter ones, ascending symbols getting descending
    // codes, so that each code's slots lie right below the last one's. A
    // negative c means the lengths over-subscribe the code space:
    // construction ends at that code. A code longer than the table's bits
    // marks its slot slow; the codes of 9 bits and more get one long range
    // per length.
    int64_t c = 1;
    uint32_t bottom = uint32_t(1) << bits; // the lowest slot filled so far
    uint32_t lowestLongPrefix = ~0u;       // 8-bit prefix of the lowest code of 9 bits or more
    for (uint32_t length = 1; length < 32; ++length) {
        const uint32_t count = count_[length];
        if (count > 0) {
            const uint32_t built = c < 0 ? 0 : uint32_t(std::min<int64_t>(count, c + 1));
            if (built > 0) {
                const uint16_t* const symbols = sorted + start[length];
                const int64_t lowest = c - int64_t(built) + 1;
                if (length <= bits) {
                    const uint32_t slots = uint32_t(1) << (bits - length);
                    const uint64_t literal = WithNext(Entry(kLiteral, 0, length, 0), litLenBits);
                    uint32_t first = uint32_t(c) << (bits - length);
                    for (uint32_t i = 0; i < built; ++i, first -= slots) {
                        const uint32_t symbol = symbols[i];
                        if (litLen && symbol < kFirstLengthSymbol)
                            FillRun(table + first, slots, literal | uint64_t(symbol) << 48);
                        else
                            FillCode(table, bits, first, length, EntryOf(symbol, length, lengthBases, litLen),
                                litLenBits, distanceBits, litLen);
                    }
                    bottom = uint32_t(lowest) << (bits - length);
                } else {
                    bottom = uint32_t(lowest >> (length - bits));
                    std::fill(table + bottom, table + (uint32_t(c >> (length - bits)) + 1), kSlow);
                }
                if (length > 8) {
                    lowestLongPrefix = uint32_t(lowest >> (length - 8));
                    longCount_ += built;
                    range_[ranges_++] = {uint32_t(uint64_t(lowest) << (32 - length)), longCount_ - 1, length};
                }
            }
            if (built < count)
                break;
        }
        c = 2 * (c - int64_t(count)) + 1;
    }
    // Slots no code reaches, those below the last code's: where their first
    // 8 bits are the prefix of a long code, the HuffmanTable looks through
    // the long ranges and finds no code (slow, and the slow look-up fails);
    // elsewhere its fast slot says symbol 0 without reading bits. (A table
    // of fewer than 8 bits has no code longer than its bits.)
    uint32_t zeroEnd = bottom;
    if (lowestLongPrefix != ~0u)
        zeroEnd = std::min(bottom, lowestLongPrefix << (bits - 8));
    std::fill(table + zeroEnd, table + bottom, kSlow);
    std::fill(table, table + zeroEnd, WithNext(EntryOf(0, 0, lengthBases, litLen), litLenBits));
}

BlockCodes::SlowHit BlockCodes::Code::SlowLookup(uint32_t w, const uint16_t* lengthBases, bool litLen) const
{
    for (uint32_t i = 0; i < ranges_; ++i) {
        const Range& range = range_[i];
        if (range.firstCode <= w) {
            const uint32_t index = range.lastIndex - ((w - range.firstCode) >> (32 - range.length));
            if (index >= longCount_)
                return {kSlow, 0};
            return {EntryOf(Sorted()[longFirst_ + index], 0, lengthBases, litLen), range.length};
        }
    }
    return {kSlow, 0};
}

} // namespace vm
