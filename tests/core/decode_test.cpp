// Decoding of compressed entry streams, on streams built bit by bit.

#include "archive/Decode.h"
#include "archive/DecodeTables.h"
#include "archive/HuffmanTable.h"
#include "tests/support/BitStreamBuilder.h"
#include "tests/support/PlainDecoder.h"
#include "writer/CodeLengths.h"
#include "writer/StreamEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

namespace vm {
namespace {

using test::BitStreamBuilder;
using test::TestCode;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Content(const DecodeResult& r)
{
    return r.ok() ? std::vector<uint8_t>(r.content.data(), r.content.data() + r.content.size())
                  : std::vector<uint8_t> {};
}

// A code of N symbols where the listed symbols have the listed lengths.
TestCode CodeWith(size_t n, std::initializer_list<std::pair<uint32_t, uint8_t>> symbolLengths)
{
    std::vector<uint8_t> lengths(n, 0);
    for (auto [symbol, length] : symbolLengths)
        lengths.at(symbol) = length;
    return TestCode(lengths);
}

// Every literal in 9 bits and every length symbol in 6 bits (a 9-bit code
// needs the long ranges); every distance symbol in 5 bits.
TestCode FullLitLenCode()
{
    std::vector<uint8_t> lengths(kFirstLengthSymbol + kLengthSymbolCount, 6);
    std::fill_n(lengths.begin(), 256, 9);
    return TestCode(lengths);
}
TestCode FullDistanceCode() { return TestCode(std::vector<uint8_t>(kDistanceSymbolCount, 5)); }

// A match as length symbol + extra bits + distance symbol + extra bits.
void PutMatch(BitStreamBuilder& b, const TestCode& lit, const TestCode& dist, uint32_t length, uint32_t distance,
    unsigned addend)
{
    uint32_t tableLength = length + 2 - addend;
    uint32_t k = 0;
    while (k + 1 < kLengthSymbolCount && kLengthBase[k + 1] <= tableLength)
        ++k;
    b.Symbol(lit, kFirstLengthSymbol + k).Bits(tableLength - kLengthBase[k], kLengthExtraBits[k]);
    uint32_t d = 0;
    while (d + 1 < kDistanceSymbolCount && kDistanceBase[d + 1] <= distance)
        ++d;
    b.Symbol(dist, d).Bits(distance - kDistanceBase[d], kDistanceExtraBits[d]);
}

TEST(CodeLengthCode, CodeWordsAreTheComplementedCanonicalCode)
{
    std::vector<uint32_t> codes(256);
    AssignPrefixCodes(CodeLengthCodeLengths(), codes);
    const auto& lengths = CodeLengthCodeLengths();
    struct Case {
        uint8_t value;
        uint32_t code;
        uint8_t length;
    };
    for (Case c : {Case {8, 0b111, 3}, {9, 0b110, 3}, {10, 0b101, 3}, {0, 0b1001, 4}, {7, 0b1000, 4}, {224, 0b01000, 5},
             {255, 0, 16}}) {
        EXPECT_EQ(lengths[c.value], c.length) << int(c.value);
        EXPECT_EQ(codes[c.value], c.code) << int(c.value);
    }
    // The table decodes every code word, whatever bits follow it.
    std::mt19937 rng(7);
    for (uint32_t value = 0; value < 256; ++value) {
        uint32_t w = codes[value] << (32 - lengths[value]) | (rng() >> lengths[value]);
        HuffmanHit hit = CodeLengthCode().Lookup(w);
        ASSERT_TRUE(hit.found) << value;
        EXPECT_EQ(hit.symbol, value);
        EXPECT_EQ(hit.length, lengths[value]);
    }
}

TEST(HuffmanTable, DecodesEveryCodeWordOfCodesUpTo31Bits)
{
    std::mt19937 rng(11);
    HuffmanScratch scratch;
    for (int round = 0; round < 40; ++round) {
        // Skewed frequencies give long codes; maxLength 9..31 also cuts them.
        size_t n = 2 + rng() % 600;
        std::vector<uint32_t> freqs(n);
        for (auto& f : freqs)
            f = (rng() % 4 == 0) ? 0 : 1u << (rng() % 24);
        freqs[rng() % n] = 1;
        freqs[rng() % n] = 1;
        std::vector<uint8_t> lengths = BuildCodeLengths(freqs, 9 + round % 23);
        std::vector<uint32_t> codes(n);
        AssignPrefixCodes(lengths, codes);
        HuffmanTable table;
        ASSERT_TRUE(table.Build(lengths, scratch));
        for (uint32_t s = 0; s < n; ++s) {
            if (lengths[s] == 0)
                continue;
            uint32_t tail = lengths[s] == 32 ? 0 : rng() >> lengths[s];
            HuffmanHit hit = table.Lookup(codes[s] << (32 - lengths[s]) | tail);
            ASSERT_TRUE(hit.found) << "round " << round << " symbol " << s;
            ASSERT_EQ(hit.symbol, s);
            ASSERT_EQ(hit.length, lengths[s]);
        }
    }
}

TEST(HuffmanTable, CodesWithoutLengthsAndOverSubscribedLengths)
{
    HuffmanScratch scratch;
    struct Case {
        std::vector<uint8_t> lengths;
        uint32_t w;
        HuffmanHit expected;
    };
    const Case cases[] = {
        // N = 0: symbol 0 without reading bits.
        {{}, 0xFFFFFFFF, {0, 0, true}},
        // No symbol has a code: symbol N-1 without reading bits.
        {{0}, 0x12345678, {0, 0, true}},
        {{0, 0, 0, 0, 0}, 0x80000000, {4, 0, true}},
        // Three 1-bit codes: the first two get them, the third is dropped.
        {{1, 1, 1}, 0x80000000, {0, 1, true}},
        {{1, 1, 1}, 0x7FFFFFFF, {1, 1, true}},
        // An incomplete code: uncovered slots read as symbol 0 of length 0...
        {{0, 0, 2}, 0x00000000, {0, 0, true}},
        {{0, 0, 2}, 0xC0000000, {2, 2, true}},
        // ...but an uncovered long prefix is no code.
        {{9}, 0xFF800000, {0, 9, true}},
        {{9}, 0xFF000000, {0, 0, false}},
    };
    for (const Case& c : cases) {
        HuffmanTable table;
        ASSERT_TRUE(table.Build(c.lengths, scratch));
        HuffmanHit hit = table.Lookup(c.w);
        EXPECT_EQ(hit.found, c.expected.found) << c.lengths.size() << " " << c.w;
        if (hit.found && c.expected.found) {
            EXPECT_EQ(hit.symbol, c.expected.symbol) << c.lengths.size() << " " << c.w;
            EXPECT_EQ(hit.length, c.expected.length) << c.lengths.size() << " " << c.w;
        }
    }
    // 600 codes of 9 bits: the first 512 fit, the rest is dropped and no
    // lookup leaves the table.
    HuffmanTable table;
    ASSERT_TRUE(table.Build(std::vector<uint8_t>(600, 9), scratch));
    EXPECT_EQ(table.longSymbols().size(), 512u);
    for (uint32_t top = 0; top < 512; ++top) {
        HuffmanHit hit = table.Lookup(top << 23);
        ASSERT_TRUE(hit.found);
        EXPECT_EQ(hit.symbol, 511 - top);
    }
}

TEST(Decode, FewerThanEightBytesHaveNoResult)
{
    for (size_t n = 0; n < 8; ++n) {
        DecodeResult r = Decode(std::vector<uint8_t>(n, 0xFF));
        EXPECT_EQ(r.status, DecodeStatus::NoLengthWord) << n;
        EXPECT_EQ(r.declaredLength, 0u) << n;
    }
}

TEST(Decode, DeclaredLengthZeroGivesEmptyContent)
{
    DecodeResult r = Decode(BitStreamBuilder().Header(2).Finish(0));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.content.size(), 0u);
    EXPECT_EQ(r.declaredLength, 0u);
}

TEST(Decode, TrailingBytesAfterTheLastWordAreIgnored)
{
    const TestCode lit = FullLitLenCode();
    BitStreamBuilder b;
    b.Header(2).Block(lit, TestCode::Single(0), 15).Literals(lit, Bytes("hello"));
    std::vector<uint8_t> stored = b.Finish(5);
    for (size_t extra = 0; extra <= 3; ++extra) {
        std::vector<uint8_t> withTail = stored;
        withTail.insert(withTail.end(), extra, 0xEE);
        DecodeResult r = Decode(withTail);
        EXPECT_EQ(r.declaredLength, 5u) << extra;
        EXPECT_EQ(Content(r), Bytes("hello")) << extra;
    }
}

TEST(Decode, MatchLengthIsTableLengthMinusTwoPlusAddend)
{
    struct Case {
        unsigned addend;
        uint32_t symbol;
        uint32_t extraValue;
        uint32_t expectedLength;
    };
    const Case cases[] = {
        {2, 256, 0, 3},
        {2, 284, 0, 258},
        {0, 256, 0, 1},
        {0, 284, 0, 256},
        {1, 257, 0, 3},
        {15, 256, 0, 16},
        {15, 284, 0, 271},
        // Extra bits most significant first: 4 bits 1010 on base 83.
        {2, 277, 0b1010, 93},
        // 5 bits all set on base 227 give 258 through symbol 283 too.
        {2, 283, 0b11111, 258},
    };
    for (const Case& c : cases) {
        const TestCode lit = CodeWith(285, {{'a', 1}, {c.symbol, 1}});
        const TestCode dist = TestCode::Single(0); // distance 1, no bits
        BitStreamBuilder b;
        b.Header(c.addend).Block(lit, dist, 15).Symbol(lit, 'a').Symbol(lit, c.symbol);
        b.Bits(c.extraValue, kLengthExtraBits[c.symbol - kFirstLengthSymbol]);
        const uint32_t total = 1 + c.expectedLength;
        // Output stops exactly at the declared length: one byte less would
        // make the match run past the end and leave it unwritten.
        DecodeResult r = Decode(b.Finish(total));
        EXPECT_EQ(Content(r), std::vector<uint8_t>(total, 'a')) << c.addend << " " << c.symbol;
        DecodeResult shorter = Decode(b.Finish(total - 1));
        std::vector<uint8_t> expected(total - 1, 0);
        expected[0] = 'a';
        EXPECT_EQ(Content(shorter), expected) << c.addend << " " << c.symbol;
    }
}

TEST(Decode, DistanceSymbolsAndTheirExtraBits)
{
    // 32768 bytes before the match, so the largest distance is in reach.
    std::mt19937 rng(3);
    std::vector<uint8_t> prefix(32768);
    for (auto& b : prefix)
        b = uint8_t(rng());
    struct Case {
        uint32_t symbol;
        uint32_t extraValue;
        uint32_t expectedDistance;
    };
    const Case cases[] = {{0, 0, 1}, {3, 0, 4}, {4, 1, 6}, {9, 0b110, 31}, {29, 8191, 32768}};
    const TestCode lit = FullLitLenCode();
    const TestCode dist = FullDistanceCode();
    for (const Case& c : cases) {
        BitStreamBuilder b;
        b.Header(2).Block(lit, dist, 15).Literals(lit, prefix);
        b.Symbol(lit, 258).Symbol(dist, c.symbol).Bits(c.extraValue, kDistanceExtraBits[c.symbol]); // length 5
        std::vector<uint8_t> expected = prefix;
        for (int i = 0; i < 5; ++i)
            expected.push_back(expected[expected.size() - c.expectedDistance]);
        EXPECT_EQ(Content(Decode(b.Finish(uint32_t(expected.size())))), expected) << c.symbol;
    }
}

TEST(Decode, DistanceOneRepeatsTheByteJustWritten)
{
    // A literal and a match of 10 at distance symbol 0: 11 equal bytes. The
    // distance code has two 1-bit codes, so its bits are really read.
    const TestCode lit = CodeWith(285, {{'x', 1}, {'y', 2}, {263, 2}}); // 263: table length 10
    const TestCode dist = CodeWith(2, {{0, 1}, {1, 1}});
    BitStreamBuilder b;
    b.Header(2).Block(lit, dist, 15).Symbol(lit, 'x').Symbol(lit, 263).Symbol(dist, 0).Symbol(lit, 'y');
    EXPECT_EQ(Content(Decode(b.Finish(12))), Bytes("xxxxxxxxxxxy"));
}

TEST(Decode, OverlappingAndNearEndCopiesMatchAByteByByteCopy)
{
    const TestCode lit = FullLitLenCode();
    const TestCode dist = FullDistanceCode();
    const std::vector<uint8_t> seed = Bytes("abcdefghijklmnopq");
    for (uint32_t distance = 1; distance <= 17; ++distance)
        for (uint32_t length : {3u, 5u, 8u, 9u, 15u, 16u, 17u, 40u, 258u})
            for (uint32_t after : {0u, 3u, 20u}) { // literals after the match: room for whole-word copies or not
                BitStreamBuilder b;
                b.Header(2).Block(lit, dist, 15).Literals(lit, seed);
                PutMatch(b, lit, dist, length, distance, 2);
                std::vector<uint8_t> expected = seed;
                for (uint32_t i = 0; i < length; ++i)
                    expected.push_back(expected[expected.size() - distance]);
                for (uint32_t i = 0; i < after; ++i) {
                    b.Symbol(lit, 'Z');
                    expected.push_back('Z');
                }
                ASSERT_EQ(Content(Decode(b.Finish(uint32_t(expected.size())))), expected)
                    << distance << " " << length << " " << after;
            }
}

TEST(Decode, BlockSymbolCapStartsTheNextBlock)
{
    // Block 1 holds only 'A' (a code without bits), block 2 only 'B'. With
    // c = 0 block 1 ends after 4096 symbols; with c = 1 it covers all 5000.
    for (unsigned c : {0u, 1u}) {
        BitStreamBuilder b;
        b.Header(2).Block(TestCode::Single('A'), TestCode::Empty(), c);
        b.Block(TestCode::Single('B'), TestCode::Empty(), 0);
        std::vector<uint8_t> expected(5000, 'A');
        if (c == 0)
            std::fill(expected.begin() + 4096, expected.end(), 'B');
        EXPECT_EQ(Content(Decode(b.Finish(5000))), expected) << c;
    }
}

TEST(Decode, CodesWithoutLengthsReadNoBits)
{
    // Distance alphabet of 4 with every length 0: symbol 3 (distance 4)
    // without bits; the literal after the match proves nothing was consumed.
    const TestCode lit = FullLitLenCode();
    {
        BitStreamBuilder b;
        b.Header(2).Block(lit, TestCode(std::vector<uint8_t>(4, 0)), 15).Literals(lit, Bytes("abcd"));
        b.Symbol(lit, 257).Literals(lit, Bytes("e")); // length 4
        EXPECT_EQ(Content(Decode(b.Finish(9))), Bytes("abcdabcde"));
    }
    // An empty literal/length alphabet yields literal 0 without bits, 4096
    // times under c = 0; the next block's description follows directly.
    {
        BitStreamBuilder b;
        b.Header(2).Block(TestCode::Empty(), TestCode::Empty(), 0);
        b.Block(CodeWith(91, {{'Z', 1}, {'Y', 1}}), TestCode::Empty(), 0)
            .Literals(CodeWith(91, {{'Z', 1}, {'Y', 1}}), Bytes("YZ"));
        std::vector<uint8_t> expected(4096, 0);
        expected.push_back('Y');
        expected.push_back('Z');
        EXPECT_EQ(Content(Decode(b.Finish(4098))), expected);
    }
    // A match through an empty distance alphabet is distance 1.
    {
        BitStreamBuilder b;
        b.Header(2).Block(lit, TestCode::Empty(), 15).Literals(lit, Bytes("q")).Symbol(lit, 256);
        EXPECT_EQ(Content(Decode(b.Finish(4))), Bytes("qqqq"));
    }
}

TEST(Decode, InputThatEndsEarlyReadsZeroBitsAfterTheLengthWord)
{
    // Literal 0 is code 1 and literal 1 is code 0, so every bit read after
    // the block header shows in the content: the padding of the last data
    // word, the declared-length word (part of the bit stream) and the zeros
    // beyond it.
    const TestCode lit = CodeWith(2, {{0, 1}, {1, 1}});
    BitStreamBuilder b;
    b.Header(2).Block(lit, TestCode::Empty(), 15);
    const uint32_t total = 100;
    std::vector<uint8_t> expected((32 - b.bitCount() % 32) % 32, 1);
    for (int bit = 31; bit >= 0; --bit)
        expected.push_back(((total >> bit) & 1) ? 0 : 1);
    expected.resize(total, 1);
    DecodeResult r = Decode(b.Finish(total));
    EXPECT_EQ(Content(r), expected);
}

TEST(Decode, InputThatRunsOutFillsALongContentWithZeros)
{
    // One block of 4096 zero literals from an empty alphabet, then nothing
    // but the length word: every later block is read from zero bits, except
    // for the length word's one set bit, which gives block 2 a distance
    // alphabet of long codes. All of it yields zero bytes. (16 MiB: about
    // the most that three words of stream may declare.)
    const uint32_t total = 1u << 24;
    BitStreamBuilder b;
    b.Header(2).Block(TestCode::Empty(), TestCode::Empty(), 0);
    DecodeResult r = Decode(b.Finish(total));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.content.size(), total);
    EXPECT_TRUE(std::all_of(r.content.data(), r.content.data() + total, [](uint8_t v) { return v == 0; }));
}

