// Images encoded by the system's own encoders (GDI+): every export format,
// read back by GDI+ to the same pixels (JPEG within its loss), and the
// failures that must leave nothing encoded.

#include "platform/imaging/ImageEncoding.h"
#include "preview/model/ExportRules.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace vm;

namespace {

constexpr uint32_t kWidth = 7;
constexpr uint32_t kHeight = 5;

// B, G, R, A per pixel: every pixel different, alpha from clear to opaque.
std::vector<uint8_t> TestPixels()
{
    std::vector<uint8_t> bgra(kWidth * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = &bgra[(y * kWidth + x) * 4];
            p[0] = uint8_t(x * 36);
            p[1] = uint8_t(y * 60);
            p[2] = uint8_t(255 - x * 20 - y * 10);
            p[3] = uint8_t((x + y * kWidth) * 255 / (kWidth * kHeight - 1));
        }
    return bgra;
}

// The encoded image decoded by GDI+ into B, G, R, A bytes (straight alpha).
std::vector<uint8_t> DecodeWithGdiplus(const std::vector<uint8_t>& encoded, uint32_t& width, uint32_t& height)
{
    std::vector<uint8_t> bgra;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return bgra;
    ULONG written = 0;
    stream->Write(encoded.data(), ULONG(encoded.size()), &written);
    LARGE_INTEGER start {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &bitmap) == Gdiplus::Ok) {
        UINT w = 0, h = 0;
        Gdiplus::DllExports::GdipGetImageWidth(bitmap, &w);
        Gdiplus::DllExports::GdipGetImageHeight(bitmap, &h);
        width = w;
        height = h;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                Gdiplus::ARGB argb = 0;
                Gdiplus::DllExports::GdipBitmapGetPixel(bitmap, INT(x), INT(y), &argb);
                bgra.push_back(uint8_t(argb));
                bgra.push_back(uint8_t(argb >> 8));
                bgra.push_back(uint8_t(argb >> 16));
                bgra.push_back(uint8_t(argb >> 24));
            }
        Gdiplus::DllExports::GdipDisposeImage(bitmap);
    }
    stream->Release();
    return bgra;
}

} // namespace

TEST(GdiplusImageEncoder, EveryFormatDecodesToThePixelsGiven)
{
    ASSERT_TRUE(ImageEncodingAvailable());
    const std::vector<uint8_t> pixels = TestPixels();
    struct Case {
        const ImageExportFormat& format;
        std::string signature;
        bool keepsAlpha;
        int tolerance; // per channel
    };
    const Case cases[] = {
        {kImageExportFormats[0], "\x89PNG\r\n\x1A\n", true, 0},
        {kImageExportFormats[1], "BM", false, 0}, // read back opaque
        {kImageExportFormats[2], "\xFF\xD8\xFF", false, 48},
        {kImageExportFormats[3], "II*", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.mimeType);
        std::vector<uint8_t> encoded;
        std::string error;
        ASSERT_TRUE(EncodeImage(pixels, kWidth, kHeight, c.format, encoded, error)) << error;
        ASSERT_GE(encoded.size(), c.signature.size());
        EXPECT_EQ(std::string(encoded.begin(), encoded.begin() + std::ptrdiff_t(c.signature.size())), c.signature);

        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> decoded = DecodeWithGdiplus(encoded, width, height);
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        ASSERT_EQ(decoded.size(), pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 == 3 && !c.keepsAlpha) {
                EXPECT_EQ(decoded[i], 255) << "pixel " << i / 4;
                continue;
            }
            if (i % 4 != 3 && c.keepsAlpha && pixels[i - i % 4 + 3] == 0)
                continue; // the colour of a clear pixel carries nothing
            EXPECT_LE(std::abs(int(decoded[i]) - int(pixels[i])), c.tolerance)
                << "pixel " << i / 4 << " byte " << i % 4;
        }
    }
}

TEST(GdiplusImageEncoder, FailuresLeaveNothingEncoded)
{
    const std::vector<uint8_t> pixels = TestPixels();
    std::vector<uint8_t> encoded = {1, 2, 3};
    std::string error;

    // No picture, or fewer bytes than the size needs.
    EXPECT_FALSE(EncodeImage(pixels, 0, kHeight, kImageExportFormats[0], encoded, error));
    EXPECT_EQ(error, "there is no image");
    EXPECT_TRUE(encoded.empty());
    EXPECT_FALSE(EncodeImage(std::span(pixels).first(pixels.size() - 1), kWidth, kHeight, kImageExportFormats[0],
        encoded, error));
    EXPECT_EQ(error, "there is no image");

    // Encoders are found by MIME type compared with case.
    for (const char* mime : {"image/PNG", "image/x-none", ""}) {
        const ImageExportFormat format {"", "", mime, ".x"};
        encoded = {1};
        EXPECT_FALSE(EncodeImage(pixels, kWidth, kHeight, format, encoded, error)) << mime;
        EXPECT_EQ(error, std::string("this system has no encoder for ") + mime);
        EXPECT_TRUE(encoded.empty());
    }

    // JPEG cannot hold an image wider than 65,500 pixels: the encoder refuses.
    const std::vector<uint8_t> wide(size_t(65535) * 4, 0x80);
    encoded = {1};
    EXPECT_FALSE(EncodeImage(wide, 65535, 1, kImageExportFormats[2], encoded, error));
    EXPECT_NE(error.find("the JPG encoder refused the image"), std::string::npos) << error;
    EXPECT_TRUE(encoded.empty());
}
