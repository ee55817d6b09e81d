// EncodeStream output decoded by Decode gives back the content, for every
// minMatchAddend, block size, effort and code-length limit.

#include "archive/Decode.h"
#include "writer/CodeLengths.h"
#include "writer/StreamEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace vm {
namespace {

// Encodes made-up contents with EncodeStream, decodes the result and demands the same bytes back.
// Samples gives the named inputs, rebuilt from fixed seeds, and ExpectRoundTrip carries one of
// them through encoder and decoder under the options a test has chosen. The remaining tests look
// at what a round trip cannot show: that matches really shrink the output, that a hand-made parse
// survives as given, and that BuildCodeLengths yields a usable prefix code.
struct Sample {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

std::vector<uint8_t> Text(size_t n, uint32_t seed)
{
    static const char* const words[] = {"the", "of", "Rhunevale", "keep", "river", "stone", "old", "guard", "lantern",
        "north", "road", "merchant", "iron", "crown", "shadow", "vale", "and", "to", "a", "in"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += words[rng() % 20];
        s += (rng() % 11 == 0) ? ".\n" : " ";
        if (rng() % 50 == 0)
            s += std::to_string(rng());
    }
    s.resize(n);
    return {s.begin(), s.end()};
}

// Byte i appears Fibonacci(i) times, shuffled: a Huffman code of depth ~20.
std::vector<uint8_t> FibonacciLiterals(uint32_t seed)
{
    std::vector<uint8_t> v;
    uint32_t a = 1, b = 1;
    // Counts run 1, 1, 2, 3 up to 17,711, in all 46,367 bytes. Such counts make Huffman merging
    // add one symbol at a time to a growing tree, which gives a code deeper than limits such as 9
    // or 12 permit.
    for (int symbol = 0; symbol < 22; ++symbol) {
        v.insert(v.end(), a, uint8_t(symbol * 11));
        uint32_t next = a + b;
        a = b;
        b = next;
    }
    // Shuffling breaks up the runs, which would otherwise be coded as matches and leave few
    // literals to count.
    std::shuffle(v.begin(), v.end(), std::mt19937(seed));
    return v;
}

std::vector<Sample> Samples()
{
    std::vector<Sample> s;
    s.push_back({"empty", {}});
    s.push_back({"one byte", {0x5A}});
    s.push_back({"two bytes", {0, 0}});
    s.push_back({"zeros", std::vector<uint8_t>(100000, 0)});
    {
        // Runs are 1 to 300 bytes long, so some are longer than the 258 bytes one match can cover
        // and have to be split.
        std::vector<uint8_t> runs;
        std::mt19937 rng(1);
        while (runs.size() < 50000)
            runs.insert(runs.end(), 1 + rng() % 300, uint8_t(rng() % 4));
        s.push_back({"runs", runs});
    }
    s.push_back({"text", Text(200000, 2)});
    s.push_back({"random", RandomBytes(70000, 3)});
    {
        // One 1000-byte block repeated: matches of the longest length.
        std::vector<uint8_t> block = RandomBytes(1000, 4), v;
        for (int i = 0; i < 100; ++i)
            v.insert(v.end(), block.begin(), block.end());
        s.push_back({"repeated block", v});
    }
    {
        // Repeats at the window's edge (30000) and beyond it (40000).
        std::vector<uint8_t> v = RandomBytes(30000, 5);
        v.insert(v.end(), v.begin(), v.begin() + 30000);
        // The copies of w are 40,000 bytes apart, more than the 32,768 a match can reach back, so
        // the second cannot be coded from the first.
        std::vector<uint8_t> w = RandomBytes(40000, 6);
        v.insert(v.end(), w.begin(), w.end());
        v.insert(v.end(), w.begin(), w.end());
        s.push_back({"far repeats", v});
    }
    {
        // Short periods 2..7 with literals between: overlapping copies.
        std::vector<uint8_t> v;
        std::mt19937 rng(7);
        while (v.size() < 30000) {
            // A unit of 2 to 7 bytes repeated up to 60 times lets a match be longer than its
            // distance, so the decoder has to read bytes that the same copy has just written.
            size_t period = 2 + rng() % 6, count = 1 + rng() % 60;
            std::vector<uint8_t> unit = RandomBytes(period, rng());
            for (size_t i = 0; i < count; ++i)
                v.insert(v.end(), unit.begin(), unit.end());
        }
        s.push_back({"short periods", v});
    }
    s.push_back({"fibonacci literals", FibonacciLiterals(8)});
    return s;
}

// An ASSERT here leaves only this helper, so the caller's loop goes on to the next combination;
// the caller's SCOPED_TRACE tells which one failed.
void ExpectRoundTrip(const std::vector<uint8_t>& content, const StreamEncoderOptions& options)
{
    std::vector<uint8_t> stored = EncodeStream(content, options);
    ASSERT_GE(stored.size(), 8u);
    ASSERT_EQ(stored.size() % 4, 0u);
    DecodeResult r = Decode(stored);
    ASSERT_EQ(r.declaredLength, content.size());
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.content.size(), content.size());
    ASSERT_TRUE(std::equal(content.begin(), content.end(), r.content.data())) << "content differs";
}

TEST(StreamRoundTrip, EveryAddendAndBlockSize)
{
    for (const Sample& sample : Samples())
        for (unsigned m : {0u, 1u, 2u, 3u, 7u, 15u})
            for (unsigned c : {0u, 1u, 15u}) {
                SCOPED_TRACE(sample.name + " M=" + std::to_string(m) + " c=" + std::to_string(c));
                StreamEncoderOptions options;
                options.minMatchAddend = m;
                options.blockSizeCode = c;
                options.level = 4;
                ExpectRoundTrip(sample.bytes, options);
            }
}

TEST(StreamRoundTrip, EffortLevelsLiteralsOnlyAndCodeLengthLimits)
{
    for (const Sample& sample : Samples()) {
        for (unsigned level : {1u, 3u, 6u, 9u}) {
            SCOPED_TRACE(sample.name + " level " + std::to_string(level));
            StreamEncoderOptions options;
            options.level = level;
            ExpectRoundTrip(sample.bytes, options);
        }
        // A limit of 1 has room for two codes only. The CodeLengths test below lets lengths exceed
        // the limit by what the number of symbols needs, so such a limit must still give a
        // decodable stream.
        for (unsigned limit : {1u, 9u, 11u, 12u, 31u})
            for (bool literalsOnly : {false, true}) {
                SCOPED_TRACE(sample.name + " limit " + std::to_string(limit) + (literalsOnly ? " literals" : ""));
                StreamEncoderOptions options;
                options.maxCodeLength = limit;
                options.literalsOnly = literalsOnly;
                ExpectRoundTrip(sample.bytes, options);
            }
    }
}

TEST(StreamRoundTrip, SizesAroundBlockCaps)
{
    // Literal-only content fills blocks symbol for symbol, so these sizes
    // end exactly at, just before and just after a block boundary.
    for (unsigned c : {0u, 1u, 2u})
        for (size_t blocks : {1u, 2u})
            for (int delta : {-1, 0, 1}) {
                // A delta of -1 becomes the largest size_t, and the wrapping sum takes one off: c
                // = 1, two blocks and -1 give 2 * 2 * 4096 - 1 = 16,383.
                size_t size = blocks * (c + 1) * 4096 + delta;
                SCOPED_TRACE("c=" + std::to_string(c) + " size " + std::to_string(size));
                StreamEncoderOptions options;
                options.blockSizeCode = c;
                options.literalsOnly = true;
                ExpectRoundTrip(RandomBytes(size, uint32_t(size)), options);
                options.literalsOnly = false;
                ExpectRoundTrip(Text(size, uint32_t(size)), options);
            }
}

TEST(StreamRoundTrip, MatchesShrinkRedundantContent)
{
    // Guards against an encoder that silently falls back to literals.
    auto storedSize = [](const std::vector<uint8_t>& content, bool literalsOnly) {
        StreamEncoderOptions options;
        options.literalsOnly = literalsOnly;
        return EncodeStream(content, options).size();
    };
    const auto zeros = std::vector<uint8_t>(100000, 0);
    const auto text = Text(200000, 2);
    const auto random = RandomBytes(70000, 3);
    EXPECT_LT(storedSize(zeros, false), 1000u);
    EXPECT_LT(storedSize(text, false), text.size() * 35 / 100);
    EXPECT_LT(storedSize(text, false), storedSize(text, true) * 6 / 10);
    // Random bytes cannot shrink; the bound lets the stream's own overhead add 2%, here 1,400
    // bytes to 70,000.
    EXPECT_LT(storedSize(random, false), random.size() + random.size() / 50);
}

TEST(StreamRoundTrip, AGivenParseIsCodedAsItStands)
{
    // A parse with the extremes the format allows (3 and 258 bytes, 1 and
    // 32,768 back) over blocks of 4,096 symbols; the content is what the
    // parse itself gives.
    std::vector<Lz77Token> tokens;
    std::vector<uint8_t> content;
    std::mt19937 rng(12);
    // Appends the token and the bytes it stands for. The source index is taken from the size at
    // each step, so it moves along with the output and a distance of 1 repeats the last byte. The
    // distance must be from 1 to the present size.
    auto match = [&](uint32_t length, uint32_t distance) {
        tokens.push_back({length, distance});
        for (uint32_t i = 0; i < length; ++i)
            content.push_back(content[content.size() - distance]);
    };
    // 33,000 literals come first so that even a distance of 32,768 points inside the content.
    for (int i = 0; i < 33000; ++i) {
        tokens.push_back({0, uint32_t(rng() % 7 == 0 ? rng() % 256 : 'a' + rng() % 5)});
        content.push_back(uint8_t(tokens.back().value));
    }
    match(258, 32768);
    match(3, 1);
    for (int i = 0; i < 6000; ++i)
        match(3 + rng() % 256, 1 + rng() % 32768);
    StreamEncoderOptions options;
    options.blockSizeCode = 0;
    const std::vector<uint8_t> stored = EncodeParse(tokens, content.size(), options);
    const DecodeResult r = Decode(stored);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), r.content.data(), r.content.data() + r.content.size()));
    // Matches the format cannot carry are refused.
    for (Lz77Token bad :
        {Lz77Token {2, 1}, Lz77Token {259, 1}, Lz77Token {3, 0}, Lz77Token {3, 32769}, Lz77Token {0, 256}})
        EXPECT_TRUE(EncodeParse(std::vector<Lz77Token> {{0, 'x'}, {0, 'y'}, bad}, 5).empty());
}