TEST(Decode, ZeroBitsAtABlockStartDoNotEndTheStreamEarly)
{
    // Three blocks of empty alphabets are over 100 zero bits in a row; the
    // block after them still decodes.
    BitStreamBuilder b;
    b.Header(2);
    for (int i = 0; i < 3; ++i)
        b.Block(TestCode::Empty(), TestCode::Empty(), 0);
    b.Block(TestCode::Single('Q'), TestCode::Empty(), 0);
    std::vector<uint8_t> expected(3 * 4096, 0);
    expected.resize(expected.size() + 10, 'Q');
    EXPECT_EQ(Content(Decode(b.Finish(uint32_t(expected.size())))), expected);
}

TEST(Decode, LookupThatLandsInNoCodeFails)
{
    // One 9-bit code 111111111. After 11111111, a 0 bit leads to no code;
    // a leading 0 bit falls in an uncovered short slot: literal 0, no bits.
    const TestCode lit = CodeWith(1, {{0, 9}});
    {
        BitStreamBuilder b;
        b.Header(2).Block(lit, TestCode::Empty(), 15).Bits(0b111111111, 9).Bits(0b111111110, 9);
        DecodeResult r = Decode(b.Finish(10));
        EXPECT_EQ(r.status, DecodeStatus::Damaged);
        EXPECT_EQ(r.declaredLength, 10u);
    }
    {
        BitStreamBuilder b;
        b.Header(2).Block(lit, TestCode::Empty(), 15).Bits(0, 1);
        DecodeResult r = Decode(b.Finish(10));
        EXPECT_EQ(Content(r), std::vector<uint8_t>(10, 0));
    }
    // The same in the distance code, reached through a match.
    {
        BitStreamBuilder b;
        b.Header(2).Block(CodeWith(257, {{'a', 1}, {256, 1}}), lit, 15);
        b.Symbol(CodeWith(257, {{'a', 1}, {256, 1}}), 'a').Symbol(CodeWith(257, {{'a', 1}, {256, 1}}), 256);
        b.Bits(0b111111110, 9);
        DecodeResult r = Decode(b.Finish(10));
        EXPECT_EQ(r.status, DecodeStatus::Damaged);
        EXPECT_EQ(r.declaredLength, 10u);
    }
}

