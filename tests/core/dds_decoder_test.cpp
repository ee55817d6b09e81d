// DDS files: which headers are read and which are refused (every field that
// sizes the image), the block formats with partial edge blocks, every
// uncompressed byte layout, the entry dispatch shared by the window and the
// command line, and agreement with pictures that ImageMagick's DDS writer
// made and its own decoder read back.

#include "archive/ContentType.h"
#include "common/ByteReader.h"
#include "preview/model/EntryImage.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestFiles.h"
#include "texture/DdsDecoder.h"
#include "writer/DdsWriter.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vm {
namespace {

// An uncompressed format described by its bit count and masks alone.
DdsPixelFormatSpec MaskFormat(uint32_t bitCount, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    DdsPixelFormatSpec format;
    format.bitCount = bitCount;
    format.redMask = red;
    format.greenMask = green;
    format.blueMask = blue;
    format.alphaMask = alpha;
    return format;
}

std::vector<uint8_t> WithField(std::vector<uint8_t> file, size_t offset, uint32_t value)
{
    StoreLE32(&file[offset], value);
    return file;
}

std::vector<uint8_t> Header(uint32_t w, uint32_t h, const DdsPixelFormatSpec& f) { return DdsHeaderBytes(w, h, f); }

std::vector<uint8_t> Padded(std::vector<uint8_t> file, size_t dataBytes)
{
    file.resize(file.size() + dataBytes, 0);
    return file;
}

TEST(DdsHeaderTest, EveryFieldThatShapesTheImageIsChecked)
{
    const DdsPixelFormatSpec dxt1 = DdsFourCc("DXT1");
    const std::vector<uint8_t> ok = Padded(Header(5, 3, dxt1), 16); // 2 x 1 blocks of 8 bytes
    std::vector<uint8_t> rgb16 = Header(4, 4, {"", 16, 0xF800, 0x7E0, 0x1F, 0});
    std::vector<uint8_t> overlapping = Header(4, 4, {"", 32, 0xFF0000, 0xFF0000, 0xFF, 0});
    std::vector<uint8_t> halfByteMask = Header(4, 4, {"", 32, 0xFF0000, 0xFF00, 0xF0, 0});
    std::vector<uint8_t> luminance = WithField(Header(4, 4, DdsR8G8B8()), 80, 0x20000);

    const struct {
        const char* what;
        std::vector<uint8_t> file;
        DdsStatus status;
        const char* formatName;
        uint64_t imageBytes;
    } cases[] = {
        {"DXT1 with partial blocks", ok, DdsStatus::Ok, "DXT1", 16},
        {"one byte short", std::vector<uint8_t>(ok.begin(), ok.end() - 1), DdsStatus::CutShort, "DXT1", 16},
        {"header only", Header(5, 3, dxt1), DdsStatus::CutShort, "DXT1", 16},
        {"no magic", WithField(ok, 0, 0x20534444 ^ 0x20), DdsStatus::NotDds, "", 0},
        {"shorter than the header", std::vector<uint8_t>(ok.begin(), ok.begin() + 127), DdsStatus::NotDds, "", 0},
        {"header size not 124", WithField(ok, 4, 128), DdsStatus::BadHeader, "", 0},
        {"pixel format size not 32", WithField(ok, 76, 0), DdsStatus::BadHeader, "", 0},
        {"width 0", WithField(ok, 16, 0), DdsStatus::BadHeader, "", 0},
        {"height 0", WithField(ok, 12, 0), DdsStatus::BadHeader, "", 0},
        {"DXT3", Padded(Header(8, 4, DdsFourCc("DXT3")), 32), DdsStatus::Ok, "DXT3", 32},
        {"DXT5", Padded(Header(1, 1, DdsFourCc("DXT5")), 16), DdsStatus::Ok, "DXT5", 16},
        {"DXT2 stays raw", Header(4, 4, DdsFourCc("DXT2")), DdsStatus::Unsupported, "DXT2", 0},
        {"DX10 header stays raw", Header(4, 4, DdsFourCc("DX10")), DdsStatus::Unsupported, "DX10", 0},
        {"unprintable code", Header(4, 4, DdsFourCc(std::string("\x01\x02\x03\x04", 4))), DdsStatus::Unsupported,
            "0x04030201", 0},
        {"A8R8G8B8", Padded(Header(3, 2, DdsA8R8G8B8()), 24), DdsStatus::Ok, "A8R8G8B8", 24},
        {"X8R8G8B8", Padded(Header(3, 2, DdsX8R8G8B8()), 24), DdsStatus::Ok, "X8R8G8B8", 24},
        {"A8B8G8R8", Padded(Header(3, 2, DdsA8B8G8R8()), 24), DdsStatus::Ok, "A8B8G8R8", 24},
        {"R8G8B8 rows are not padded", Padded(Header(3, 2, DdsR8G8B8()), 18), DdsStatus::Ok, "R8G8B8", 18},
        {"16-bit RGB stays raw", rgb16, DdsStatus::Unsupported, "RGB 16-bit", 0},
        {"two channels in one byte", overlapping, DdsStatus::Unsupported, "RGB 32-bit", 0},
        {"a mask of half a byte", halfByteMask, DdsStatus::Unsupported, "RGB 32-bit", 0},
        {"luminance stays raw", luminance, DdsStatus::Unsupported, "flags 0x00020000", 0},
        // Sizes: the pixel buffer holds 16-bit sides (DXT sides padded to
        // whole blocks) and at most kMaxTexturePixels pixels.
        {"DXT side 65532", Header(65532, 4, dxt1), DdsStatus::CutShort, "DXT1", 16383ull * 8},
        {"DXT side 65533", Header(65533, 4, dxt1), DdsStatus::TooLarge, "DXT1", 0},
        {"plain side 65535", Header(65535, 1, DdsR8G8B8()), DdsStatus::CutShort, "R8G8B8", 65535ull * 3},
        {"plain side 65536", Header(65536, 1, DdsR8G8B8()), DdsStatus::TooLarge, "R8G8B8", 0},
        {"2^28 pixels", Header(16384, 16384, dxt1), DdsStatus::CutShort, "DXT1", (1ull << 24) * 8},
        {"more than 2^28 pixels", Header(16384, 16385, dxt1), DdsStatus::TooLarge, "DXT1", 0},
        {"sides near 2^32", Header(0xFFFFFFFF, 0xFFFFFFFF, DdsA8R8G8B8()), DdsStatus::TooLarge, "A8R8G8B8", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DdsHeaderInfo info = ReadDdsHeader(c.file);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.formatName, c.formatName);
        EXPECT_EQ(info.imageBytes, c.imageBytes);
        DdsHeaderInfo seen;
        const auto pixels = DecodeDds(c.file, &seen);
        EXPECT_EQ(pixels.has_value(), c.status == DdsStatus::Ok);
        EXPECT_EQ(seen.status, c.status);
    }
}

TEST(DdsHeaderTest, StatusTextsSayWhatIsWrong)
{
    const struct {
        std::vector<uint8_t> file;
        const char* text;
    } cases[] = {
        {Padded(Header(8, 8, DdsFourCc("DXT5")), 64), "DDS DXT5 image of 8 x 8 pixels"},
        {Padded(Header(8, 8, DdsFourCc("DXT5")), 40), "DDS image data cut short: 40 of 64 bytes"},
        {Header(8, 8, DdsFourCc("ATI2")), "DDS pixel format ATI2 cannot be decoded"},
        {Header(70000, 2, DdsA8R8G8B8()), "DDS image too large to decode (70000 x 2 pixels)"},
        {WithField(Header(8, 8, DdsA8R8G8B8()), 4, 0), "DDS header damaged"},
        {std::vector<uint8_t>(200, 0), "not a DDS file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DdsStatusText(ReadDdsHeader(c.file)), c.text);
}

// The pixel at (x, y) of decoded BGRA pixels as 0xAARRGGBB.
uint32_t PixelAt(const TexturePixels& t, uint32_t x, uint32_t y)
{
    return LoadLE32At(t.pixels.data() + (size_t(y) * t.width + x) * 4);
}

uint32_t Rgba(std::span<const uint8_t> rgba, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

int ChannelDistance(uint32_t a, uint32_t b, int shift)
{
    return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
}

// A picture of one solid colour per 4 x 4 block, so that every block encodes
// almost exactly and a pixel tells which block it was decoded from.
std::vector<uint8_t> BlockColoredPicture(uint16_t w, uint16_t h)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            const uint32_t bx = x / 4, by = y / 4;
            p[0] = uint8_t(40 + 50 * bx);
            p[1] = uint8_t(200 - 60 * by);
            p[2] = uint8_t(24 * (bx + by));
            // At least 128, so that DXT1 keeps every block opaque.
            p[3] = uint8_t(255 - 25 * ((bx + 2 * by) % 5));
        }
    return rgba;
}

TEST(DdsDecodeTest, BlockFormatsFillEveryPixelIncludingPartialEdgeBlocks)
{
    // Unlike texture containers, a DDS image is covered by whole blocks
    // padded beyond its edges: the last columns and rows are decoded from
    // the partial blocks, and blocks run ceil(width / 4) to a row.
    for (const char* code : {"DXT1", "DXT3", "DXT5"}) {
        for (const auto& [w, h] : {std::pair<uint16_t, uint16_t> {1, 1}, {5, 3}, {9, 6}, {12, 8}, {14, 13}}) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(w) + "x" + std::to_string(h));
            const std::vector<uint8_t> rgba = BlockColoredPicture(w, h);
            const auto t = DecodeDds(EncodeDds(rgba, w, h, DdsFourCc(code)));
            ASSERT_TRUE(t);
            ASSERT_EQ(t->width, w);
            ASSERT_EQ(t->height, h);
            ASSERT_EQ(t->pixels.size(), size_t(w) * h * 4);
            const std::string dxt1 = "DXT1";
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t got = PixelAt(*t, x, y), want = Rgba(rgba, w, x, y);
                    // Endpoints lose the low bits of each field: 5-bit red
                    // and blue within 8, 6-bit green within 4.
                    EXPECT_LE(ChannelDistance(got, want, 16), 8) << x << "," << y;
                    EXPECT_LE(ChannelDistance(got, want, 8), 4) << x << "," << y;
                    EXPECT_LE(ChannelDistance(got, want, 0), 8) << x << "," << y;
                    // DXT1 is opaque here, DXT3 keeps 4 bits of alpha (v << 4),
                    // DXT5 a block of one alpha exactly.
                    const uint32_t alpha = got >> 24, wanted = want >> 24;
                    if (code == dxt1)
                        EXPECT_EQ(alpha, 255u);
                    else if (std::string(code) == "DXT3")
                        EXPECT_EQ(alpha, std::min(15u, (wanted + 8) / 16) << 4);
                    else
                        EXPECT_EQ(alpha, wanted);
                }
        }
    }
}

