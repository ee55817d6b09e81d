/*
 * Turns a raw DEFLATE stream into its list of literals and matches, block by block. LsbBits hands
 * out the bits and keeps the one read position, which every reader advances. Each compressed block
 * gets two CanonicalCode objects, from the fixed lengths or from ReadDynamicCodes, and
 * ParseDeflate alternates between them and the extra bits in stream order. Reads past the end give
 * zero bits instead of failing, so the parse relies on Overrun checks to reject truncated input.
 */
#include "bench/DeflateParse.h"

#include "archive/DecodeTables.h"

#include <array>

namespace vm::bench {
namespace {

// Bits of the stream, least significant bit of each byte first.
class LsbBits {
public:
    explicit LsbBits(std::span<const uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    bool Overrun() const { return position_ > 8 * uint64_t(bytes_.size()); }

    uint32_t Bit()
    {
        // The position advances even past the end, which is what lets Overrun notice the missing
        // bits later.
        const uint64_t at = position_++;
        return at / 8 < bytes_.size() ? (bytes_[at / 8] >> (at % 8)) & 1 : 0;
    }

    // A number of n bits, first bit least significant.
    uint32_t Number(unsigned n)
    {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v |= Bit() << i;
        return v;
    }

    // Rounds up to a multiple of 8: position 10 becomes 16, while 16 stays 16.
    void AlignToByte() { position_ = (position_ + 7) / 8 * 8; }

private:
    std::span<const uint8_t> bytes_;
    uint64_t position_ = 0;
};

// A canonical prefix code, decoded bit by bit: codes of one length are
// consecutive numbers, the shorter lengths first, ascending symbols within
// a length.
class CanonicalCode {
public:
    explicit CanonicalCode(std::span<const uint8_t> lengths)
    {
        for (uint8_t length : lengths)
            ++count_[length];
        // Length 0 marks an unused symbol. Counting those would shift the offset of every length
        // after it and the index in Decode.
        count_[0] = 0;
        std::array<uint32_t, 16> offset {};
        for (unsigned length = 1; length < 16; ++length)
            offset[length] = offset[length - 1] + count_[length - 1];
        symbols_.resize(lengths.size());
        for (uint32_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] != 0)
                symbols_[offset[lengths[s]]++] = uint16_t(s);
    }

    // The next symbol, or -1 when the bits lead to no code.
    int Decode(LsbBits& bits) const
    {
        uint32_t code = 0;  // the bits read so far
        uint32_t first = 0; // the first code of the current length
        uint32_t index = 0; // where that length's symbols start
        for (unsigned length = 1; length < 16; ++length) {
            code |= bits.Bit();
            const uint32_t count = count_[length];
            // The subtraction cannot wrap: going on to the next length means code was at least
            // first + count, and both are then doubled. With lengths {2, 1, 2} the symbols are
            // stored as 1, 0, 2; bits 1, 1 fail at length 1, then give code 3, first 2, index 1,
            // so slot 2, symbol 2.
            if (code - first < count)
                return symbols_[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    std::array<uint32_t, 16> count_ {};
    std::vector<uint16_t> symbols_;
};

// Reads both sets of lengths as one sequence, because a repeat may start in the literal lengths
// and run on into the distance lengths.
bool ReadDynamicCodes(LsbBits& bits, std::vector<uint8_t>& litLen, std::vector<uint8_t>& distance)
{
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const uint32_t literalCount = bits.Number(5) + 257;
    const uint32_t distanceCount = bits.Number(5) + 1;
    const uint32_t lengthCodeCount = bits.Number(4) + 4;
    std::vector<uint8_t> lengthCodeLengths(19, 0);
    // Lengths the stream leaves out at the end of this order stay 0, so those symbols get no code.
    for (uint32_t i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[kOrder[i]] = uint8_t(bits.Number(3));
    const CanonicalCode lengthCode(lengthCodeLengths);
    std::vector<uint8_t> lengths;
    // Each turn adds at least one length or fails, so the loop ends even on zero bits past the
    // end; the caller's Overrun check then rejects the stream.
    while (lengths.size() < literalCount + distanceCount) {
        const int s = lengthCode.Decode(bits);
        if (s < 0)
            return false;
        if (s < 16) {
            lengths.push_back(uint8_t(s));
            continue;
        }
        uint8_t value = 0;
        uint32_t repeat = 0;
        if (s == 16) {
            if (lengths.empty())
                return false;
            value = lengths.back();
            repeat = 3 + bits.Number(2);
        } else if (s == 17) {
            repeat = 3 + bits.Number(3);
        } else {
            repeat = 11 + bits.Number(7);
        }
        lengths.insert(lengths.end(), repeat, value);
    }
    // A repeat can overshoot: with 258 lengths wanted and 255 read, a repeat of 11 makes 266.
    if (lengths.size() != literalCount + distanceCount)
        return false;
    litLen.assign(lengths.begin(), lengths.begin() + literalCount);
    distance.assign(lengths.begin() + literalCount, lengths.end());
    return true;
}

} // namespace

std::optional<std::vector<Lz77Token>> ParseDeflate(std::span<const uint8_t> stream)
{
    std::vector<Lz77Token> tokens;
    LsbBits bits(stream);
    bool last = false;
    while (!last) {
        last = bits.Number(1) != 0;
        const uint32_t type = bits.Number(2);
        if (type == 0) {
            bits.AlignToByte();
            const uint32_t length = bits.Number(16);
            // The second number must be the bitwise complement of the first.
            if ((bits.Number(16) ^ length) != 0xFFFF)
                return std::nullopt;
            for (uint32_t i = 0; i < length; ++i)
                tokens.push_back({0, bits.Number(8)});
            continue;
        }
        std::vector<uint8_t> litLen, distance;
        if (type == 1) {
            litLen.assign(288, 8);
            std::fill(litLen.begin() + 144, litLen.begin() + 256, 9);
            std::fill(litLen.begin() + 256, litLen.begin() + 280, 7);
            // Only 30 distance codes exist here, so the two remaining 5-bit patterns decode to -1.
            distance.assign(30, 5);
        } else if (type != 2 || !ReadDynamicCodes(bits, litLen, distance)) {
            return std::nullopt;
        }
        const CanonicalCode litLenCode(litLen);
        const CanonicalCode distanceCode(distance);
        for (;;) {
            const int s = litLenCode.Decode(bits);
            // Without the overrun check, a code whose all-zero bits mean a literal would add
            // tokens forever after the end.
            if (s < 0 || bits.Overrun())
                return std::nullopt;
            if (s < 256) {
                tokens.push_back({0, uint32_t(s)});
                continue;
            }
            if (s == 256)
                break;
            const uint32_t k = uint32_t(s) - 257;
            // The code can hold symbols beyond the length tables, so k is checked before it
            // indexes them.
            if (k >= kLengthSymbolCount)
                return std::nullopt;
            // The length's extra bits come before the distance symbol, so this must be read first.
            const uint32_t length = kLengthBase[k] + bits.Number(kLengthExtraBits[k]);
            const int d = distanceCode.Decode(bits);
            if (d < 0 || uint32_t(d) >= kDistanceSymbolCount)
                return std::nullopt;
            tokens.push_back({length, kDistanceBase[size_t(d)] + bits.Number(kDistanceExtraBits[size_t(d)])});
        }
    }
    // Catches a final stored block cut short; compressed blocks have already been checked at their
    // end symbol.
    if (bits.Overrun())
        return std::nullopt;
    return tokens;
}

} // namespace vm::bench