TEST(Decode, MatchOutsideTheContentEndsDecodingAsSuccess)
{
    const TestCode lit = FullLitLenCode();
    const TestCode dist = FullDistanceCode();
    auto zeroPadded = [](std::string s, size_t n) {
        std::vector<uint8_t> v = Bytes(s);
        v.resize(n, 0);
        return v;
    };
    // Reaching before the first byte.
    {
        BitStreamBuilder b;
        b.Header(2).Block(lit, dist, 15).Literals(lit, Bytes("a"));
        PutMatch(b, lit, dist, 3, 2, 2);
        b.Literals(lit, Bytes("never"));
        EXPECT_EQ(Content(Decode(b.Finish(10))), zeroPadded("a", 10));
    }
    // Running past the declared length.
    {
        BitStreamBuilder b;
        b.Header(2).Block(lit, dist, 15).Literals(lit, Bytes("ab"));
        PutMatch(b, lit, dist, 4, 2, 2);
        EXPECT_EQ(Content(Decode(b.Finish(5))), zeroPadded("ab", 5));
    }
    // After a copy that moved whole words (13 bytes at distance 8, room to
    // spare): nothing it may have written beyond its end is left behind.
    {
        BitStreamBuilder b;
        b.Header(2).Block(lit, dist, 15).Literals(lit, Bytes("abcdefgh"));
        PutMatch(b, lit, dist, 13, 8, 2);
        PutMatch(b, lit, dist, 3, 100, 2);
        EXPECT_EQ(Content(Decode(b.Finish(64))), zeroPadded("abcdefghabcdefghabcde", 64));
    }
}