TEST(DdsDecodeTest, UncompressedLayoutsPlaceEveryChannel)
{
    // Two pixels of distinct bytes; the expected pixels as 0xAARRGGBB.
    const struct {
        DdsPixelFormatSpec format;
        std::vector<uint8_t> data;
        uint32_t first, second;
    } cases[] = {
        {DdsA8R8G8B8(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, 0x40302010, 0x80706050},
        {DdsX8R8G8B8(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, 0xFF302010, 0xFF706050},
        {DdsA8B8G8R8(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, 0x40102030, 0x80506070},
        {DdsR8G8B8(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, 0xFF302010, 0xFF605040},
        {MaskFormat(24, 0xFF, 0xFF00, 0xFF0000, 0), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, 0xFF102030, 0xFF405060},
        // Alpha in the lowest byte, colour above it.
        {MaskFormat(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80},
            0x10403020, 0x50807060},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const auto t = DecodeDds(WriteDdsFile(2, 1, c.format, c.data));
        ASSERT_TRUE(t);
        EXPECT_EQ(PixelAt(*t, 0, 0), c.first);
        EXPECT_EQ(PixelAt(*t, 1, 0), c.second);
    }
    // An alpha mask without the alpha-pixels flag is not alpha.
    std::vector<uint8_t> file = WriteDdsFile(2, 1, DdsA8R8G8B8(), cases[0].data);
    StoreLE32(&file[80], 0x40);
    const auto opaque = DecodeDds(file);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(PixelAt(*opaque, 0, 0), 0xFF302010u);
}

TEST(DdsDecodeTest, OnlyTheFirstImageIsReadAndExtraBytesAreIgnored)
{
    // A file with mip levels after the first image, and trailing junk.
    const std::vector<uint8_t> rgba = BlockColoredPicture(8, 8);
    std::vector<uint8_t> file = EncodeDds(rgba, 8, 8, DdsFourCc("DXT5"));
    const auto alone = DecodeDds(file);
    file.resize(file.size() + 16 + 16 + 7, 0xA5);
    StoreLE32(&file[28], 4);
    const auto withMips = DecodeDds(file);
    ASSERT_TRUE(alone && withMips);
    EXPECT_TRUE(std::equal(alone->pixels.span().begin(), alone->pixels.span().end(), withMips->pixels.span().begin()));
}

TEST(EntryImageTest, TexturesAndDdsFilesAreImagesAndSayWhyNot)
{
    EXPECT_TRUE(IsImageEntryType(ATEXDXT1));
    EXPECT_TRUE(IsImageEntryType(ATTXDXTL));
    EXPECT_TRUE(IsImageEntryType(DDS));
    for (int32_t type : {Amp, FFNA, MFTBase, NotRead, Sound, Text, Unknown})
        EXPECT_FALSE(IsImageEntryType(type)) << type;

    const std::vector<uint8_t> rgba = BlockColoredPicture(8, 4);
    const std::vector<uint8_t> dds = EncodeDds(rgba, 8, 4, DdsFourCc("DXT1"));
    std::string why = "stale";
    {
        test::CapturedDiagnostics diagnostics;
        const auto decoded = DecodeEntryImage(dds, DDS, why);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 8);
        EXPECT_EQ(why, "");
        EXPECT_EQ(diagnostics.text(), "");
        EXPECT_EQ(ImageVariantText(dds, DDS), "DDS DXT1");
    }
    {
        // A format that is not decoded: a reason, and no diagnostic line.
        test::CapturedDiagnostics diagnostics;
        EXPECT_FALSE(DecodeEntryImage(Header(4, 4, DdsFourCc("BC7X")), DDS, why));
        EXPECT_EQ(why, "DDS pixel format BC7X cannot be decoded");
        EXPECT_EQ(diagnostics.text(), "");
    }
    {
        // A damaged file: a diagnostic line, as for a damaged container.
        test::CapturedDiagnostics diagnostics;
        EXPECT_FALSE(DecodeEntryImage(std::span(dds).first(dds.size() - 1), DDS, why));
        EXPECT_EQ(why, "");
        EXPECT_EQ(diagnostics.text(), "DDS image data cut short: 15 of 16 bytes!\n");
    }
    TextureContainerOptions options;
    options.variant = '5';
    const std::vector<uint8_t> container = EncodeTexture(rgba, 8, 4, options);
    EXPECT_TRUE(DecodeEntryImage(container, ATEXDXT5, why));
    EXPECT_EQ(ImageVariantText(container, ATEXDXT5), "ATEXDXT5");
    EXPECT_FALSE(DecodeEntryImage(dds, Sound, why));
}

TEST(EntryImageTest, HeadersTellThePixelMemoryAndAStopEndsTheDecodeSilently)
{
    const std::vector<uint8_t> dds = EncodeDds(BlockColoredPicture(8, 4), 8, 4, DdsFourCc("DXT1"));
    // A container header that claims 65535 x 4096 texels, and nothing else.
    const std::vector<uint8_t> claiming
        = {'A', 'T', 'E', 'X', 'D', 'X', 'T', '1', 0xFF, 0xFF, 0x00, 0x10, 8, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ImagePixelBytes(dds, DDS), 8u * 4 * 4);
    EXPECT_EQ(ImagePixelBytes(claiming, ATEXDXT1), uint64_t(65535) * 4096 * 4);
    EXPECT_EQ(ImagePixelBytes(claiming, Text), 0u);

    const struct {
        const char* head;
        int32_t type;
        bool image;
    } heads[] = {
        {"ATEX", NotRead, true},
        {"ATTX", NotRead, true},
        {"DDS ", NotRead, true},
        {"ATEX", Unknown, false}, // classified already: not a listed texture
        {";***", NotRead, false},
        {"AT", NotRead, false},
        {"", ATEXDXT5, true},
        {"", DDS, true},
    };
    for (const auto& h : heads) {
        const std::string head = h.head;
        EXPECT_EQ(MayBeImage(std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()), h.type), h.image)
            << h.head << " " << h.type;
    }

    test::CapturedDiagnostics diagnostics;
    const std::atomic<bool> stop {true};
    std::string why;
    EXPECT_FALSE(DecodeEntryImage(claiming, ATEXDXT1, why, &stop));
    EXPECT_FALSE(DecodeEntryImage(dds, DDS, why, &stop));
    EXPECT_EQ(why, "");
    EXPECT_EQ(diagnostics.text(), "");
}

// ImageMagick's DDS writer and reader: a picture with soft alpha written as
// DXT1, DXT5 and uncompressed 32- and 24-bit files; each file is read back by
// ImageMagick and by this decoder.
class ImageMagickDdsTest : public ::testing::Test {
protected:
    static constexpr uint16_t kWidth = 38;
    static constexpr uint16_t kHeight = 22;

    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "ImageMagick runs in the Linux build; a Windows program cannot start it";
#endif
        for (const char* folder : {"/usr/bin", "/usr/local/bin"})
            if (std::filesystem::exists(std::filesystem::path(folder) / "convert"))
                convert_ = std::string(folder) + "/convert";
        if (convert_.empty())
            GTEST_SKIP() << "ImageMagick's convert is not installed (scripts/setup installs it)";
        picture_ = MakeSamplePicture(SamplePicture::Shapes, kWidth, kHeight);
        source_ = dir_.Write("in.rgba", picture_);
    }

    // The DDS file ImageMagick writes, and its own decode of it as RGBA.
    std::vector<uint8_t> Write(const std::string& compression, bool alpha, std::vector<uint8_t>& theirs)
    {
        const std::string dds = (dir_.path() / (compression + (alpha ? "" : "-opaque") + ".dds")).string();
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        std::vector<std::string> args = {"-size", size, "-depth", "8", "rgba:" + source_};
        if (!alpha)
            args.insert(args.end(), {"-alpha", "off"});
        args.insert(args.end(), {"-define", "dds:compression=" + compression, "-define", "dds:mipmaps=0", dds});
        const test::ProcessResult made = test::RunProcess(convert_, args);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        const std::string back = dds + ".rgba";
        const test::ProcessResult read = test::RunProcess(convert_, {dds, "-depth", "8", "rgba:" + back});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        theirs = test::ReadFileBytes(back);
        return test::ReadFileBytes(dds);
    }

    std::string convert_;
    test::TempDir dir_;
    std::vector<uint8_t> picture_;
    std::string source_;
};

TEST_F(ImageMagickDdsTest, BlockFilesAgreeWithinTheDocumentedArithmetic)
{
    // Where the block rules here differ from ImageMagick's reader:
    // endpoints are expanded without bit replication (q << 3 rather than
    // q << 3 | q >> 2: up to 7 lower for 5-bit red and blue, 3 for 6-bit
    // green) and interpolated entries drop their fraction (1 more). DXT5
    // alpha endpoints are exact bytes, so only the dropped fraction remains.
    const struct {
        const char* compression;
        const char* format;
        int redBlue, green, alpha; // alpha 0: DXT1, read as opaque by ImageMagick
    } cases[] = {{"dxt1", "DXT1", 8, 4, 0}, {"dxt5", "DXT5", 8, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compression);
        std::vector<uint8_t> theirs;
        const std::vector<uint8_t> file = Write(c.compression, true, theirs);
        DdsHeaderInfo info;
        const auto ours = DecodeDds(file, &info);
        ASSERT_TRUE(ours) << DdsStatusText(info);
        EXPECT_EQ(info.formatName, c.format);
        ASSERT_EQ(theirs.size(), size_t(kWidth) * kHeight * 4);
        int worst[4] = {};
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint32_t a = PixelAt(*ours, x, y), b = Rgba(theirs, kWidth, x, y);
                // ImageMagick reads DXT1 as opaque: where a three-colour
                // block says "transparent", it gives black.
                if (c.alpha == 0 && (a >> 24) == 0) {
                    EXPECT_EQ(b & 0xFFFFFF, 0u) << x << "," << y;
                    continue;
                }
                worst[0] = std::max(worst[0], ChannelDistance(a, b, 24));
                worst[1] = std::max(worst[1], ChannelDistance(a, b, 16));
                worst[2] = std::max(worst[2], ChannelDistance(a, b, 8));
                worst[3] = std::max(worst[3], ChannelDistance(a, b, 0));
            }
        EXPECT_LE(worst[0], c.alpha);
        EXPECT_LE(worst[1], c.redBlue);
        EXPECT_LE(worst[2], c.green);
        EXPECT_LE(worst[3], c.redBlue);
        // And the decode is that close to the picture itself, so a format
        // both readers got wrong the same way would still show.
        int far = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if ((PixelAt(*ours, x, y) >> 24) == 255
                    && ChannelDistance(PixelAt(*ours, x, y), Rgba(picture_, kWidth, x, y), 8) > 48)
                    ++far;
        EXPECT_LT(far, kWidth * kHeight / 20);
    }
}

TEST_F(ImageMagickDdsTest, UncompressedFilesAgreeExactly)
{
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "32-bit" : "24-bit");
        std::vector<uint8_t> theirs;
        const std::vector<uint8_t> file = Write("none", alpha, theirs);
        DdsHeaderInfo info;
        const auto ours = DecodeDds(file, &info);
        ASSERT_TRUE(ours) << DdsStatusText(info);
        EXPECT_EQ(info.formatName, alpha ? "A8R8G8B8" : "R8G8B8");
        ASSERT_EQ(theirs.size(), size_t(kWidth) * kHeight * 4);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(PixelAt(*ours, x, y), Rgba(theirs, kWidth, x, y)) << x << "," << y;
        if (alpha) {
            // The same bytes as the picture that went in.
            for (uint32_t y = 0; y < kHeight; ++y)
                for (uint32_t x = 0; x < kWidth; ++x)
                    ASSERT_EQ(PixelAt(*ours, x, y), Rgba(picture_, kWidth, x, y)) << x << "," << y;
        }
    }
}

} // namespace
} // namespace vm
