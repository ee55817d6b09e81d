// The image encoders of every export: PNG files read back by libpng hold
// exactly the pixels they were made from, whatever the size (rows shorter
// than the encoder's four-pixel steps included), the alpha and the content,
// on several threads at once; JPEG and TIFF files read back by their own
// libraries; and every format refuses what is not an image.

#include "platform/imaging/ImageEncoding.h"
#include "platform/imaging/PngEncoder.h"
#include "preview/model/ExportRules.h"
#include "texture/TextureDecoder.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

using namespace vm;

namespace {

// Rows are packed without padding, four bytes a pixel in the order blue, green, red, alpha, so row
// y starts at byte y * width * 4. The tests compare this buffer whole with what a reader returns,
// so its size has to stay width * height * 4.
struct Picture {
    std::vector<uint8_t> bgra;
    uint32_t width = 0;
    uint32_t height = 0;
};

// OneClearPixel is RandomOpaque but for a single alpha byte: an encoder that judged opacity from
// only part of the picture would lose that pixel.
enum class Content { RandomOpaque, RandomAlpha, OneClearPixel, Gradient, DecodedTexture };

// The same arguments give the same bytes on every run, since the sequence of mt19937 is fixed by
// the standard. Only the random contents depend on the seed.
Picture Make(Content content, uint32_t width, uint32_t height, uint32_t seed)
{
    Picture p {std::vector<uint8_t>(size_t(width) * height * 4), width, height};
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* px = p.bgra.data() + (size_t(y) * width + x) * 4;
            switch (content) {
            case Content::RandomOpaque:
            case Content::OneClearPixel:
                px[0] = uint8_t(rng()), px[1] = uint8_t(rng()), px[2] = uint8_t(rng()), px[3] = 255;
                break;
            case Content::RandomAlpha:
                // Alpha may come out as 255 by chance, so a tiny picture of this kind can be
                // opaque; the tests ask AnyTranslucent instead of trusting the content's name.
                px[0] = uint8_t(rng()), px[1] = uint8_t(rng()), px[2] = uint8_t(rng()), px[3] = uint8_t(rng());
                break;
            case Content::Gradient:
                // Smooth in both directions, where Paeth predicts best.
                px[0] = uint8_t(x * 3 + y), px[1] = uint8_t(y * 2), px[2] = uint8_t(x + y * 5), px[3] = 255;
                break;
            // The whole buffer is replaced after the loop.
            case Content::DecodedTexture:
                break;
            }
        }
    }
    // The middle pixel, rounded down: for 3 x 5 it is pixel 2 * 3 + 1 = 7, whose alpha is byte 7 *
    // 4 + 3 = 31. For 1 x 1 it is the only pixel.
    if (content == Content::OneClearPixel)
        p.bgra[(size_t(height / 2) * width + width / 2) * 4 + 3] = 0;
    if (content == Content::DecodedTexture) {
        // A translucent emblem through DXT5 and back, as exports meet them.
        const uint16_t w = uint16_t(width), h = uint16_t(height);
        TextureContainerOptions options;
        options.variant = '5';
        const TextureDecodeResult decoded
            = DecodeTexture(EncodeTexture(MakeSamplePicture(SamplePicture::Logo, w, h), w, h, options));
        // DXT5 loses detail, so the decoded pixels, not the sample picture, are what the PNG file
        // has to reproduce.
        p.bgra.assign(decoded.image.pixels.span().begin(), decoded.image.pixels.span().end());
    }
    return p;
}

// libpng's reading of a PNG file: B, G, R, A pixels and whether the file
// has an alpha channel; empty on failure.
std::vector<uint8_t> ReadPng(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height, bool& hasAlpha)
{
    // libpng needs the structure zeroed and its version set before the read begins.
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return {};
    width = image.width;
    height = image.height;
    // Has to be read before the format is overwritten below, after which the alpha flag would be
    // set for every file.
    hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // libpng converts to this layout and fills in alpha 255 where the file has none, so opaque
    // pictures compare equal too. PNG_IMAGE_SIZE depends on the format, so the buffer is sized
    // afterwards.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

bool AnyTranslucent(const Picture& p)
{
    for (size_t i = 3; i < p.bgra.size(); i += 4)
        if (p.bgra[i] != 255)
            return true;
    return false;
}

} // namespace

