// Single-block DXT rules: palettes, alpha parts, solid-colour synthesis,
// mirroring, and the placement of blocks in an image.

#include "common/ByteReader.h"
#include "texture/DxtBlock.h"
#include "texture/DxtImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace vm {
namespace {

// Checks the DXT decoder from its smallest step upwards. Endpoint colours, palettes and alpha
// parts are held against fixed values. The portable image loop is then compared with those
// single-block functions on random blocks, and the fastest loop with the portable one, so each
// comparison relies on the one below it. Pixels are 32-bit values with alpha in the top byte, then
// red, green and blue; images store them little-endian, which puts blue first in memory.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Packs the endpoints as a block stores them: color0 in the low half and color1 in the high half,
// so a little-endian load of the first four colour bytes gives the same word.
ColorPart Part(uint16_t color0, uint16_t color1, uint32_t indices)
{
    return {uint32_t(color0) | (uint32_t(color1) << 16), indices};
}

// Levels are only shifted up, 5-bit ones by 3 and 6-bit ones by 2, so white comes out as 248, 252,
// 248 and not 255. 0x0821 is level 1 in each channel and gives 8, 4, 8.
TEST(DxtBlockTest, EndpointsExpandWithoutBitReplication)
{
    struct Case {
        uint16_t color;
        uint32_t pixel;
    };
    const Case cases[] = {
        {0xFFFF, Argb(255, 248, 252, 248)},
        {0xF800, Argb(255, 248, 0, 0)},
        {0x07E0, Argb(255, 0, 252, 0)},
        {0x001F, Argb(255, 0, 0, 248)},
        {0x0821, Argb(255, 8, 4, 8)},
        {0x0000, Argb(255, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandRgb565(c.color), c.pixel) << std::hex << c.color;
        // Index 0 of any block shows color0 exactly.
        EXPECT_EQ(DecodeColorBlock(Part(c.color, 0, 0), true)[0], c.pixel);
    }
}

// Red 248 and blue 248 as the two endpoints; thirds drop their fraction.
TEST(DxtBlockTest, PalettesFollowEndpointOrderAndBlockKind)
{
    // The thirds weigh the endpoints 2:1 and 1:2: 248 * 2 / 3 = 165.3 becomes 165 and 248 / 3 =
    // 82.7 becomes 82. With three colours, index 2 is the midpoint, 124, and index 3 is 0, which
    // is transparent.
    struct Case {
        const char* name;
        uint16_t color0, color1;
        bool fourColorOnly;
        std::array<uint32_t, 4> palette;
    };
    const Case cases[] = {
        {"8-byte, color0 > color1: four colours", 0xF800, 0x001F, false,
            {Argb(255, 248, 0, 0), Argb(255, 0, 0, 248), Argb(255, 165, 0, 82), Argb(255, 82, 0, 165)}},
        {"8-byte, color0 < color1: midpoint and transparent black", 0x001F, 0xF800, false,
            {Argb(255, 0, 0, 248), Argb(255, 248, 0, 0), Argb(255, 124, 0, 124), 0}},
        {"8-byte, color0 == color1: three colours", 0x07E0, 0x07E0, false,
            {Argb(255, 0, 252, 0), Argb(255, 0, 252, 0), Argb(255, 0, 252, 0), 0}},
        {"16-byte, color0 < color1: still four colours", 0x001F, 0xF800, true,
            {Argb(255, 0, 0, 248), Argb(255, 248, 0, 0), Argb(255, 82, 0, 165), Argb(255, 165, 0, 82)}},
        // Red 16 and 0: 32/3 = 10.67 and 16/3 = 5.33 become 10 and 5.
        {"fractions dropped", 0x1000, 0x0000, true,
            {Argb(255, 16, 0, 0), Argb(255, 0, 0, 0), Argb(255, 10, 0, 0), Argb(255, 5, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorPalette(c.color0, c.color1, c.fourColorOnly), c.palette);
        // Every 2-bit index at every pixel position selects its entry; the
        // other pixels keep index 0.
        for (int p = 0; p < 16; ++p) {
            // Pixel p has its index in bits 2p and 2p + 1, so the shift changes that pixel alone.
            for (uint32_t index = 0; index < 4; ++index) {
                const BlockPixels pixels
                    = DecodeColorBlock(Part(c.color0, c.color1, index << (2 * p)), c.fourColorOnly);
                for (int q = 0; q < 16; ++q)
                    ASSERT_EQ(pixels[q], c.palette[q == p ? index : 0]) << "pixel " << p << " index " << index;
            }
        }
    }
}

TEST(DxtBlockTest, TransparentPayloadDecodesToTransparentBlack)
{
    // color0 is below color1 and the block is of the 8-byte kind, so index 3, set here for all
    // pixels, means transparent black. With true as the last argument it would be an opaque
    // colour.
    const BlockPixels pixels = DecodeColorBlock(Part(0xFFFE, 0xFFFF, 0xFFFFFFFF), false);
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0u);
}

// A nibble goes into the high half of the byte: 15 gives 240, so explicit alpha never reaches 255.
TEST(DxtBlockTest, ExplicitAlphaIsValueTimesSixteen)
{
    for (int p = 0; p < 16; ++p) {
        for (uint64_t v = 0; v < 16; ++v) {
            const BlockAlphas alphas = DecodeExplicitAlpha(v << (4 * p));
            for (int q = 0; q < 16; ++q)
                ASSERT_EQ(alphas[q], q == p ? v << 4 : 0) << "pixel " << p << " value " << v;
        }
    }
    EXPECT_EQ(DecodeExplicitAlpha(~0ull)[15], 240);
}

TEST(DxtBlockTest, InterpolatedAlphaPalettes)
{
    struct Case {
        uint8_t a0, a1;
        std::array<uint8_t, 8> values;
    };
    // With a0 > a1 six values lie between them in sevenths: (6 * 200 + 100) / 7 = 185.7 becomes
    // 185. Otherwise, equal endpoints included, four values lie between them in fifths, (4 * 100 +
    // 200) / 5 = 120, and the last two entries are fixed at 0 and 255.
    const Case cases[] = {
        {200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
        {10, 0, {10, 0, 8, 7, 5, 4, 2, 1}},
        {100, 200, {100, 200, 120, 140, 160, 180, 0, 255}},
        {7, 7, {7, 7, 7, 7, 7, 7, 0, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpolatedAlphaPalette(c.a0, c.a1), c.values) << int(c.a0) << "," << int(c.a1);
}

TEST(DxtBlockTest, InterpolatedAlphaIndexPositions)
{
    // a0 is the lowest byte and a1 the next; the indices start at bit 16 with 3 bits for each
    // pixel, so pixel 15 uses bits 61 to 63.
    const uint64_t endpoints = 200 | (100 << 8);
    const auto values = InterpolatedAlphaPalette(200, 100);
    // Pixels 2 and 5 straddle byte boundaries of the 48-bit field.
    for (int p = 0; p < 16; ++p) {
        for (uint64_t index = 0; index < 8; ++index) {
            const BlockAlphas alphas = DecodeInterpolatedAlpha(endpoints | (index << (16 + 3 * p)));
            for (int q = 0; q < 16; ++q)
                ASSERT_EQ(alphas[q], values[q == p ? index : 0]) << "pixel " << p << " index " << index;
        }
    }
    for (uint32_t k : {0u, 1u, 128u, 255u}) {
        const BlockAlphas alphas = DecodeInterpolatedAlpha(k | (k << 8));
        for (uint8_t a : alphas)
            EXPECT_EQ(a, k);
    }
}

TEST(DxtBlockTest, SolidColorExamples)
{
    struct Case {
        uint8_t r, g, b;
        bool threeColorAllowed;
        uint16_t color0, color1;
        uint32_t index;
    };
    // Without three colours color0 must stay above color1, so a colour that needs one endpoint
    // gets a neighbour it does not show: black is 0x0001 over 0x0000 with index 1, white 0xFFFF
    // over 0xFFFE with index 0. Where three colours are allowed, equal endpoints will do, and
    // index 2 gives their midpoint, the colour itself.
    const Case cases[] = {
        {0, 0, 0, false, 0x0001, 0x0000, 1},
        {0, 0, 0, true, 0x0000, 0x0000, 2},
        {255, 255, 255, false, 0xFFFF, 0xFFFE, 0},
        {255, 255, 255, true, 0xFFFF, 0xFFFF, 2},
        {255, 0, 0, false, 0xF801, 0xF800, 1},
        // Rounding: 2 of 255 is nearer to 5-bit level 0 than to 1, but a
        // third of the way from 0 towards 1 rounds up.
        {2, 0, 0, false, 0x0800, 0x0000, 3},
        {2, 0, 0, true, 0x0800, 0x0000, 3},
        // 128 lies between levels 16 and 15 (of 31) and 32 and 31 (of 63).
        {128, 128, 128, false, 0x8410, 0x7BEF, 3},
        {128, 128, 128, true, 0x7BEF, 0x8410, 2},
    };
    for (const Case& c : cases) {
        const ColorPart part = SynthesizeSolidColorBlock(c.r, c.g, c.b, c.threeColorAllowed);
        EXPECT_EQ(part.color0(), c.color0);
        EXPECT_EQ(part.color1(), c.color1);
        // 0x55555555 has a 1 in each of the sixteen 2-bit fields, so the product repeats one index
        // for all pixels: 3 gives 0xFFFFFFFF.
        EXPECT_EQ(part.indices, c.index * 0x55555555u);
    }
}

// Over every colour: the block kind the flag promises, one index for all
// pixels, and a decoded colour near the requested one. The bound is the
// decoder's expansion without bit replication (up to 7 per channel) plus the
// synthesis picking the nearest third of a code step.
TEST(DxtBlockTest, SolidColorBlocksHaveTheirKindAndShowTheirColour)
{
    int worst = 0;
    for (uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
        const uint8_t r = uint8_t(rgb >> 16), g = uint8_t(rgb >> 8), b = uint8_t(rgb);
        for (bool allowed : {false, true}) {
            const ColorPart part = SynthesizeSolidColorBlock(r, g, b, allowed);
            const uint32_t index = part.indices & 3;
            ASSERT_EQ(part.indices, index * 0x55555555u);
            // An equal pair would already switch an 8-byte block to three colours, so the order
            // must be strict.
            if (!allowed) {
                ASSERT_GT(part.color0(), part.color1()) << std::hex << rgb;
            } else if (part.color0() <= part.color1()) {
                // In a three-colour block index 3 is transparent; the midpoint is the one index
                // expected there.
                ASSERT_EQ(index, 2u) << std::hex << rgb;
            }

            if ((rgb & 0x030303) == 0) { // the decoded colour, on every fourth level
                // Blocks made with three colours allowed are decoded by the 8-byte rule, where the
                // endpoint order picks the palette; the others by the 16-byte rule, which has four
                // colours in any order.
                const uint32_t pixel = DecodeColorBlock(part, !allowed)[0];
                ASSERT_EQ(pixel >> 24, 0xFFu);
                worst = std::max({worst, std::abs(int((pixel >> 16) & 0xFF) - r),
                    std::abs(int((pixel >> 8) & 0xFF) - g), std::abs(int(pixel & 0xFF) - b)});
            }
        }
    }
    EXPECT_LE(worst, 10);
}

// A 16-byte explicit alpha block as 16 pixels with their alpha.
BlockPixels DecodeExplicitBlock(const ExplicitAlphaBlock& block)
{
    // Bytes 0 to 7 hold the alpha, 8 to 11 the endpoints and 12 to 15 the indices. The last
    // argument is true because a block with its own alpha has four colours whatever the endpoint
    // order.
    BlockPixels pixels = DecodeColorBlock({LoadLE32(block, 8), LoadLE32(block, 12)}, true);
    const BlockAlphas alphas = DecodeExplicitAlpha(LoadLE64(block, 0));
    for (int p = 0; p < 16; ++p)
        pixels[p] = (pixels[p] & 0xFFFFFF) | (uint32_t(alphas[p]) << 24);
    return pixels;
}

TEST(DxtBlockTest, MirrorsMoveEveryPixelAndKeepEndpoints)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 64; ++trial) {
        ExplicitAlphaBlock block;
        for (uint8_t& byte : block)
            byte = uint8_t(random());
        const ExplicitAlphaBlock h = MirrorBlockHorizontally(block);
        const ExplicitAlphaBlock v = MirrorBlockVertically(block);
        const BlockPixels source = DecodeExplicitBlock(block);
        const BlockPixels left = DecodeExplicitBlock(h);
        const BlockPixels top = DecodeExplicitBlock(v);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                ASSERT_EQ(left[4 * y + x], source[4 * y + (3 - x)]);
                ASSERT_EQ(top[4 * y + x], source[4 * (3 - y) + x]);
            }
        }
        // The endpoints stay where they are, since swapping them would give the indices another
        // meaning; a mirror moves only indices and alpha.
        EXPECT_EQ(LoadLE32(h, 8), LoadLE32(block, 8));
        EXPECT_EQ(LoadLE32(v, 8), LoadLE32(block, 8));
        // The order of the two mirrors does not matter, and each undoes itself to the same bytes,
        // not just to the same pixels.
        EXPECT_EQ(MirrorBlockVertically(h), MirrorBlockHorizontally(v));
        EXPECT_EQ(MirrorBlockHorizontally(h), block);
        EXPECT_EQ(MirrorBlockVertically(v), block);
    }
}

uint32_t PixelAt(const ByteBuffer& image, uint32_t width, uint32_t x, uint32_t y)
{
    return LoadLE32(image, (uint64_t(y) * width + x) * 4);
}

TEST(DxtBlockTest, ImagePlacesWholeBlocksRowMajorAndLeavesTheRestZero)
{
    // Three DXT1 blocks of different solid colours (index 0 shows color0).
    std::vector<uint8_t> blocks(3 * 8, 0);
    const uint16_t colors[3] = {0xF800, 0x07E0, 0x001F};
    for (int i = 0; i < 3; ++i)
        StoreLE32(blocks.data() + 8 * i, uint32_t(colors[i]) | (0u << 16));

    struct Case {
        uint16_t width, height;
    };
    // None of these needs more than two of the three blocks. Widths 3 and 2 hold no whole block,
    // so those images stay zero throughout.
    for (Case c : {Case {8, 4}, Case {6, 6}, Case {4, 8}, Case {9, 5}, Case {3, 3}, Case {2, 64}}) {
        const auto image = DecodeBlockImage(BlockLayout::ColorOnly, blocks, c.width, c.height);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), size_t(c.width) * c.height * 4);
        const uint32_t perRow = c.width / 4u;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                uint32_t expected = 0;
                if (x < perRow * 4 && y < c.height / 4u * 4)
                    expected = ExpandRgb565(colors[(y / 4) * perRow + x / 4]);
                ASSERT_EQ(PixelAt(*image, c.width, x, y), expected)
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(DxtBlockTest, ImageAlphaComesFromTheAlphaPart)
{
    std::vector<uint8_t> explicitBlock(16, 0);
    // Nibble p has the value p, so pixel p must get alpha 16 * p, and a wrong pixel order shows at
    // once.
    StoreLE64(explicitBlock.data(), 0xFEDCBA9876543210ull);
    StoreLE32(explicitBlock.data() + 8, 0x0000F800); // color0 red, color1 black, index 0
    const auto image = DecodeBlockImage(BlockLayout::ExplicitAlpha, explicitBlock, 4, 4);
    ASSERT_TRUE(image);
    for (uint32_t p = 0; p < 16; ++p)
        EXPECT_EQ(PixelAt(*image, 4, p % 4, p / 4), Argb(p << 4, 248, 0, 0));

    std::vector<uint8_t> interpolated(16, 0);
    interpolated[0] = 200;
    interpolated[1] = 100;
    StoreLE32(interpolated.data() + 8, 0x0000001F);  // blue
    StoreLE32(interpolated.data() + 12, 0xFFFFFFFF); // index 3: (c0 + 2 c1) / 3, opaque palette
    const auto image2 = DecodeBlockImage(BlockLayout::InterpolatedAlpha, interpolated, 4, 4);
    ASSERT_TRUE(image2);
    EXPECT_EQ(PixelAt(*image2, 4, 0, 0), Argb(200, 0, 0, 82));
}

TEST(DxtBlockTest, ShortBlockArrayLeavesMissingBlocksTransparent)
{
    // An 8 x 8 image needs four blocks and gets one. The short array is not refused: (4, 0) in the
    // second block and (7, 7) in the fourth read as zero.
    std::vector<uint8_t> oneBlock(8, 0);
    StoreLE32(oneBlock.data(), 0xF800);
    const auto image = DecodeBlockImage(BlockLayout::ColorOnly, oneBlock, 8, 8);
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelAt(*image, 8, 0, 0), ExpandRgb565(0xF800));
    EXPECT_EQ(PixelAt(*image, 8, 4, 0), 0u);
    EXPECT_EQ(PixelAt(*image, 8, 7, 7), 0u);
}

// The vector loop against the portable one, on blocks that cover every pair
// of interpolated alpha endpoints, both colour palette kinds and random
// indices, interleaved and in planes, whole and cut short.
TEST(DxtBlockTest, FastestLoopMatchesPortableLoop)
{
    if (!FastestBlockLoopIsVectorised())
        GTEST_SKIP() << "skipped: this processor or build has no vector loop; the fastest loop is the portable one";
    constexpr uint16_t kSize = 1024;
    // 256 * 256 = 65,536 blocks, as many as there are pairs of alpha endpoint bytes; a smaller
    // image would leave pairs out.
    constexpr uint32_t kBlocks = (kSize / 4) * (kSize / 4);
    std::mt19937 random(7);
    for (BlockLayout layout : {BlockLayout::ColorOnly, BlockLayout::ExplicitAlpha, BlockLayout::InterpolatedAlpha}) {
        const uint32_t blockSize = BlockSize(layout);
        std::vector<uint8_t> blocks(size_t(kBlocks) * blockSize);
        std::vector<uint8_t> planes(blocks.size());
        // The planes follow one another: 8 alpha bytes per block, if the layout has them, then 4
        // bytes of endpoints per block, then 4 of indices.
        const size_t alphaPlane = layout == BlockLayout::ColorOnly ? 0 : size_t(kBlocks) * 8;
        for (uint32_t i = 0; i < kBlocks; ++i) {
            uint8_t* block = blocks.data() + size_t(i) * blockSize;
            // The block number fills the low 16 bits, the two endpoint bytes, so each pair occurs
            // once; the 48 index bits above are random.
            const uint64_t alpha = (uint64_t(random()) << 32 | random()) << 16 | i;
            const uint32_t endpoints = random();
            const uint32_t indices = random();
            if (layout != BlockLayout::ColorOnly) {
                StoreLE64(block, alpha);
                StoreLE64(planes.data() + size_t(i) * 8, alpha);
            }
            StoreLE32(block + blockSize - 8, endpoints);
            StoreLE32(block + blockSize - 4, indices);
            StoreLE32(planes.data() + alphaPlane + size_t(i) * 4, endpoints);
            StoreLE32(planes.data() + alphaPlane + size_t(kBlocks) * 4 + size_t(i) * 4, indices);
        }
        // The second length ends inside a block: for 8-byte blocks, 524,288 / 3 + 5 = 174,767
        // bytes is 21,845 blocks and 7 bytes over. Both loops must treat the part block and the
        // missing ones alike.
        for (size_t cut : {blocks.size(), blocks.size() / 3 + 5}) {
            const std::span<const uint8_t> part(blocks.data(), cut);
            const auto fast = DecodeBlockImage(layout, part, kSize, kSize, BlockLoop::Fastest);
            const auto portable = DecodeBlockImage(layout, part, kSize, kSize, BlockLoop::Portable);
            ASSERT_TRUE(fast && portable);
            ASSERT_EQ(std::memcmp(fast->data(), portable->data(), fast->size()), 0) << int(layout) << " cut " << cut;
        }
        const auto fast = DecodePlanarBlockImage(layout, planes, kBlocks, kSize, kSize, BlockLoop::Fastest);
        const auto portable = DecodePlanarBlockImage(layout, planes, kBlocks, kSize, kSize, BlockLoop::Portable);
        const auto interleaved = DecodeBlockImage(layout, blocks, kSize, kSize, BlockLoop::Portable);
        ASSERT_TRUE(fast && portable && interleaved);
        EXPECT_EQ(std::memcmp(fast->data(), portable->data(), fast->size()), 0) << int(layout);
        EXPECT_EQ(std::memcmp(fast->data(), interleaved->data(), fast->size()), 0) << int(layout);
    }
}

// The image is drawn in bands of block rows (65,536 blocks each, 1,024 rows
// of 64 blocks here): a band draws the blocks and rows an image of its own
// would, in either loop and from planes too; a stop request ends it.
TEST(DxtBlockTest, BandsDrawTheirOwnBlocksAndAStopEndsTheImage)
{
    // 4,100 pixel rows make 1,025 rows of blocks, one more than a band holds, so the second band
    // is a single row of 64 blocks.
    constexpr uint16_t kWidth = 256, kHeight = 4100;
    constexpr uint32_t kPerRow = kWidth / 4, kBlocks = kPerRow * (kHeight / 4), kFirstBand = kPerRow * 1024;
    std::mt19937 random(5);
    std::vector<uint8_t> blocks(size_t(kBlocks) * 16);
    for (uint8_t& b : blocks)
        b = uint8_t(random());
    for (BlockLoop loop : {BlockLoop::Portable, BlockLoop::Fastest}) {
        const auto whole = DecodeBlockImage(BlockLayout::InterpolatedAlpha, blocks, kWidth, kHeight, loop);
        const auto first = DecodeBlockImage(BlockLayout::InterpolatedAlpha, blocks, kWidth, 4096, loop);
        // Starts 65,536 blocks of 16 bytes in, where the second band of the whole image begins.
        const auto second = DecodeBlockImage(BlockLayout::InterpolatedAlpha,
            std::span(blocks).subspan(size_t(kFirstBand) * 16), kWidth, 4, loop);
        ASSERT_TRUE(whole && first && second);
        EXPECT_EQ(std::memcmp(whole->data(), first->data(), first->size()), 0);
        // The size of the first image is the byte offset of pixel row 4,096, so this compares the
        // last four rows.
        EXPECT_EQ(std::memcmp(whole->data() + first->size(), second->data(), second->size()), 0);

        // The same blocks in planes (colour only: endpoints, then indices).
        std::vector<uint8_t> planes(size_t(kBlocks) * 8);
        for (uint32_t i = 0; i < kBlocks; ++i) {
            // Takes the colour part only: endpoints from byte 8 of the block, and indices from
            // byte 12 into the second half of the planes.
            std::memcpy(planes.data() + size_t(i) * 4, blocks.data() + size_t(i) * 16 + 8, 4);
            std::memcpy(planes.data() + size_t(kBlocks) * 4 + size_t(i) * 4, blocks.data() + size_t(i) * 16 + 12, 4);
        }
        std::vector<uint8_t> colorBlocks(size_t(kBlocks) * 8);
        for (uint32_t i = 0; i < kBlocks; ++i)
            std::memcpy(colorBlocks.data() + size_t(i) * 8, blocks.data() + size_t(i) * 16 + 8, 8);
        const auto planar = DecodePlanarBlockImage(BlockLayout::ColorOnly, planes, kBlocks, kWidth, kHeight, loop);
        const auto interleaved = DecodeBlockImage(BlockLayout::ColorOnly, colorBlocks, kWidth, kHeight, loop);
        ASSERT_TRUE(planar && interleaved);
        EXPECT_EQ(std::memcmp(planar->data(), interleaved->data(), planar->size()), 0);
    }
    // The flag is set before the call, so no image may come back; a flag that stays false must not
    // prevent one.
    const std::atomic<bool> stop {true};
    EXPECT_FALSE(DecodeBlockImage(BlockLayout::InterpolatedAlpha, blocks, kWidth, kHeight, BlockLoop::Fastest, &stop));
    const std::atomic<bool> go {false};
    EXPECT_TRUE(DecodeBlockImage(BlockLayout::InterpolatedAlpha, blocks, kWidth, kHeight, BlockLoop::Fastest, &go));
}

// The portable loop against the single-block functions, for a few blocks.
TEST(DxtBlockTest, PortableLoopMatchesSingleBlockFunctions)
{
    std::mt19937 random(11);
    for (int n = 0; n < 200; ++n) {
        std::vector<uint8_t> block(16);
        for (uint8_t& b : block)
            b = uint8_t(random());
        const ColorPart color {LoadLE32(block, 8), LoadLE32(block, 12)};
        const uint64_t alphaPart = LoadLE64(block, 0);
        // A 4 x 4 image is exactly one block, so pixel p of the image is pixel p of the block.
        const auto image = DecodeBlockImage(BlockLayout::InterpolatedAlpha, block, 4, 4, BlockLoop::Portable);
        const auto colors = DecodeColorBlock(color, true);
        const auto alphas = DecodeInterpolatedAlpha(alphaPart);
        ASSERT_TRUE(image);
        for (uint32_t p = 0; p < 16; ++p)
            ASSERT_EQ(PixelAt(*image, 4, p % 4, p / 4), (colors[p] & 0x00FFFFFFu) | (uint32_t(alphas[p]) << 24));
    }
}

} // namespace
} // namespace vm