TEST(Decode, SymbolsBeyondTheAlphabetsFail)
{
    const TestCode lit = FullLitLenCode();
    for (uint32_t symbol : {285u, 286u, 65534u}) {
        BitStreamBuilder b;
        b.Header(2).Block(TestCode::Single(symbol), TestCode::Empty(), 15);
        DecodeResult r = Decode(b.Finish(8));
        EXPECT_EQ(r.status, DecodeStatus::Damaged) << symbol;
        EXPECT_EQ(r.declaredLength, 8u);
    }
    for (uint32_t symbol : {30u, 31u}) {
        BitStreamBuilder b;
        b.Header(2).Block(lit, TestCode::Single(symbol), 15).Literals(lit, Bytes("a")).Symbol(lit, 256);
        EXPECT_EQ(Decode(b.Finish(8)).status, DecodeStatus::Damaged) << symbol;
    }
}

TEST(Decode, MalformedCodeLengthsKeepTheTableBuiltSoFar)
{
    // A run of 8 lengths for an alphabet of 2 is cut at symbol 0, and the
    // distance description that follows is read from the right place.
    {
        BitStreamBuilder b;
        b.Header(2).Bits(2, 16).CodeLengthSymbol(7 * 32 + 1).Description(TestCode::Empty()).Bits(15, 4);
        b.Bits(0b1001, 4);
        EXPECT_EQ(Content(Decode(b.Finish(4))), (std::vector<uint8_t> {0, 1, 1, 0}));
    }
    // Three 1-bit lengths: symbol 2 never gets a code.
    {
        BitStreamBuilder c;
        c.Header(2).Bits(3, 16).CodeLengthSymbol(2 * 32 + 1).Description(TestCode::Empty()).Bits(15, 4).Bits(0b0110, 4);
        EXPECT_EQ(Content(Decode(c.Finish(4))), (std::vector<uint8_t> {1, 0, 0, 1}));
    }
}