TEST(PngEncoder, EveryFileReadsBackAsExactlyItsPixels)
{
    // Widths 1, 5, 37 and 129 leave one pixel over after steps of four, 3 and 7 leave three, and
    // 64 and 1000 leave none.
    const std::pair<uint32_t, uint32_t> sizes[]
        = {{1, 1}, {1, 7}, {7, 1}, {3, 5}, {5, 3}, {37, 19}, {64, 64}, {129, 2}, {1000, 3}};
    std::vector<uint8_t> png; // reused, as a batch export reuses it
    uint32_t seed = 1;
    for (const auto& [w, h] : sizes) {
        for (Content content :
            {Content::RandomOpaque, Content::RandomAlpha, Content::OneClearPixel, Content::Gradient}) {
            const Picture p = Make(content, w, h, seed++);
            std::string error;
            ASSERT_TRUE(EncodePng(p.bgra, w, h, png, error)) << error;
            uint32_t rw = 0, rh = 0;
            // A failed read returns no pixels, which can't equal a picture of at least one pixel,
            // so it fails the comparison below.
            bool alpha = false;
            EXPECT_EQ(ReadPng(png, rw, rh, alpha), p.bgra) << w << "x" << h << " content " << int(content);
            EXPECT_EQ(rw, w);
            EXPECT_EQ(rh, h);
            // An opaque picture is stored without its alpha channel.
            EXPECT_EQ(alpha, AnyTranslucent(p)) << w << "x" << h << " content " << int(content);
        }
    }
    for (uint32_t side : {4u, 36u, 256u}) {
        const Picture p = Make(Content::DecodedTexture, side, side, 0);
        std::string error;
        ASSERT_TRUE(EncodePng(p.bgra, side, side, png, error)) << error;
        uint32_t rw = 0, rh = 0;
        bool alpha = false;
        EXPECT_EQ(ReadPng(png, rw, rh, alpha), p.bgra) << side;
    }
}

TEST(PngEncoder, ThreadsEncodingAtOnceWriteWhatOneThreadWrites)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 8; ++i)
        pictures.push_back(Make(i % 2 ? Content::RandomAlpha : Content::Gradient, 50 + 31 * i, 40 + 7 * i, i));
    std::vector<std::vector<uint8_t>> expected(pictures.size());
    std::string error;
    // These files are made before any thread starts and are later compared byte for byte, so the
    // encoder's output may depend on nothing but the picture.
    for (size_t i = 0; i < pictures.size(); ++i)
        ASSERT_TRUE(EncodePng(pictures[i].bgra, pictures[i].width, pictures[i].height, expected[i], error));

    // Sized up front because each thread holds a reference to its own element; growing the vector
    // while they run would leave those references dangling.
    std::vector<std::vector<std::vector<uint8_t>>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&pictures, &result] {
            std::string threadError;
            for (int round = 0; round < 3; ++round)
                for (const Picture& p : pictures) {
                    // The slot is added before encoding, so even a failed call keeps its place:
                    // result 17 is picture 17 % 8 = 1 of the third round.
                    result.emplace_back();
                    (void)EncodePng(p.bgra, p.width, p.height, result.back(), threadError);
                }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const auto& result : results)
        for (size_t i = 0; i < result.size(); ++i)
            EXPECT_EQ(result[i], expected[i % pictures.size()]) << i;
}

