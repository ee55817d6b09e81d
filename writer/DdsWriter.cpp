/*
 * Builds a DDS file in memory, either around image data that is already encoded or from an RGBA
 * picture. A pixel format spec steers both the header and the pixel path: a non-empty
 * four-character code means 4x4 blocks, an empty one means whole pixels laid out by masks.
 * EncodeDds turns the picture into that data and passes it to WriteDdsFile, which puts the header
 * in front. Nothing is kept between calls.
 */
#include "writer/DdsWriter.h"

#include "common/ByteReader.h"
#include "writer/DxtEncoder.h"

#include <algorithm>
#include <cstring>

namespace vm {
namespace {

// Header flags: caps, height, width, pixel format, and linear size for
// block formats or pitch for uncompressed ones.
constexpr uint32_t kRequiredFlags = 0x1 | 0x2 | 0x4 | 0x1000;
constexpr uint32_t kPitchFlag = 0x8;
constexpr uint32_t kLinearSizeFlag = 0x80000;
constexpr uint32_t kTextureCaps = 0x1000;

// The byte of a pixel that a whole-byte mask covers.
int ByteOfMask(uint32_t mask)
{
    // Mask 0xFF00 gives byte 1. A zero mask, or one that is not exactly one whole byte, gives -1,
    // which EncodeDds takes as a channel to leave out.
    for (int b = 0; b < 4; ++b)
        if (mask == 0xFFu << (8 * b))
            return b;
    return -1;
}

} // namespace

// Masks apply to the pixel as a little-endian number, so red mask 0xFF0000 is byte 2 and the bytes
// in the file run blue, green, red, alpha.
DdsPixelFormatSpec DdsA8R8G8B8() { return {"", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}; }
DdsPixelFormatSpec DdsX8R8G8B8() { return {"", 32, 0xFF0000, 0xFF00, 0xFF, 0}; }
DdsPixelFormatSpec DdsA8B8G8R8() { return {"", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}; }
DdsPixelFormatSpec DdsR8G8B8() { return {"", 24, 0xFF0000, 0xFF00, 0xFF, 0}; }
DdsPixelFormatSpec DdsFourCc(const std::string& code) { return {code}; }

std::vector<uint8_t> DdsHeaderBytes(uint32_t width, uint32_t height, const DdsPixelFormatSpec& format)
{
    // Fields that are not stored below, such as depth and the reserved words, rely on this zero
    // fill.
    std::vector<uint8_t> h(128, 0);
    std::memcpy(h.data(), "DDS ", 4);
    const bool blocks = !format.fourCc.empty();
    StoreLE32(&h[4], 124);
    StoreLE32(&h[8], kRequiredFlags | (blocks ? kLinearSizeFlag : kPitchFlag));
    StoreLE32(&h[12], height);
    StoreLE32(&h[16], width);
    const uint32_t blockBytes = format.fourCc == "DXT1" ? 8 : 16;
    // Linear size covers the whole image with partial blocks rounded up: 128x128 in DXT5 is 32 *
    // 32 * 16 = 16384. Pitch covers one row: 90 pixels of 32 bits are 360.
    StoreLE32(&h[20], blocks ? ((width + 3) / 4) * ((height + 3) / 4) * blockBytes : width * (format.bitCount / 8));
    StoreLE32(&h[28], 1); // one mip level
    StoreLE32(&h[76], 32);
    if (blocks) {
        StoreLE32(&h[80], 0x4);
        // A code shorter than four characters leaves zero bytes behind it, and a longer one is
        // cut.
        for (size_t i = 0; i < 4 && i < format.fourCc.size(); ++i)
            h[84 + i] = uint8_t(format.fourCc[i]);
    } else {
        StoreLE32(&h[80], 0x40 | (format.alphaMask ? 0x1 : 0));
        StoreLE32(&h[88], format.bitCount);
        StoreLE32(&h[92], format.redMask);
        StoreLE32(&h[96], format.greenMask);
        StoreLE32(&h[100], format.blueMask);
        StoreLE32(&h[104], format.alphaMask);
    }
    StoreLE32(&h[108], kTextureCaps);
    return h;
}

std::vector<uint8_t> WriteDdsFile(uint32_t width, uint32_t height, const DdsPixelFormatSpec& format,
    std::span<const uint8_t> data)
{
    std::vector<uint8_t> file = DdsHeaderBytes(width, height, format);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

std::vector<uint8_t> EncodeDds(std::span<const uint8_t> rgba, uint16_t width, uint16_t height,
    const DdsPixelFormatSpec& format)
{
    std::vector<uint8_t> data;
    if (!format.fourCc.empty()) {
        const BlockLayout layout = format.fourCc == "DXT1" ? BlockLayout::ColorOnly
            : format.fourCc == "DXT3"                      ? BlockLayout::ExplicitAlpha
                                                           : BlockLayout::InterpolatedAlpha;
        // EncodeBlocks divides the sides by 4 and drops the remainder, so they are rounded up
        // first: 90 becomes 92, and 60 stays.
        const uint16_t pw = uint16_t((width + 3) & ~3), ph = uint16_t((height + 3) & ~3);
        std::vector<uint8_t> padded(size_t(pw) * ph * 4);
        for (uint32_t y = 0; y < ph; ++y)
            for (uint32_t x = 0; x < pw; ++x)
                std::memcpy(&padded[(size_t(y) * pw + x) * 4],
                    &rgba[(size_t(std::min<uint32_t>(y, height - 1u)) * width + std::min<uint32_t>(x, width - 1u)) * 4],
                    4);
        data = EncodeBlocks(layout, padded, pw, ph);
    } else {
        const uint32_t bytes = format.bitCount / 8;
        const int r = ByteOfMask(format.redMask), g = ByteOfMask(format.greenMask), b = ByteOfMask(format.blueMask),
                  a = ByteOfMask(format.alphaMask);
        data.assign(size_t(width) * height * bytes, 0);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            uint8_t* out = &data[i * bytes];
            const uint8_t* in = &rgba[i * 4];
            const int channelByte[4] = {r, g, b, a};
            // A channel without a byte is skipped, so the fourth byte of an X8R8G8B8 pixel stays 0
            // from the fill above.
            for (int c = 0; c < 4; ++c)
                if (channelByte[c] >= 0)
                    out[channelByte[c]] = in[c];
        }
    }
    // The header gets the picture's own size, not the padded one; a reader rounds up to whole
    // blocks itself.
    return WriteDdsFile(width, height, format, data);
}

} // namespace vm