TEST(Decode, DamagedStreamsStayInBoundsAndEnd)
{
    // Random streams and valid streams with flipped bits: any outcome is
    // fine as long as decoding ends, stays in bounds (checked under the
    // sanitizers) and a result has the declared size.
    std::mt19937 rng(5);
    const TestCode lit = FullLitLenCode();
    const TestCode dist = FullDistanceCode();
    BitStreamBuilder valid;
    valid.Header(2).Block(lit, dist, 0);
    for (int i = 0; i < 200; ++i) {
        if (i % 5 == 4)
            PutMatch(valid, lit, dist, 3 + i % 40, 1 + i % 20, 2);
        else
            valid.Symbol(lit, uint8_t(rng()));
    }
    const std::vector<uint8_t> base = valid.Finish(3000);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> stored;
        if (round % 2 == 0) {
            stored.resize(8 + rng() % 120);
            for (auto& b : stored)
                b = uint8_t(rng());
            // Keep the declared length modest so each round stays quick.
            uint32_t declared = rng() % 70000;
            size_t last = stored.size() / 4 * 4 - 4;
            for (int k = 0; k < 4; ++k)
                stored[last + k] = uint8_t(declared >> (8 * k));
        } else {
            stored = base;
            for (int flips = 1 + rng() % 4; flips > 0; --flips)
                stored[rng() % (stored.size() - 4)] ^= uint8_t(1u << (rng() % 8));
        }
        DecodeResult r = Decode(stored);
        if (r.ok()) {
            ASSERT_EQ(r.content.size(), r.declaredLength);
        }
    }
}

