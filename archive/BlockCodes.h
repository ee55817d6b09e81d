#pragma once
// The decoding tables of one block of a compressed entry stream: its
// literal/length code and its distance code, read from the block's code
// descriptions and built straight from the code lengths.
//
// Each code has a table indexed by the next bits of the stream: as many as
// its longest code has, at most 11 (literal/length) or 10 (distance), so
// that a short block with short codes sets up small tables. An entry
// carries what its symbol means, so that the symbol loop needs no second
// look-up: a literal byte, or a match length or distance base with its
// extra-bit count; where a code and its extra bits fit in the index bits
// together, the entry holds the final length or distance and consumes
// both. Codes longer than the index bits, bit patterns that lead to no
// code, and symbols outside their alphabet are marked slow and decoded
// through the code's long ranges (SlowLookup), which give the same result
// as HuffmanTable::Lookup for the same lengths (the tests check that the
// two decoders agree bit for bit).
//
// Entry layout (64 bits):
//   bits 0..15   where the next code's index lies in the bit buffer before
//                this entry's bits are dropped, as a bit-field extraction
//                takes it: bits 0..7 its lowest bit (64 - bits consumed -
//                the next table's index bits), bits 8..15 its width (the
//                index bits of the table the next code is looked up in: the
//                distance table after a length, else the literal/length
//                table). The symbol loop takes the next index in one step
//                from the buffer it already has, so that one code's look-up
//                follows the last one's after a single operation.
//   bits 16..31  where the extra bits not folded in lie in that buffer, the
//                same way: bits 16..23 their lowest bit (64 - bits
//                consumed), bits 24..28 their count (0 when none are left).
//   bit 30       slow (no other field is set)
//   bits 32..37  bits the entry consumes (code and extra bits)
//   bits 48..62  a literal's byte, or a match length or distance (its base,
//                plus the extra bits' value when they are folded in)
//   bit 63       literal (the sign, which one test reads)

#include "archive/BitReader.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vm {

class BlockCodes {
public:
    static constexpr unsigned kMaxLitLenBits = 11;
    static constexpr unsigned kMaxDistanceBits = 10;
    static constexpr uint32_t kLitLenTableSize = uint32_t(1) << kMaxLitLenBits;
    static constexpr uint64_t kLiteral = uint64_t(1) << 63;
    static constexpr uint64_t kSlow = uint64_t(1) << 30;

    // An entry without its next-index field: a literal, or a match value
    // with `extra` bits still to read after `bits` (code and extra bits).
    static constexpr uint64_t Entry(uint64_t flags, uint32_t value, uint32_t bits, uint32_t extra)
    {
        return flags | uint64_t(value) << 48 | uint64_t(bits) << 32 | extra << 24 | (64 - bits) << 16;
    }
    static uint32_t BitsOf(uint64_t entry) { return uint32_t(entry >> 32) & 0x3f; }
    static uint32_t ExtraBitsOf(uint64_t entry) { return uint32_t(entry >> 24) & 0x1f; }
    static uint32_t ValueOf(uint64_t entry) { return uint32_t(entry >> 48) & 0x7fff; }

    // Reads a block's literal/length and distance code descriptions and
    // builds both tables; `addend` is the stream's minMatchAddend. False
    // only when memory for an alphabet cannot be had.
    [[nodiscard]] bool Read(BitReader& reader, uint32_t addend);

    // The two tables, the distance table at a fixed place after the
    // literal/length table, so that one base address reaches both.
    const uint64_t* LitLenTable() const { return tables_.data(); }
    const uint64_t* DistanceTable() const { return tables_.data() + kLitLenTableSize; }
    // The index bits of each table for this block.
    unsigned LitLenBits() const { return litLen_.Bits(); }
    unsigned DistanceBits() const { return distance_.Bits(); }

    // A slow code's decoding: the symbol's entry as if its code had no bits
    // (it consumes only its extra bits, not folded in, and its next-index
    // field is not set), and the code's length. Entry kSlow when the bits
    // lead to no code or to a symbol outside the alphabet.
    struct SlowHit {
        uint64_t entry;
        uint32_t codeLength;
    };
    // The code at the start of `w`, the next 32 bits of the stream.
    SlowHit SlowLitLen(uint32_t w) const { return litLen_.SlowLookup(w, lengthBases_.data(), true); }
    SlowHit SlowDistance(uint32_t w) const { return distance_.SlowLookup(w, nullptr, false); }

private:
    // One code: its code lengths, its symbols sorted by length and, for
    // lengths of 9 bits and more, one range per length.
    class Code {
    public:
        // Reads a code description: the lengths of N symbols and how many
        // symbols have each length; picks the table's index bits (the
        // longest length, at most `maxBits`).
        [[nodiscard]] bool Read(BitReader& reader, unsigned maxBits);
        unsigned Bits() const { return bits_; }
        // Fills `table` with the entries of the code. `lengthBases`: the
        // match length of each length symbol (literal/length code), or null
        // (distance code); the index bits of the two tables, for the
        // entries' next-index fields.
        void Fill(uint64_t* table, const uint16_t* lengthBases, bool litLen, unsigned litLenBits,
            unsigned distanceBits);
        SlowHit SlowLookup(uint32_t w, const uint16_t* lengthBases, bool litLen) const;

    private:
        static constexpr uint32_t kInline = 320;
        struct Range {
            uint32_t firstCode; // smallest code of the length, left-aligned in 32 bits
            uint32_t lastIndex; // index of the length's last symbol in the long symbols
            uint32_t length;
        };
        [[nodiscard]] bool Reserve(uint32_t n);
        uint8_t* Lengths() { return (heapLengths_ ? heapLengths_.get() : inlineLengths_.data()) + 8; }
        uint16_t* Sorted() { return heapSorted_ ? heapSorted_.get() : inlineSorted_.data(); }
        const uint16_t* Sorted() const { return heapSorted_ ? heapSorted_.get() : inlineSorted_.data(); }

        uint32_t n_ = 0;
        unsigned bits_ = 0;
        std::array<uint32_t, 32> count_ {}; // symbols of each length
        uint32_t ranges_ = 0;
        std::array<Range, 23> range_ {};
        uint32_t longFirst_ = 0; // sorted index of the first symbol of 9 bits or more
        uint32_t longCount_ = 0; // long symbols the ranges reach
        // Lengths are read from the top symbol down in runs of up to 8,
        // written as whole 8-byte words: 8 spare bytes before symbol 0.
        std::array<uint8_t, kInline + 8> inlineLengths_;
        std::array<uint16_t, kInline> inlineSorted_; // the symbols by length
        std::unique_ptr<uint8_t[]> heapLengths_;
        std::unique_ptr<uint16_t[]> heapSorted_;
        uint32_t heapCapacity_ = 0;
    };

    alignas(64) std::array<uint64_t, kLitLenTableSize + (size_t(1) << kMaxDistanceBits)> tables_;
    Code litLen_;
    Code distance_;
    std::array<uint16_t, 29> lengthBases_ {}; // the stream's match length of each length symbol
    uint32_t addend_ = ~0u;
};

} // namespace vm