TEST(CodeLengths, LimitedPrefixCodesFavourFrequentSymbols)
{
    std::mt19937 rng(9);
    for (int round = 0; round < 300; ++round) {
        size_t n = 1 + rng() % 300;
        std::vector<uint32_t> freqs(n);
        // About a third of the symbols are unused; the random shift spreads the other counts over
        // many powers of two, which asks for long codes.
        for (auto& f : freqs)
            f = (rng() % 3 == 0) ? 0 : 1 + (rng() >> (rng() % 32));
        unsigned limit = 1 + rng() % 31;
        std::vector<uint8_t> lengths = BuildCodeLengths(freqs, limit);
        size_t used = std::count_if(freqs.begin(), freqs.end(), [](uint32_t f) { return f > 0; });
        // The smallest length with room for all used symbols: 200 of them need 8 bits, as 2^7 =
        // 128 is too few. It takes the place of a limit that is too small.
        unsigned needed = 0;
        while ((size_t(1) << needed) < used)
            ++needed;
        // Lengths belong to some prefix code exactly when the sum of 2^-length is at most 1. The
        // terms are powers of two no smaller than 2^-31, so a double adds them without rounding.
        double kraft = 0;
        for (size_t s = 0; s < n; ++s) {
            ASSERT_EQ(lengths[s] > 0, freqs[s] > 0) << s;
            ASSERT_LE(lengths[s], std::max(limit, needed));
            if (lengths[s] > 0)
                kraft += std::ldexp(1.0, -lengths[s]);
            for (size_t t = 0; t < n; ++t) {
                if (freqs[s] > freqs[t] && freqs[t] > 0) {
                    ASSERT_LE(lengths[s], lengths[t]) << s << " " << t;
                }
            }
        }
        ASSERT_LE(kraft, 1.0);
    }
}

} // namespace
} // namespace vm