TEST(Decode, ABlockThatEndsOnZeroBitsLeavesZerosAfterItsLastMatch)
{
    // Zero bits decode as a 3-byte match 13 back: the block copies 'a's
    // until its 4,096 symbols are used up, in the stream's zero bits past
    // the length word. What follows are blocks of zero bits, which write
    // zeros, so every byte after the last match is zero, also where a
    // whole-word copy had put bytes beyond the match.
    const TestCode lit = CodeWith(257, {{'a', 1}, {256, 1}});
    const TestCode dist = CodeWith(8, {{6, 1}, {7, 1}});
    BitStreamBuilder b;
    b.Header(2).Block(lit, dist, 0);
    for (int i = 0; i < 13; ++i)
        b.Symbol(lit, 'a');
    const uint32_t total = 4096 * 3 + 4000;
    const std::vector<uint8_t> stored = b.Finish(total);
    const DecodeResult r = Decode(stored);
    ASSERT_TRUE(r.ok());
    const std::vector<uint8_t> content = Content(r);
    const auto zeros = std::find(content.begin(), content.end(), 0);
    EXPECT_GT(zeros - content.begin(), 4096);
    EXPECT_TRUE(std::all_of(zeros, content.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(content, test::PlainDecode(stored).content);
}

// Random streams for the comparison with the plain decoder: codes complete,
// incomplete or over-subscribed, of 0 to 31 bits, empty alphabets, symbols
// beyond the alphabets, matches reaching before the first byte or past the
// end, blocks that end at their symbol count, and declared lengths below,
// at and beyond what the symbols write.
class RandomStreams {
public:
    explicit RandomStreams(uint32_t seed)
        : rng_(seed)
    {
    }

    std::vector<uint8_t> Next()
    {
        BitStreamBuilder b;
        const unsigned addend = Chance(2) ? 2 : Below(16);
        b.Header(addend);
        uint64_t written = 0;
        const unsigned blocks = 1 + Below(3);
        for (unsigned block = 0; block < blocks; ++block) {
            const TestCode lit = RandomCode(Chance(8) ? Below(3) : 257 + Below(40), 256);
            const TestCode dist = RandomCode(Chance(8) ? Below(3) : 1 + Below(32), 30);
            const unsigned c = Chance(2) ? 0 : Below(3);
            b.Block(lit, dist, c);
            const uint32_t cap = (c + 1) * 4096;
            const uint32_t count = Chance(3) ? cap : Below(cap);
            const std::vector<uint32_t> litSymbols = Coded(lit);
            const std::vector<uint32_t> distSymbols = Coded(dist);
            for (uint32_t i = 0; i < count && !litSymbols.empty(); ++i) {
                // Mostly literals and matches that the symbols before allow.
                uint32_t s = litSymbols[Below(uint32_t(litSymbols.size()))];
                if (s < 256 || Chance(4)) {
                    b.Symbol(lit, s);
                    if (s < 256) {
                        ++written;
                        continue;
                    }
                } else {
                    b.Symbol(lit, s);
                }
                const uint32_t k = s - kFirstLengthSymbol;
                if (k < kLengthSymbolCount) {
                    const uint32_t extra = Below(1u << kLengthExtraBits[k]);
                    b.Bits(extra, kLengthExtraBits[k]);
                    written += kLengthBase[k] + extra - 2 + addend;
                }
                if (distSymbols.empty())
                    continue;
                uint32_t d = distSymbols[Below(uint32_t(distSymbols.size()))];
                if (!Chance(16))
                    for (int tries = 0; tries < 8 && d < kDistanceSymbolCount && kDistanceBase[d] > written; ++tries)
                        d = distSymbols[Below(uint32_t(distSymbols.size()))];
                b.Symbol(dist, d);
                if (d < kDistanceSymbolCount)
                    b.Bits(Below(1u << kDistanceExtraBits[d]), kDistanceExtraBits[d]);
            }
        }
        uint32_t declared = uint32_t(written);
        switch (Below(4)) {
        case 0:
            declared = Below(declared + 1);
            break;
        case 1:
            declared += Below(20000);
            break;
        default:
            break;
        }
        std::vector<uint8_t> stored = b.Finish(declared);
        if (Chance(3)) {
            // Damage: flipped bits, or the stream cut short before its length word.
            if (Chance(2)) {
                for (unsigned flips = 1 + Below(4); flips > 0; --flips)
                    stored[Below(uint32_t(stored.size() - 4))] ^= uint8_t(1u << Below(8));
            } else {
                const size_t cut = 4 * Below(uint32_t(stored.size() / 4));
                stored.erase(stored.begin() + cut, stored.end() - 4);
            }
        }
        return stored;
    }

private:
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : uint32_t(rng_() % n); }
    bool Chance(uint32_t oneIn) { return Below(oneIn) == 0; }

    TestCode RandomCode(uint32_t n, uint32_t firstRare)
    {
        if (n == 0)
            return TestCode::Empty();
        std::vector<uint8_t> lengths(n, 0);
        if (Chance(6)) {
            for (auto& l : lengths)
                l = Chance(2) ? 0 : uint8_t(1 + Below(Chance(4) ? 31 : 12));
            return TestCode(lengths);
        }
        std::vector<uint32_t> freqs(n);
        for (uint32_t s = 0; s < n; ++s)
            freqs[s] = Chance(3) ? 0 : (s >= firstRare ? 1 + Below(4) : 1 + Below(1000));
        return TestCode(BuildCodeLengths(freqs, Chance(4) ? 31 : 4 + Below(12)));
    }

    static std::vector<uint32_t> Coded(const TestCode& code)
    {
        std::vector<uint32_t> symbols;
        for (uint32_t s = 0; s < code.lengths.size(); ++s)
            if (code.lengths[s] > 0)
                symbols.push_back(s);
        if (symbols.empty() && !code.lengths.empty())
            symbols.push_back(uint32_t(code.lengths.size() - 1));
        return symbols;
    }

    std::mt19937 rng_;
};

// Decode() and its portable loop both give what the plain decoder gives.
void ExpectAsPlainDecoder(const std::vector<uint8_t>& stored, const std::string& what)
{
    const test::PlainDecodeResult plain = test::PlainDecode(stored);
    for (const DecodeResult& fast : {Decode(stored), DecodeWithPortableLoop(stored)}) {
        ASSERT_EQ(fast.declaredLength, plain.declaredLength) << what;
        ASSERT_EQ(fast.ok(), plain.content.has_value()) << what;
        if (plain.content) {
            ASSERT_EQ(Content(fast), *plain.content) << what;
        }
    }
}

TEST(Decode, AgreesWithAPlainDecoderOnRandomAndDamagedStreams)
{
    RandomStreams streams(2027);
    int decoded = 0;
    for (int round = 0; round < 400; ++round) {
        const std::vector<uint8_t> stored = streams.Next();
        ASSERT_NO_FATAL_FAILURE(ExpectAsPlainDecoder(stored, "round " + std::to_string(round)));
        const test::PlainDecodeResult plain = test::PlainDecode(stored);
        decoded += plain.content && !plain.content->empty() ? 1 : 0;
    }
    // Most streams decode to something: the comparison is not only of failures.
    EXPECT_GT(decoded, 200);
    // Streams of the encoder, from text and from random bytes, at every block size.
    std::mt19937 rng(7);
    for (unsigned c : {0u, 3u, 15u}) {
        std::vector<uint8_t> content(30000 + rng() % 5000);
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = c == 3 ? uint8_t(rng()) : uint8_t("the quick brown fox "[rng() % 20]);
        StreamEncoderOptions options;
        options.blockSizeCode = c;
        options.minMatchAddend = c % 16;
        const std::vector<uint8_t> stored = EncodeStream(content, options);
        EXPECT_EQ(Content(Decode(stored)), content) << c;
        EXPECT_EQ(Content(DecodeWithPortableLoop(stored)), content) << c;
        EXPECT_EQ(test::PlainDecode(stored).content, content) << c;
    }
}

// The fast loop's edges: it runs while the round's passes (up to three
// literals, or a match copied 32 bytes at a time) fit before the content's
// end, and hands the rest to the careful loop; a longer match checks the
// room itself. Matches of every distance up to 17, short and long, each
// followed by a few literals, first where the fast loop runs and then at
// every few bytes from the content's end.
TEST(Decode, FastLoopEdgesAgreeWithThePlainDecoder)
{
    const TestCode lit = FullLitLenCode();
    const TestCode dist = FullDistanceCode();
    std::mt19937 rng(17);
    BitStreamBuilder b;
    b.Header(2).Block(lit, dist, 15);
    std::vector<uint8_t> expected;
    auto literals = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t v = uint8_t(rng() % 3 == 0 ? rng() : 'a' + rng() % 4);
            b.Symbol(lit, v);
            expected.push_back(v);
        }
    };
    auto match = [&](uint32_t length, uint32_t distance) {
        PutMatch(b, lit, dist, length, distance, 2);
        for (uint32_t i = 0; i < length; ++i)
            expected.push_back(expected[expected.size() - distance]);
    };
    literals(600);
    for (uint32_t distance : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 300u})
        for (uint32_t length : {3u, 16u, 31u, 32u, 33u, 64u, 258u}) {
            match(length, distance);
            literals(rng() % 5);
        }
    const size_t middle = expected.size();
    for (uint32_t distance : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 300u})
        for (uint32_t length : {3u, 16u, 33u, 258u}) {
            match(length, distance);
            literals(1 + rng() % 3);
        }
    // Declared exactly, shorter by every few bytes (a match or literal run
    // cut off near the end), and longer than what the symbols write.
    for (size_t declared = middle; declared <= expected.size() + 5; declared += 1 + rng() % 9)
        ASSERT_NO_FATAL_FAILURE(
            ExpectAsPlainDecoder(b.Finish(uint32_t(declared)), "declared " + std::to_string(declared)));
    ASSERT_NO_FATAL_FAILURE(ExpectAsPlainDecoder(b.Finish(uint32_t(expected.size())), "exact"));
    EXPECT_EQ(Content(Decode(b.Finish(uint32_t(expected.size())))), expected);
}

