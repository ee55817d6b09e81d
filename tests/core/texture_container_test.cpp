// Container decoding: header checks and their messages, the bit reader and
// run-length code, the run sub-streams, the raw data, mirrored borders and
// the DXTL step. Fixtures are built here field by field.

#include "common/ByteReader.h"
#include "common/Diagnostics.h"
#include "texture/DxtImage.h"
#include "texture/TextureBitReader.h"
#include "texture/TextureDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

namespace vm {
namespace {

// Collects everything written through WriteDiagnostic while alive.
class CapturedDiagnostics {
public:
    CapturedDiagnostics()
    {
        previous_ = SetDiagnosticSink([this](std::string_view text) { text_ += text; });
    }
    ~CapturedDiagnostics() { SetDiagnosticSink(std::move(previous_)); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    DiagnosticSink previous_;
};

// Packs a string of '0' and '1' (spaces ignored) into little-endian words,
// each filled from its most significant bit.
std::vector<uint8_t> PackBits(const std::string& bits)
{
    std::vector<uint8_t> out;
    uint32_t word = 0;
    int used = 0;
    for (char c : bits) {
        if (c != '0' && c != '1')
            continue;
        word = (word << 1) | uint32_t(c == '1');
        if (++used == 32) {
            out.resize(out.size() + 4);
            StoreLE32(out.data() + out.size() - 4, word);
            word = 0;
            used = 0;
        }
    }
    if (used > 0) {
        out.resize(out.size() + 4);
        StoreLE32(out.data() + out.size() - 4, word << (32 - used));
    }
    return out;
}

std::string Binary(uint32_t value, int count)
{
    std::string s;
    for (int i = count - 1; i >= 0; --i)
        s += ((value >> i) & 1) ? '1' : '0';
    return s;
}

// Header, bit stream, raw data; streamSize covers all of it.
std::vector<uint8_t> Container(char variant, uint16_t width, uint16_t height, uint32_t flags, const std::string& bits,
    const std::vector<uint8_t>& raw, const char* magic = "ATEX")
{
    std::vector<uint8_t> out(20, 0);
    std::copy(magic, magic + 4, out.begin());
    out[4] = 'D';
    out[5] = 'X';
    out[6] = 'T';
    out[7] = uint8_t(variant);
    StoreLE16(out.data() + 8, width);
    StoreLE16(out.data() + 10, height);
    StoreLE32(out.data() + 16, flags);
    const std::vector<uint8_t> stream = PackBits(bits);
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), raw.begin(), raw.end());
    StoreLE32(out.data() + 12, uint32_t(out.size() - 12));
    return out;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words)
        StoreLE32(out.data() + 4 * i++, w);
    return out;
}

uint32_t PixelAt(const TexturePixels& t, uint32_t x, uint32_t y)
{
    return LoadLE32(t.pixels, (uint64_t(y) * t.width + x) * 4);
}

std::vector<uint8_t> Blocks(const std::vector<uint8_t>& entry, BlockLayout layout)
{
    const TextureHeader h = ReadTextureHeader(entry);
    std::vector<uint8_t> blocks(size_t(h.width) * h.height / 16 * BlockSize(layout), 0);
    EXPECT_TRUE(DecodeBlockStream(entry, layout, h.width, h.height, blocks));
    return blocks;
}

TEST(TextureBitReaderTest, ReadsWordsFromTheTopBitAndZerosPastTheEnd)
{
    // Two words and two stray bytes that do not make a word.
    const std::vector<uint8_t> area = {0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x80, 0xFF, 0xFF};
    TextureBitReader reader(area);
    EXPECT_EQ(reader.Read(4), 0x1u);
    EXPECT_EQ(reader.Read(8), 0x23u);
    EXPECT_EQ(reader.Read(24), 0x456788u); // crosses into the second word
    EXPECT_EQ(reader.Read(27), 0u);
    EXPECT_EQ(reader.BitsConsumed(), 63u);
    EXPECT_EQ(reader.Read(1), 1u);
    EXPECT_EQ(reader.Read(32), 0u); // the stray bytes are not part of the area
    EXPECT_EQ(reader.Read(32), 0u);
    EXPECT_EQ(reader.BitsConsumed(), 128u);
}