TEST(ImageEncoders, JpegAndTiffReadBackThroughTheirLibraries)
{
    const Picture p = Make(Content::Gradient, 61, 23, 0);
    std::vector<uint8_t> encoded;
    std::string error;

    ASSERT_TRUE(EncodeImage(p.bgra, p.width, p.height, *ImageExportFormatByName("jpg"), encoded, error)) << error;
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr errors {};
    // The error manager has to be in place before the decompressor is created, as libjpeg reports
    // through it from then on.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, encoded.data(), static_cast<unsigned long>(encoded.size()));
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    // Reading the header sets a default output colour space, so this choice comes after it and
    // before decompression starts.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> back(size_t(p.width) * p.height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = back.data() + size_t(cinfo.output_scanline) * p.width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    EXPECT_EQ(cinfo.image_width, p.width);
    // JPEG is lossy and has no alpha, so only colour bytes count: 61 * 23 * 3 = 4209 values may
    // differ by 16836 in total.
    long totalError = 0;
    for (size_t i = 0; i < back.size(); ++i)
        if (i % 4 != 3)
            totalError += std::abs(int(back[i]) - int(p.bgra[i]));
    EXPECT_LE(totalError, 4L * long(p.width * p.height * 3)) << "a mean error of at most 4 per channel";

    const Picture translucent = Make(Content::RandomAlpha, 33, 17, 5);
    ASSERT_TRUE(EncodeImage(translucent.bgra, translucent.width, translucent.height, *ImageExportFormatByName("tiff"),
        encoded, error))
        << error;
    // mkstemp writes the chosen name over the six X characters, so this must be a writable array.
    char name[] = "/tmp/vellumark-tiff-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, encoded.data(), encoded.size()), ssize_t(encoded.size()));
    close(fd);
    TIFF* tif = TIFFOpen(name, "r");
    ASSERT_NE(tif, nullptr);
    uint16_t extra = 0;
    // Points into memory that libtiff owns, valid only until TIFFClose.
    uint16_t* extraTypes = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes));
    EXPECT_EQ(extraTypes[0], EXTRASAMPLE_UNASSALPHA) << "straight alpha, not premultiplied";
    std::vector<uint8_t> rgba(size_t(translucent.width) * translucent.height * 4);
    for (uint32_t y = 0; y < translucent.height; ++y)
        ASSERT_EQ(TIFFReadScanline(tif, rgba.data() + size_t(y) * translucent.width * 4, y), 1);
    TIFFClose(tif);
    std::remove(name);
    // The TIFF rows are in R, G, B, A order, so bytes 0 and 2 trade places against the picture.
    for (size_t i = 0; i < rgba.size(); i += 4)
        ASSERT_TRUE(rgba[i] == translucent.bgra[i + 2] && rgba[i + 1] == translucent.bgra[i + 1]
            && rgba[i + 2] == translucent.bgra[i] && rgba[i + 3] == translucent.bgra[i + 3])
            << "pixel " << i / 4;
}

TEST(ImageEncoders, WhatIsNotAnImageIsRefusedInEveryFormat)
{
    const Picture p = Make(Content::RandomAlpha, 8, 8, 3);
    for (const ImageExportFormat& format : kImageExportFormats) {
        // Starts with leftover bytes, so the check for emptiness shows that a refusal clears the
        // output.
        std::vector<uint8_t> encoded {1, 2, 3};
        std::string error;
        EXPECT_FALSE(EncodeImage(p.bgra, 0, 8, format, encoded, error)) << format.mimeType;
        EXPECT_EQ(error, "there is no image");
        EXPECT_TRUE(encoded.empty());
        // One byte short of the 256 that 8 x 8 pixels need.
        EXPECT_FALSE(EncodeImage(std::span(p.bgra).first(p.bgra.size() - 1), 8, 8, format, encoded, error));
        EXPECT_EQ(error, "there is no image");
    }
    // Wider than the JPEG format allows.
    std::vector<uint8_t> wide(size_t(65535) * 4);
    std::vector<uint8_t> encoded;
    std::string error;
    EXPECT_FALSE(EncodeImage(wide, 65535, 1, *ImageExportFormatByName("jpg"), encoded, error));
    // Tests only that the message begins this way. The buffer is full size for 65535 x 1, so the
    // refusal isn't the "no image" one.
    EXPECT_EQ(error.rfind("the JPG encoder refused the image", 0), 0u) << error;
    EXPECT_TRUE(encoded.empty());
    // Only the MIME type differs from a known format and the pixels are valid, so the type alone
    // causes the refusal.
    ImageExportFormat gif = kImageExportFormats[0];
    gif.mimeType = "image/gif";
    EXPECT_FALSE(EncodeImage(p.bgra, 8, 8, gif, encoded, error));
    EXPECT_EQ(error, "this system has no encoder for image/gif");
}