// An encoder's stream of 40 KB (the fast loop's far-from-the-start case, a
// long code or two, blocks of 4,096 symbols) with its length word set to
// every few bytes, and cut short by whole words: the input's end inside the
// fast loop's passes.
TEST(Decode, StreamsCutOrDeclaredShortAgreeWithThePlainDecoder)
{
    std::mt19937 rng(23);
    std::vector<uint8_t> content(40000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = i > 64 && rng() % 4 != 0 ? content[i - 1 - rng() % 64] : uint8_t(rng() % 40);
    StreamEncoderOptions options;
    options.blockSizeCode = 0;
    const std::vector<uint8_t> stored = EncodeStream(content, options);
    const size_t lengthWord = stored.size() - 4;
    for (uint32_t declared = 1; declared < content.size(); declared += 997) {
        std::vector<uint8_t> shorter = stored;
        for (int k = 0; k < 4; ++k)
            shorter[lengthWord + size_t(k)] = uint8_t(declared >> (8 * k));
        ASSERT_NO_FATAL_FAILURE(ExpectAsPlainDecoder(shorter, "declared " + std::to_string(declared)));
    }
    for (size_t keep = 8; keep < lengthWord; keep += 4 * (1 + keep / 64)) {
        std::vector<uint8_t> cut(stored.begin(), stored.begin() + ptrdiff_t(keep));
        cut.insert(cut.end(), stored.end() - 4, stored.end());
        ASSERT_NO_FATAL_FAILURE(ExpectAsPlainDecoder(cut, "cut to " + std::to_string(keep)));
    }
}

// The format's constants written out here, not taken from the decoder's
// headers: the lengths of the code-length code, and the base and extra bits
// of every length and distance symbol.
// A reader of the stored bytes that keeps only what the decoder may still
// read: at every call the bytes it has taken in are overwritten and only
// those up to kDecodeLookahead beyond them are the stream's, the rest
// garbage. A decoder that reads outside that window decodes garbage.
class WindowedStored : public DecodeObserver {
public:
    WindowedStored(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& expected)
        : real_(stored)
        , expected_(expected)
        , shown_(stored.size(), 0xA5)
    {
        const size_t last = stored.size() / 4 * 4 - 4;
        std::copy_n(stored.begin() + std::ptrdiff_t(last), 4, shown_.begin() + std::ptrdiff_t(last));
        Reveal(0, std::min(stored.size(), kDecodeLookahead));
    }
    std::span<const uint8_t> stored() const { return shown_; }
    void BindContent(std::span<const uint8_t> content) { content_ = content; }

    bool BlockDecoded(size_t finalBytes, size_t storedTaken) override
    {
        EXPECT_GE(finalBytes, final_);
        EXPECT_GE(storedTaken, taken_);
        EXPECT_LE(finalBytes, content_.size());
        // What is final is the content's own start.
        EXPECT_TRUE(std::equal(content_.begin(), content_.begin() + std::ptrdiff_t(finalBytes), expected_.begin()));
        std::fill(shown_.begin() + std::ptrdiff_t(taken_), shown_.begin() + std::ptrdiff_t(storedTaken), 0x5A);
        final_ = finalBytes;
        taken_ = storedTaken;
        Reveal(storedTaken, std::min(real_.size(), storedTaken + kDecodeLookahead));
        ++calls;
        return calls != stopAfter;
    }

    int calls = 0;
    int stopAfter = -1;

private:
    void Reveal(size_t from, size_t to)
    {
        from = std::max(from, revealed_);
        if (to > from)
            std::copy(real_.begin() + std::ptrdiff_t(from), real_.begin() + std::ptrdiff_t(to),
                shown_.begin() + std::ptrdiff_t(from));
        revealed_ = std::max(revealed_, to);
    }

    const std::vector<uint8_t>& real_;
    const std::vector<uint8_t>& expected_;
    std::vector<uint8_t> shown_;
    std::span<const uint8_t> content_;
    size_t revealed_ = 0;
    size_t final_ = 0;
    size_t taken_ = 0;
};

TEST(DecodeInto, ReadsTheStoredBytesOnlyWithinTheWindowItsObserverIsToldOf)
{
    // Noise with runs: literals and matches, in many small blocks, more
    // stored bytes than several lookahead windows.
    std::mt19937 rng(9);
    std::vector<uint8_t> content(size_t(5) << 20);
    for (size_t i = 0; i < content.size();) {
        const size_t run = 1 + rng() % 64;
        const uint8_t value = uint8_t(rng());
        for (size_t k = 0; k < run && i < content.size(); ++k, ++i)
            content[i] = rng() % 4 ? uint8_t(rng()) : value;
    }
    const std::vector<uint8_t> stored = EncodeStream(content, {.blockSizeCode = 0, .level = 1});
    ASSERT_GT(stored.size(), 3 * kDecodeLookahead);

    WindowedStored window(stored, content);
    std::vector<uint8_t> out(content.size(), 0);
    window.BindContent(out);
    ASSERT_TRUE(DecodeInto(window.stored(), out, &window));
    EXPECT_EQ(out, content);
    EXPECT_GT(window.calls, 100);

    // Without an observer it is Decode into the caller's memory.
    std::vector<uint8_t> plain(content.size(), 0);
    ASSERT_TRUE(DecodeInto(stored, plain));
    EXPECT_EQ(plain, content);

    // The observer stops it; a content of another length is refused.
    WindowedStored stopping(stored, content);
    std::vector<uint8_t> partial(content.size(), 0);
    stopping.BindContent(partial);
    stopping.stopAfter = 3;
    EXPECT_FALSE(DecodeInto(stopping.stored(), partial, &stopping));
    EXPECT_EQ(stopping.calls, 3);
    std::vector<uint8_t> shorter(content.size() - 1, 0);
    EXPECT_FALSE(DecodeInto(stored, shorter));
    EXPECT_TRUE(std::all_of(shorter.begin(), shorter.end(), [](uint8_t b) { return b == 0; }));
}

TEST(FormatConstants, CodeLengthCodeLengthsAsPublished)
{
    std::array<uint8_t, 256> expected;
    expected.fill(16);
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> groups = {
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
    for (const auto& [length, values] : groups)
        for (uint8_t v : values)
            expected[v] = length;
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(CodeLengthCodeLengths()[size_t(v)], expected[size_t(v)]) << v;
}

// A stream written bit by bit by hand. Lengths arrive from symbol N - 1 down:
// symbol 1 gets 7 (byte 7, code 1000), symbol 0 gets 8 (byte 8, code 111).
// Canonical codes 0000000 (symbol 1) and 00000010 (symbol 0), complemented:
// symbol 1 is 1111111 and symbol 0 is 11111101.
TEST(FormatConstants, CodeLengthsArriveFromTheLastSymbolDown)
{
    const std::string bits = "0000 0010"                 // unused, M = 2
                             "0000000000000010"          // literal/length N = 2
                             "1000 111"                  // symbol 1: length 7; symbol 0: length 8
                             "0000000000000000"          // distance N = 0
                             "0000"                      // c = 0
                             "1111111 11111101 1111111"; // literals 1, 0, 1
    std::vector<uint8_t> stream;
    uint32_t word = 0;
    int used = 0;
    for (char c : bits) {
        if (c == ' ')
            continue;
        word = word << 1 | uint32_t(c == '1');
        if (++used == 32) {
            for (int i = 0; i < 4; ++i)
                stream.push_back(uint8_t(word >> (8 * i)));
            word = 0;
            used = 0;
        }
    }
    word <<= 32 - used;
    for (int i = 0; i < 4; ++i)
        stream.push_back(uint8_t(word >> (8 * i)));
    for (uint8_t b : {3, 0, 0, 0}) // declared length 3
        stream.push_back(b);
    EXPECT_EQ(Content(Decode(stream)), (std::vector<uint8_t> {1, 0, 1}));
}

TEST(FormatConstants, EveryLengthAndDistanceSymbolAsPublished)
{
    // RFC 1951 length codes 257..285 (our symbols 256..284) and distance
    // codes 0..29: base and extra bits.
    const uint16_t lengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83,
        99, 115, 131, 163, 195, 227, 258};
    const uint8_t lengthExtra[29]
        = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    const uint16_t distanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    const uint8_t distanceExtra[30]
        = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

    // 32768 distinct-ish bytes, then one match per (symbol, extra value):
    // every length symbol with distance 1, every distance symbol with
    // length 3 (M = 2), each with its extra bits all 0 and all 1.
    std::mt19937 rng(9);
    std::vector<uint8_t> expected(32768);
    for (auto& b : expected)
        b = uint8_t(rng());
    const TestCode lit = FullLitLenCode();
    const TestCode dist = FullDistanceCode();
    BitStreamBuilder b;
    b.Header(2).Block(lit, dist, 15).Literals(lit, expected);
    auto copy = [&](uint32_t length, uint32_t distance) {
        for (uint32_t i = 0; i < length; ++i)
            expected.push_back(expected[expected.size() - distance]);
    };
    for (uint32_t k = 0; k < 29; ++k) {
        for (uint32_t extra : {0u, (1u << lengthExtra[k]) - 1}) {
            b.Symbol(lit, 256 + k).Bits(extra, lengthExtra[k]).Symbol(dist, 0);
            copy(lengthBase[k] + extra, 1);
        }
    }
    for (uint32_t d = 0; d < 30; ++d) {
        for (uint32_t extra : {0u, (1u << distanceExtra[d]) - 1}) {
            b.Symbol(lit, 256).Symbol(dist, d).Bits(extra, distanceExtra[d]);
            copy(3, distanceBase[d] + extra);
        }
    }
    EXPECT_EQ(Content(Decode(b.Finish(uint32_t(expected.size())))), expected);
}

} // namespace
} // namespace vm