TEST(TextureBitReaderTest, RunLengthCode)
{
    std::string bits = "1 01";
    std::vector<uint32_t> expected = {1, 18};
    for (uint32_t n = 0; n < 16; ++n) {
        bits += " 00" + Binary(n, 4);
        expected.push_back(17 - n);
    }
    const std::vector<uint8_t> area = PackBits(bits);
    TextureBitReader reader(area);
    uint64_t used = 0;
    for (uint32_t length : expected) {
        EXPECT_EQ(reader.ReadRunLength(), length);
        used += length == 1 ? 1 : length == 18 ? 2 : 6;
        EXPECT_EQ(reader.BitsConsumed(), used);
    }
    // Zero bits past the end read as the longest six-bit code.
    EXPECT_EQ(reader.ReadRunLength(), 17u);
}

TEST(TextureDecoderTest, FailuresSayWhyAndWriteTheirMessages)
{
    // A 4x4 DXT1 container: header, one raw colour part.
    const std::vector<uint8_t> valid = Container('1', 4, 4, 0, "", Words({0xF800, 0}));
    const auto with = [&](size_t offset, uint8_t byte) {
        std::vector<uint8_t> e = valid;
        e[offset] = byte;
        return e;
    };
    const auto withStreamSize = [&](uint32_t size) {
        std::vector<uint8_t> e = valid;
        StoreLE32(e.data() + 12, size);
        return e;
    };
    const auto prefix = [&](size_t n) { return std::vector<uint8_t>(valid.begin(), valid.begin() + n); };

    struct Case {
        const char* name;
        std::vector<uint8_t> entry;
        std::string messages;
        TextureStatus status;
    };
    const Case cases[] = {
        {"valid", valid, "", TextureStatus::Decoded},
        {"empty entry", {}, "File NOT an ATEX/ATTX file!\n", TextureStatus::NotContainer},
        {"bad magic", with(3, 'Y'), "File NOT an ATEX/ATTX file!\n", TextureStatus::NotContainer},
        {"not DXT", with(5, 'Y'), "File NOT DXT compressed!\n", TextureStatus::NotDxt},
        {"DXTA", with(7, 'A'), "Unsupported compression format! (A)\n", TextureStatus::Unsupported},
        {"lower-case variant", with(7, 'l'), "Unsupported compression format! (l)\n", TextureStatus::Unsupported},
        {"3x3",
            [&] {
                auto e = with(8, 3);
                e[10] = 3;
                return e;
            }(),
            "BlockCount zero\n", TextureStatus::Decoded},
        {"stream size 8", withStreamSize(8), "Error 569h\n", TextureStatus::Decoded},
        // streamSize + 12 must not wrap around in 32 bits.
        {"stream past the end", withStreamSize(0xFFFFFFFF), "Error 56Ah\n", TextureStatus::Decoded},
        {"header only", prefix(20), "Error 567h\nError 56Ah\n", TextureStatus::Decoded},
        // Fields past a 12-byte entry read as 0, so streamSize is 0.
        {"cut header", prefix(12), "Error 567h\nError 569h\n", TextureStatus::Decoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDiagnostics captured;
        const auto result = DecodeTexture(c.entry);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(captured.text(), c.messages);
        if (result.ok()) {
            EXPECT_EQ(result.image.pixels.size(), size_t(result.image.width) * result.image.height * 4);
        }
    }
    // A stop asked for before the pixels are drawn: nothing went wrong, so
    // nothing is written.
    CapturedDiagnostics captured;
    const std::atomic<bool> stop {true};
    EXPECT_EQ(DecodeTexture(valid, &stop).status, TextureStatus::Stopped);
    EXPECT_EQ(captured.text(), "");
}

TEST(TextureDecoderTest, SmallAndOddSizes)
{
    CapturedDiagnostics captured;
    const uint32_t red = ExpandRgb565(0xF800);
    struct Case {
        uint16_t width, height;
        std::string messages;
        uint32_t drawnColumns, drawnRows;
    };
    const Case cases[] = {
        {3, 3, "BlockCount zero\n", 0, 0},
        {2, 64, "", 0, 0}, // eight blocks, but no whole block column
        {6, 8, "", 4, 8},  // three blocks, only blocks 0 and 1 drawn
        {6, 6, "", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Every block red: all endpoint words, then all index words (0).
        const size_t blockCount = size_t(c.width) * c.height / 16;
        std::vector<uint8_t> raw(blockCount * 8, 0);
        for (size_t i = 0; i < blockCount; ++i)
            StoreLE32(raw.data() + 4 * i, 0xF800);
        const size_t before = captured.text().size();
        const auto t = DecodeTexture(Container('1', c.width, c.height, 0, "", raw));
        ASSERT_TRUE(t.ok());
        EXPECT_EQ(captured.text().substr(before), c.messages);
        ASSERT_EQ(t.image.width, c.width);
        ASSERT_EQ(t.image.height, c.height);
        ASSERT_EQ(t.image.pixels.size(), size_t(c.width) * c.height * 4);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(PixelAt(t.image, x, y), x < c.drawnColumns && y < c.drawnRows ? red : 0u) << x << "," << y;
    }
}

TEST(TextureDecoderTest, RawDataFollowTheWordsOfTheBitsConsumed)
{
    // One 4x4 block; the raw colour part (or alpha part then colour part)
    // must be found right after the last word the runs touched.
    const std::string rgb = Binary(0x102030, 24);
    struct Case {
        const char* name;
        char variant;
        uint32_t flags;
        std::string bits;
        uint32_t rawOffset;
    };
    const Case cases[] = {
        {"no flags", '1', 0, "", 20},
        {"unhonoured flag only", '1', InterpolatedAlphaRuns, "", 20},
        {"26 bits", '1', SolidColorRuns, rgb + "1 0", 24},
        {"32 bits", '3', ExplicitAlphaRuns | SolidColorRuns, "0101 1 0" + rgb + "1 0", 24},
        {"33 bits", '1', TransparentRuns | SolidColorRuns, "000000 0" + rgb + "1 0", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockLayout layout = *LayoutForVariant(c.variant);
        const bool hasAlpha = layout != BlockLayout::ColorOnly;
        std::vector<uint8_t> raw
            = hasAlpha ? Words({0x76543210, 0xFEDCBA98, 0x1234F800, 0xE4E4E4E4}) : Words({0x1234F800, 0xE4E4E4E4});
        std::vector<uint8_t> entry = Container(c.variant, 4, 4, c.flags, c.bits, raw);
        ASSERT_EQ(entry.size(), c.rawOffset + raw.size());
        // Trailing garbage must not be mistaken for the raw data.
        entry.insert(entry.end(), {0xAA, 0xBB, 0xCC, 0xDD});
        EXPECT_EQ(Blocks(entry, layout), raw);
    }
}

TEST(TextureDecoderTest, TransparentRunsOfEighteenFillEveryBlock)
{
    // 24x24 DXT1: 36 blocks, two runs "01" with selector 1; the bytes after
    // the stream would be raw data if any block were left.
    std::vector<uint8_t> entry = Container('1', 24, 24, TransparentRuns, "01 1 01 1", Words({0xF800F800, 0}));
    const auto t = DecodeTexture(entry);
    ASSERT_TRUE(t.ok());
    for (size_t i = 0; i < t.image.pixels.size(); ++i)
        ASSERT_EQ(t.image.pixels[i], 0) << i;
}

TEST(TextureDecoderTest, RunsSkipBlocksAnEarlierSubStreamFilled)
{
    // Four DXT1 blocks: transparent runs write blocks 0 and 2; the solid
    // colour runs then count only blocks 1 and 3, so one run of 18 covers
    // both and no raw data are needed.
    const std::string bits = "1 1  1 0  1 1  1 0" + Binary(0xFF0000, 24) + "01 1";
    const std::vector<uint8_t> blocks
        = Blocks(Container('1', 16, 4, TransparentRuns | SolidColorRuns, bits, {}), BlockLayout::ColorOnly);
    const ColorPart red = SynthesizeSolidColorBlock(255, 0, 0, true);
    const std::vector<uint8_t> transparent = Words({0xFFFFFFFE, 0xFFFFFFFF});
    const std::vector<uint8_t> solid = Words({red.endpoints, red.indices});
    std::vector<uint8_t> expected;
    for (const auto* block : {&transparent, &solid, &transparent, &solid})
        expected.insert(expected.end(), block->begin(), block->end());
    EXPECT_EQ(blocks, expected);

    // Leaving block 1 to the raw data: its endpoints word, then its indices.
    const std::string leaveOne = "1 1  1 0  1 1  1 0" + Binary(0xFF0000, 24) + "1 0  1 1";
    const std::vector<uint8_t> mixed
        = Blocks(Container('1', 16, 4, TransparentRuns | SolidColorRuns, leaveOne, Words({0x001F07E0, 0x12345678})),
            BlockLayout::ColorOnly);
    EXPECT_EQ(LoadLE32(mixed, 8), 0x001F07E0u);
    EXPECT_EQ(LoadLE32(mixed, 12), 0x12345678u);
    EXPECT_EQ(LoadLE64(mixed, 24), LoadLE64(solid, 0));
}

TEST(TextureDecoderTest, AlphaRunsWriteZeroOrTheirValue)
{
    // Three blocks: selectors 11 (k), 10 (zero), 0 (raw).
    const std::vector<uint8_t> rawAlpha = Words({0x11111111, 0x22222222});
    const std::vector<uint8_t> rawColor = Words({0xF800, 0xF800, 0xF800, 0, 0, 0});
    std::vector<uint8_t> raw = rawAlpha;
    raw.insert(raw.end(), rawColor.begin(), rawColor.end());

    const std::vector<uint8_t> explicitBlocks
        = Blocks(Container('3', 12, 4, ExplicitAlphaRuns, "1001 1 11 1 10 1 0", raw), BlockLayout::ExplicitAlpha);
    EXPECT_EQ(LoadLE64(explicitBlocks, 0), 0x9999999999999999ull);
    EXPECT_EQ(LoadLE64(explicitBlocks, 16), 0ull);
    EXPECT_EQ(LoadLE64(explicitBlocks, 32), 0x2222222211111111ull);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LoadLE32(explicitBlocks, 16 * i + 8), 0xF800u);

    const std::vector<uint8_t> interpolatedBlocks = Blocks(
        Container('5', 12, 4, InterpolatedAlphaRuns, "10000000 1 11 1 10 1 0", raw), BlockLayout::InterpolatedAlpha);
    EXPECT_EQ(LoadLE64(interpolatedBlocks, 0), 0x8080ull);
    EXPECT_EQ(LoadLE64(interpolatedBlocks, 16), 0ull);
    EXPECT_EQ(LoadLE64(interpolatedBlocks, 32), 0x2222222211111111ull);
}

TEST(TextureDecoderTest, AlphaRunsOverTheOnlyBlockStillReadItsColour)
{
    const auto t = DecodeTexture(Container('3', 4, 4, ExplicitAlphaRuns, "1001 1 11", Words({0x001F, 0})));
    ASSERT_TRUE(t.ok());
    for (uint32_t p = 0; p < 16; ++p)
        EXPECT_EQ(PixelAt(t.image, p % 4, p / 4), 0x900000F8u);
}

TEST(TextureDecoderTest, SubStreamsOfOtherLayoutsAreIgnored)
{
    // Every run flag except solid colour on DXT5: only the interpolated
    // alpha sub-stream is read.
    const uint32_t flags = TransparentRuns | ExplicitAlphaRuns | InterpolatedAlphaRuns | MirroredBorders;
    const std::vector<uint8_t> blocks
        = Blocks(Container('5', 4, 4, flags, "01000000 1 11", Words({0x001F, 0})), BlockLayout::InterpolatedAlpha);
    EXPECT_EQ(blocks, (std::vector<uint8_t> {0x40, 0x40, 0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0}));
}

// Random raw data for the inner blocks of a mirrored 256x256 DXT3 texture.
TEST(TextureDecoderTest, MirroredBordersAreRebuiltFromTheirNeighbours)
{
    uint32_t borders = 0;
    for (uint32_t i = 0; i < 4096; ++i)
        borders += IsMirroredBorderBlock(i);
    ASSERT_EQ(borders, 960u);

    std::mt19937 random(11);
    std::vector<uint8_t> raw(3136 * 16);
    for (uint8_t& b : raw)
        b = uint8_t(random());
    const std::vector<uint8_t> entry = Container('3', 256, 256, MirroredBorders, "", raw);
    const std::vector<uint8_t> blocks = Blocks(entry, BlockLayout::ExplicitAlpha);

    // Inner blocks take the raw data in order: all alpha parts, then all
    // endpoint words, then all index words.
    uint32_t inner = 0;
    for (uint32_t i = 0; i < 4096; ++i) {
        if (IsMirroredBorderBlock(i))
            continue;
        ASSERT_EQ(LoadLE64(blocks, 16 * i), LoadLE64(raw, 8 * inner));
        ASSERT_EQ(LoadLE32(blocks, 16 * i + 8), LoadLE32(raw, 3136 * 8 + 4 * inner));
        ASSERT_EQ(LoadLE32(blocks, 16 * i + 12), LoadLE32(raw, 3136 * 12 + 4 * inner));
        ++inner;
    }

    // In pixels: within each 128x128 quarter, columns and rows 0..7 repeat
    // 15..8 and 120..127 repeat 119..112.
    const auto t = DecodeTexture(entry);
    ASSERT_TRUE(t.ok());
    const auto mirror = [](uint32_t v) {
        const uint32_t quarter = v & ~127u;
        const uint32_t local = v & 127u;
        return quarter + (local < 8 ? 15 - local : local >= 120 ? 239 - local : local);
    };
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            ASSERT_EQ(PixelAt(t.image, x, y), PixelAt(t.image, mirror(x), mirror(y))) << x << "," << y;
}

TEST(TextureDecoderTest, MirroredBordersFlagIsIgnoredElsewhere)
{
    std::mt19937 random(5);
    struct Case {
        char variant;
        uint16_t size;
    };
    for (Case c : {Case {'5', 256}, Case {'3', 512}, Case {'3', 128}}) {
        const uint32_t count = uint32_t(c.size) * c.size / 16;
        std::vector<uint8_t> raw(size_t(count) * 16);
        for (uint8_t& b : raw)
            b = uint8_t(random());
        const BlockLayout layout = *LayoutForVariant(c.variant);
        const std::vector<uint8_t> blocks
            = Blocks(Container(c.variant, c.size, c.size, MirroredBorders, "", raw), layout);
        // Raw order: alpha parts, endpoint words, index words.
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(LoadLE64(blocks, 16 * i), LoadLE64(raw, 8 * i));
            ASSERT_EQ(LoadLE32(blocks, 16 * i + 8), LoadLE32(raw, count * 8 + 4 * i));
            ASSERT_EQ(LoadLE32(blocks, 16 * i + 12), LoadLE32(raw, count * 12 + 4 * i));
        }
    }
}

TEST(TextureDecoderTest, DxtlIsPremultiplied)
{
    std::vector<uint8_t> pixels = {10, 20, 248, 128, 255, 255, 255, 0, 200, 100, 50, 255};
    PremultiplyAlpha(pixels);
    EXPECT_EQ(pixels, (std::vector<uint8_t> {5, 10, 124, 128, 0, 0, 0, 0, 200, 100, 50, 255}));

    // A DXTL block of red 248 with alpha 128; the same bytes as DXT5 stay straight.
    const std::vector<uint8_t> raw = Words({0x8080, 0, 0xF800, 0});
    const auto l = DecodeTexture(Container('L', 4, 4, 0, "", raw));
    const auto five = DecodeTexture(Container('5', 4, 4, 0, "", raw));
    ASSERT_TRUE(l.ok() && five.ok());
    EXPECT_EQ(PixelAt(l.image, 3, 3), 0x807C0000u);
    EXPECT_EQ(PixelAt(five.image, 3, 3), 0x80F80000u);
}

TEST(TextureDecoderTest, AttxDecodesLikeAtex)
{
    std::mt19937 random(3);
    std::vector<uint8_t> raw(16 * 16);
    for (uint8_t& b : raw)
        b = uint8_t(random());
    for (char variant : {'1', '2', '3', '4', '5', 'N', 'L'}) {
        const auto atex = DecodeTexture(Container(variant, 16, 16, 0, "", raw, "ATEX"));
        const auto attx = DecodeTexture(Container(variant, 16, 16, 0, "", raw, "ATTX"));
        ASSERT_TRUE(atex.ok() && attx.ok());
        EXPECT_EQ(std::vector<uint8_t>(atex.image.pixels.data(), atex.image.pixels.data() + atex.image.pixels.size()),
            std::vector<uint8_t>(attx.image.pixels.data(), attx.image.pixels.data() + attx.image.pixels.size()))
            << variant;
    }
}

TEST(TextureDecoderTest, HugeHeadersAreRefusedCleanly)
{
    CapturedDiagnostics captured;
    for (uint16_t side : {uint16_t(65535), uint16_t(16385)}) {
        EXPECT_EQ(DecodeTexture(Container('5', side, side, 0, "", {})).status, TextureStatus::TooLarge);
        EXPECT_EQ(DecodeTexture(Container('1', side, 65535, SolidColorRuns, "", {})).status, TextureStatus::TooLarge);
    }
    EXPECT_NE(captured.text().find("Texture too large to decode!\n"), std::string::npos);
}

// Raw data alone, complete or cut short, decode to the pixels of the block
// array the stream expands to.
TEST(TextureDecoderTest, RawDataAloneDecodeLikeTheExpandedBlocks)
{
    CapturedDiagnostics captured;
    std::mt19937 rng(11);
    const std::pair<uint16_t, uint16_t> sizes[] = {{8, 8}, {12, 8}, {6, 10}, {16, 4}};
    for (const char variant : {'1', '3', '5', 'L'}) {
        const BlockLayout layout = *LayoutForVariant(variant);
        for (const auto& [width, height] : sizes) {
            std::vector<uint8_t> raw(size_t(width) * height / 16 * BlockSize(layout));
            for (uint8_t& b : raw)
                b = uint8_t(rng());
            const std::vector<uint8_t> full = Container(variant, width, height, 0, "", raw);
            for (const size_t cut : {size_t(0), size_t(4), size_t(9)}) {
                SCOPED_TRACE(std::string(1, variant) + " " + std::to_string(width) + "x" + std::to_string(height)
                    + " cut " + std::to_string(cut));
                const std::vector<uint8_t> entry(full.begin(), full.end() - long(cut));
                const auto t = DecodeTexture(entry);
                ASSERT_TRUE(t.ok());
                auto expected = DecodeBlockImage(layout, Blocks(entry, layout), width, height);
                ASSERT_TRUE(expected);
                if (variant == 'L')
                    PremultiplyAlpha(expected->span());
                ASSERT_EQ(t.image.pixels.size(), expected->size());
                EXPECT_TRUE(std::equal(expected->data(), expected->data() + expected->size(), t.image.pixels.data()));
            }
        }
    }
}

// Every prefix of a container with all its sub-streams decodes without
// reading past the entry (the sanitizer build checks the reads); missing raw
// data read as zero.
TEST(TextureDecoderTest, TruncatedEntriesDecodeWithZeroesForMissingData)
{
    CapturedDiagnostics captured;
    const std::string bits = "01000000 1 11 01 10" + Binary(0x336699, 24) + "1 1 01 0";
    std::vector<uint8_t> raw(64 * 16);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 7);
    const std::vector<uint8_t> full = Container('5', 32, 32, InterpolatedAlphaRuns | SolidColorRuns, bits, raw);
    for (size_t length = 0; length <= full.size(); ++length) {
        const std::vector<uint8_t> prefix(full.begin(), full.begin() + length);
        const auto t = DecodeTexture(prefix);
        if (length < 8) {
            EXPECT_FALSE(t.ok());
            continue;
        }
        ASSERT_TRUE(t.ok());
        EXPECT_EQ(t.image.pixels.size(), size_t(t.image.width) * t.image.height * 4);
        // Pixel for pixel what the same bytes decode to with the missing
        // ones present as zeros.
        std::vector<uint8_t> zeroFilled = prefix;
        zeroFilled.resize(full.size(), 0);
        const auto filled = DecodeTexture(zeroFilled);
        ASSERT_TRUE(filled.ok()) << length;
        ASSERT_EQ(t.image.width, filled.image.width);
        ASSERT_EQ(t.image.height, filled.image.height);
        for (uint32_t y = 0; y < t.image.height; ++y)
            for (uint32_t x = 0; x < t.image.width; ++x)
                ASSERT_EQ(PixelAt(t.image, x, y), PixelAt(filled.image, x, y)) << length << " at " << x << "," << y;
    }
}

// A solid colour run in a container of 16-byte blocks writes the colour part
// of each block it covers (always a four-colour block there), and the alpha
// parts still come from the raw data.
TEST(TextureDecoderTest, SolidRunInSixteenByteBlocks)
{
    for (char variant : {'3', '5'}) {
        SCOPED_TRACE(variant);
        const BlockLayout layout = *LayoutForVariant(variant);
        // Two blocks, one run of 18 over both, grey 128.
        const std::string bits = Binary(0x808080, 24) + "01 1";
        const std::vector<uint8_t> raw = Words({0x11111111, 0x22222222, 0x33333333, 0x44444444});
        const std::vector<uint8_t> blocks = Blocks(Container(variant, 8, 4, SolidColorRuns, bits, raw), layout);
        ASSERT_EQ(blocks.size(), 32u);
        const std::vector<uint8_t> expected
            = Words({0x11111111, 0x22222222, 0x7BEF8410, 0xFFFFFFFF, 0x33333333, 0x44444444, 0x7BEF8410, 0xFFFFFFFF});
        EXPECT_EQ(blocks, expected);
    }
}

} // namespace
} // namespace vm
