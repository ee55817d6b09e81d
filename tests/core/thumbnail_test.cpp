// Thumbnails: the size a picture is reduced to for a square box, and the
// reduction itself (block averages weighted by alpha).

#include "texture/Thumbnail.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vm;

TEST(ThumbnailTest, ExtentFitsTheBoxKeepsTheAspectAndNeverEnlarges)
{
    struct Case {
        uint32_t width, height, box;
        ThumbnailExtent expected;
    } cases[] = {
        {256, 256, 128, {128, 128}},
        {512, 256, 128, {128, 64}},
        {256, 512, 128, {64, 128}},
        {300, 200, 128, {128, 85}}, // 85.33 rounds down
        {200, 300, 128, {85, 128}},
        {3, 2, 2, {2, 1}},       // 1.33 rounds down
        {64, 32, 128, {64, 32}}, // already fits: kept
        {128, 128, 128, {128, 128}},
        {4096, 1, 128, {128, 1}}, // never thinner than a pixel
        {1, 4096, 128, {1, 128}},
        {0, 16, 128, {0, 0}},
        {16, 16, 0, {0, 0}},
        {16384, 16384, 4096, {4096, 4096}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailExtentFor(c.width, c.height, c.box), c.expected)
            << c.width << "x" << c.height << " in " << c.box;
}

TEST(ThumbnailTest, EachPixelAveragesItsBlockWeightedByAlpha)
{
    // 4 x 2 pixels (BGRA) reduced to 2 x 1: the left block is two opaque blue
    // and two fully transparent red pixels, the right one grey and white.
    const std::vector<uint8_t> picture = {
        255, 0, 0, 255, /**/ 0, 0, 255, 0, /**/ 100, 100, 100, 255, /**/ 200, 200, 200, 255, //
        0, 0, 255, 0, /**/ 255, 0, 0, 255, /**/ 100, 100, 100, 255, /**/ 200, 200, 200, 255, //
    };
    const std::optional<TexturePixels> thumb = ScaleToThumbnail(picture, 4, 2, 2);
    ASSERT_TRUE(thumb);
    ASSERT_EQ(thumb->width, 2);
    ASSERT_EQ(thumb->height, 1);
    const uint8_t* p = thumb->pixels.data();
    // Blue, half covered: the transparent red does not tint it.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t> {255, 0, 0, 128}));
    EXPECT_EQ(std::vector<uint8_t>(p + 4, p + 8), (std::vector<uint8_t> {150, 150, 150, 255}));

    // Uneven blocks (5 columns into 2: 2 and 3) cover every picture pixel
    // once; a wholly transparent block stays transparent black.
    std::vector<uint8_t> uneven(5 * 1 * 4, 0);
    for (int x = 2; x < 5; ++x)
        uneven[x * 4 + 1] = 90, uneven[x * 4 + 3] = 255;
    const std::optional<TexturePixels> two = ScaleToThumbnail(uneven, 5, 1, 2);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->width, 2);
    EXPECT_EQ(std::vector<uint8_t>(two->pixels.data(), two->pixels.data() + 8),
        (std::vector<uint8_t> {0, 0, 0, 0, 0, 90, 0, 255}));
}

TEST(ThumbnailTest, APictureThatFitsIsCopiedAndWrongSizesAreRefused)
{
    const std::vector<uint8_t> picture = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::optional<TexturePixels> same = ScaleToThumbnail(picture, 2, 1, 128);
    ASSERT_TRUE(same);
    EXPECT_EQ(std::vector<uint8_t>(same->pixels.data(), same->pixels.data() + 8), picture);
    EXPECT_FALSE(ScaleToThumbnail(picture, 3, 1, 128)); // 8 bytes are not 3 pixels
    EXPECT_FALSE(ScaleToThumbnail(picture, 2, 1, 0));
    EXPECT_FALSE(ScaleToThumbnail({}, 0, 0, 128));
}
