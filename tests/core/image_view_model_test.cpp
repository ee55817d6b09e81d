// The image view's model: zoom steps, fitting, the anchored zoom and the
// pixel under a point; the channel views and their keys; the view's pixels
// worked out for the part in view; the inspector's text; and the matte that
// JPEG exports are composed over.

#include "common/ByteReader.h"
#include "preview/model/ExportMatte.h"
#include "preview/model/ImageChannels.h"
#include "preview/model/ImageRegion.h"
#include "preview/model/ImageZoom.h"
#include "preview/model/PixelReadout.h"

#include <gtest/gtest.h>

#include <vector>

namespace vm {
namespace {

TEST(ImageZoomTest, StepsWalkFromASixteenthToThirtyTwoTimes)
{
    // Zoom in from 100 % to the top, then out to the bottom: every step is
    // visited once in each direction, and the ends hold.
    std::vector<double> up = {1};
    while (up.back() != LargestZoom())
        up.push_back(NextZoomIn(up.back()));
    EXPECT_EQ(up, (std::vector<double> {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32}));
    EXPECT_EQ(NextZoomIn(32), 32);
    std::vector<double> down = {1};
    while (down.back() != SmallestZoom())
        down.push_back(NextZoomOut(down.back()));
    EXPECT_EQ(down.size(), 9u);
    EXPECT_DOUBLE_EQ(down[1], 2.0 / 3);
    EXPECT_DOUBLE_EQ(down.back(), 1.0 / 16);
    EXPECT_EQ(NextZoomOut(1.0 / 16), 1.0 / 16);
    // From a fitted scale between two steps, the next step either way.
    EXPECT_EQ(NextZoomIn(0.7), 1);
    EXPECT_DOUBLE_EQ(NextZoomOut(0.7), 2.0 / 3);
    // Every enlarging step is a whole factor, so texels stay equal squares.
    for (double s : up)
        EXPECT_EQ(s, double(int(s)));
}

TEST(ImageZoomTest, ZoomedSizesFitAndPercent)
{
    const struct {
        int size;
        double scale;
        int zoomed;
    } extents[] = {{0, 4, 0}, {6, 1, 6}, {6, 4, 24}, {6, 1.0 / 16, 1}, {100, 2.0 / 3, 67}, {65535, 32, 2097120}};
    for (const auto& e : extents)
        EXPECT_EQ(ZoomedExtent(e.size, e.scale), e.zoomed) << e.size << " at " << e.scale;

    const struct {
        int iw, ih, w, h;
        double fit;
    } fits[] = {
        {6, 8, 258, 258, 32},   // tiny: enlarged, capped at the largest step
        {64, 64, 258, 258, 4},  // whole factor only: 258 / 64 = 4.03
        {100, 60, 258, 258, 2}, // limited by the width
        {256, 256, 258, 258, 1},
        {512, 256, 256, 256, 0.5}, // reduced by any factor
        {1000, 10, 300, 300, 0.3},
        {0, 10, 300, 300, 1}, // nothing to fit
        {10, 10, 0, 0, 1},
    };
    for (const auto& f : fits)
        EXPECT_DOUBLE_EQ(FitZoom(f.iw, f.ih, f.w, f.h), f.fit) << f.iw << "x" << f.ih << " in " << f.w << "x" << f.h;
    // A long thin image still keeps at least one pixel.
    EXPECT_GE(ZoomedExtent(1, FitZoom(60000, 1, 10, 10)), 1);

    EXPECT_EQ(ZoomPercent(1), 100);
    EXPECT_EQ(ZoomPercent(4), 400);
    EXPECT_EQ(ZoomPercent(1.0 / 8), 13);
}

TEST(ImageZoomTest, AnchoredZoomKeepsThePointUnderThePointer)
{
    // For every anchor and a range of offsets, the image point under the
    // anchor before the change is under it after, to within a zoomed pixel.
    const double scales[] = {1.0 / 16, 0.5, 1, 2, 3, 8, 32};
    for (double from : scales) {
        for (double to : scales) {
            for (int offset : {0, 7, 130, 5000}) {
                for (int anchor : {0, 1, 129, 257}) {
                    const int moved = AnchoredOffset(offset, anchor, from, to);
                    const double before = (offset + anchor) / from;
                    const double after = (moved + anchor) / to;
                    EXPECT_NEAR(before, after, 0.5 / to + 1e-9) << from << "->" << to << " " << offset << "+" << anchor;
                }
            }
        }
    }
    // At the top left nothing moves.
    EXPECT_EQ(AnchoredOffset(0, 0, 1, 8), 0);
}

TEST(ImageZoomTest, ViewPointsNameTheTexelUnderThem)
{
    const struct {
        int offset, point;
        double scale;
        int imageSize;
        std::optional<int> texel;
    } cases[] = {
        {0, 0, 1, 10, 0},
        {0, 9, 1, 10, 9},
        {0, 10, 1, 10, std::nullopt}, // just past the image
        {0, -1, 1, 10, std::nullopt},
        {0, 7, 4, 10, 1}, // texels are 4 x 4 squares
        {0, 8, 4, 10, 2},
        {12, 3, 4, 10, 3}, // scrolled by three texels
        {0, 39, 4, 10, 9},
        {0, 40, 4, 10, std::nullopt},
        {0, 3, 0.5, 10, 6}, // reduced: every second column
        {0, 5, 0.5, 10, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageCoordinate(c.offset, c.point, c.scale, c.imageSize), c.texel)
            << c.offset << "+" << c.point << " at " << c.scale;
}

TEST(ImageChannelsTest, EachViewMapsEveryPixel)
{
    const uint32_t pixel = 0x80C04020; // alpha 128, red 192, green 64, blue 32
    const struct {
        ImageChannels channels;
        uint32_t shown;
        char key;
    } cases[] = {
        {ImageChannels::Rgba, 0x80C04020, 'N'},
        {ImageChannels::Rgb, 0xFFC04020, 'C'},
        {ImageChannels::Alpha, 0xFF808080, 'A'},
        {ImageChannels::Red, 0xFFC0C0C0, 'R'},
        {ImageChannels::Green, 0xFF404040, 'G'},
        {ImageChannels::Blue, 0xFF202020, 'B'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapChannels(pixel, c.channels), c.shown) << c.key;
        EXPECT_EQ(ChannelKey(c.channels), c.key);
        EXPECT_EQ(ChannelsForKey(c.key), c.channels);
        EXPECT_EQ(ChannelsForKey(char(c.key + ('a' - 'A'))), c.channels);
        // A buffer of pixels maps pixel by pixel, in BGRA byte order.
        std::vector<uint8_t> in(8), out(8);
        StoreLE32(in.data(), pixel);
        StoreLE32(in.data() + 4, 0x00FFFFFF);
        ASSERT_TRUE(MapChannels(in, out, c.channels));
        EXPECT_EQ(LoadLE32At(out.data()), c.shown);
        EXPECT_EQ(LoadLE32At(out.data() + 4), MapChannels(0x00FFFFFF, c.channels));
    }
    EXPECT_EQ(ChannelsForKey('F'), std::nullopt);
    std::vector<uint8_t> four(4), eight(8);
    EXPECT_FALSE(MapChannels(four, eight, ImageChannels::Rgb));
}

// A BGRA image whose pixels the tests below name by position.
struct TestImage {
    int width, height;
    std::vector<uint8_t> bytes;
    TestImage(int w, int h, uint32_t (*pixel)(int, int))
        : width(w)
        , height(h)
        , bytes(size_t(w) * h * 4)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                StoreLE32(bytes.data() + (size_t(y) * w + x) * 4, pixel(x, y));
    }
    PixelGrid grid() const { return {bytes.data(), width, height, size_t(width) * 4}; }
};

std::vector<uint32_t> Render(const TestImage& image, double scale, ImageChannels channels, int x, int y, int w, int h)
{
    std::vector<uint32_t> out(size_t(w) * h, 0xDEADBEEF);
    RenderZoomedRegion(image.grid(), ZoomedExtent(image.width, scale), ZoomedExtent(image.height, scale), channels, x,
        y, w, h, out.data(), size_t(w));
    return out;
}

TEST(ImageRegionTest, TexelsUnderAZoomedColumn)
{
    const struct {
        int zoomed, size, zoomedSize;
        TexelSpan span;
    } cases[] = {
        {0, 8, 8, {0, 1}}, // 100 %
        {5, 8, 8, {5, 6}},
        {3, 8, 2, {12, 16}}, // out of range of the image: still its share
        {1, 8, 2, {4, 8}},   // 25 %: four texels each
        {2, 5, 2, {5, 7}},   // uneven shares cover every texel once
        {0, 5, 2, {0, 2}},
        {1, 5, 2, {2, 5}},
        {7, 4, 12, {2, 3}}, // enlarged three times: texel 2
        {0, 3, 1, {0, 3}},
    };
    for (const auto& c : cases) {
        const TexelSpan got = TexelsUnder(c.zoomed, c.size, c.zoomedSize);
        EXPECT_EQ(got.first, c.span.first) << c.zoomed << " of " << c.size << "/" << c.zoomedSize;
        EXPECT_EQ(got.end, c.span.end) << c.zoomed << " of " << c.size << "/" << c.zoomedSize;
    }
}

TEST(ImageRegionTest, ViewPixelsAverageTheTexelsUnderThemInPremultipliedColour)
{
    // Opaque red beside transparent (but green) texels: at 50 % the
    // transparent texels take alpha, not colour.
    const TestImage image(4, 2, [](int x, int) -> uint32_t { return x % 2 ? 0x0000FF00u : 0xFFFF0000u; });
    std::vector<uint32_t> half = Render(image, 0.5, ImageChannels::Rgba, 0, 0, 3, 2);
    EXPECT_EQ(half[0], 0x80800000u);
    EXPECT_EQ(half[1], 0x80800000u);
    EXPECT_EQ(half[2], 0u); // past the zoomed image: transparent
    EXPECT_EQ(half[3], 0u);
    // 100 % gives each texel premultiplied; enlarged, each repeats.
    EXPECT_EQ(Render(image, 1, ImageChannels::Rgba, 0, 0, 2, 1), (std::vector<uint32_t> {0xFFFF0000u, 0u}));
    EXPECT_EQ(Render(image, 3, ImageChannels::Rgba, 2, 0, 3, 1), (std::vector<uint32_t> {0xFFFF0000u, 0u, 0u}));
    // The channel view is applied to each texel first: the red channel as
    // opaque grey averages 255 and 0.
    EXPECT_EQ(Render(image, 0.5, ImageChannels::Red, 0, 0, 1, 1)[0], 0xFF808080u);
    EXPECT_EQ(Render(image, 0.5, ImageChannels::Alpha, 0, 0, 1, 1)[0], 0xFF808080u);
    const TestImage halfAlpha(1, 1, [](int, int) -> uint32_t { return 0x80FF8000u; });
    EXPECT_EQ(Render(halfAlpha, 1, ImageChannels::Rgba, 0, 0, 1, 1)[0], 0x80804000u);
}

TEST(ImageRegionTest, APartOfTheViewIsThatPartOfTheWholeView)
{
    // What the view draws for the part in view is exactly that part of the
    // whole zoomed image, at every zoom (large reductions sample an even
    // spread of the texels under each pixel).
    const TestImage image(300, 200, [](int x, int y) -> uint32_t {
        return uint32_t((x * 7 + y) % 256) << 24 | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | uint32_t(x ^ y);
    });
    for (double scale : {1.0 / 40, 1.0 / 16, 1.0 / 3, 2.0 / 3, 1.0, 4.0}) {
        const int zw = ZoomedExtent(image.width, scale), zh = ZoomedExtent(image.height, scale);
        const std::vector<uint32_t> whole = Render(image, scale, ImageChannels::Green, 0, 0, zw, zh);
        const int x = zw / 3, y = zh / 4, w = std::max(1, zw / 2), h = std::max(1, zh / 2);
        const std::vector<uint32_t> part = Render(image, scale, ImageChannels::Green, x, y, w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                ASSERT_EQ(part[size_t(r) * w + c], whole[size_t(y + r) * zw + x + c])
                    << scale << " at " << c << ", " << r;
    }
    // A uniform image stays uniform at any reduction.
    const TestImage grey(1000, 3, [](int, int) -> uint32_t { return 0xFF404040u; });
    for (uint32_t p : Render(grey, 1.0 / 200, ImageChannels::Rgb, 0, 0, 5, 1))
        EXPECT_EQ(p, 0xFF404040u);
}

TEST(PixelReadoutTest, TextNamesThePixelTheTextureAndTheZoom)
{
    EXPECT_EQ(PixelReadoutText(12, 5, 0x80C04020, 64, 32, "ATEXDXT5", 400),
        "Pixel 12, 5\nR 192  G 64  B 32  A 128\n64 x 32 ATEXDXT5, 400 %");
    EXPECT_EQ(PixelReadoutText(0, 0, 0, 1, 1, "", 100), "Pixel 0, 0\nR 0  G 0  B 0  A 0\n1 x 1, 100 %");
}

TEST(ExportMatteTest, TransparentPixelsTakeTheChosenBackground)
{
    const uint32_t face = 0xFFECE9D8;
    const struct {
        int32_t background;
        uint32_t at00, at80; // matte colour at (0, 0) and (8, 0)
    } cases[] = {
        {0, 0xFFFFFFFF, 0xFFFFFFFF},
        {1, 0xFF000000, 0xFF000000},
        {2, 0xFF808080, 0xFF808080},
        {3, 0xFFFFFFFF, 0xFFC8C8C8},
        {4, face, face},
        {9, face, face},
    };
    for (const auto& c : cases) {
        const ExportMatte matte = MatteForBackground(c.background, face & 0xFFFFFF);
        EXPECT_EQ(MatteColorAt(matte, 0, 0), c.at00) << c.background;
        EXPECT_EQ(MatteColorAt(matte, 8, 0), c.at80) << c.background;
    }
    // The checkerboard's squares as the view draws them.
    const ExportMatte check = MatteForBackground(3, 0);
    EXPECT_EQ(MatteColorAt(check, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(MatteColorAt(check, 7, 8), 0xFFC8C8C8u);
    EXPECT_EQ(MatteColorAt(check, 16, 0), 0xFFFFFFFFu);

    // Transparent, opaque and half-transparent pixels over grey, rounded.
    std::vector<uint8_t> in(12), out(12);
    StoreLE32(&in[0], 0x00FF0000); // transparent red
    StoreLE32(&in[4], 0xFF123456); // opaque
    StoreLE32(&in[8], 0x80FF0000); // half-transparent red
    ASSERT_TRUE(ComposeOverMatte(in, 3, 1, MatteForBackground(2, 0), out));
    EXPECT_EQ(LoadLE32At(&out[0]), 0xFF808080u);
    EXPECT_EQ(LoadLE32At(&out[4]), 0xFF123456u);
    // red: (255 * 128 + 128 * 127 + 127) / 255 = 192; green and blue 64
    EXPECT_EQ(LoadLE32At(&out[8]), 0xFFC04040u);
    EXPECT_FALSE(ComposeOverMatte(in, 2, 2, MatteForBackground(2, 0), out));
}

} // namespace
} // namespace vm
