#include "platform/imaging/BmpEncoder.h"

#include <cstdint>
#include <new>

namespace vm {
namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
// 100 pixels per inch, in pixels per metre.
constexpr uint32_t kPixelsPerMetre = 3937;

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

} // namespace

bool EncodeBmp(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, std::vector<uint8_t>& bmp,
    std::string& error)
{
    bmp.clear();
    if (width == 0 || height == 0 || bgra.size() / 4 / width < height) {
        error = "there is no image";
        return false;
    }
    // Rows of three bytes per pixel, padded to whole 32-bit words; sizes
    // and sides are stored in 32 bits (sides as signed numbers).
    const uint64_t rowBytes = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t pixelBytes = rowBytes * height;
    const uint64_t fileBytes = kFileHeaderBytes + kInfoHeaderBytes + pixelBytes;
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || fileBytes > 0xFFFFFFFFu) {
        error = "the BMP encoder refused the image (it is too large for a bitmap)";
        return false;
    }
    try {
        bmp.resize(size_t(fileBytes));
    } catch (const std::bad_alloc&) {
        bmp.clear();
        bmp.shrink_to_fit();
        error = "not enough memory to encode the image";
        return false;
    }
    uint8_t* p = bmp.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, uint32_t(fileBytes));
    Put32(p + 6, 0); // reserved
    Put32(p + 10, kFileHeaderBytes + kInfoHeaderBytes);
    uint8_t* info = p + kFileHeaderBytes;
    Put32(info, kInfoHeaderBytes);
    Put32(info + 4, width);
    Put32(info + 8, height); // positive: the last row comes first
    Put16(info + 12, 1);     // planes
    Put16(info + 14, 24);    // bits per pixel
    Put32(info + 16, 0);     // not compressed
    Put32(info + 20, uint32_t(pixelBytes));
    Put32(info + 24, kPixelsPerMetre);
    Put32(info + 28, kPixelsPerMetre);
    Put32(info + 32, 0); // no palette
    Put32(info + 36, 0);
    uint8_t* rows = info + kInfoHeaderBytes;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = bgra.data() + size_t(height - 1 - y) * width * 4;
        uint8_t* row = rows + size_t(y) * rowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            row[3 * size_t(x)] = source[4 * size_t(x)];
            row[3 * size_t(x) + 1] = source[4 * size_t(x) + 1];
            row[3 * size_t(x) + 2] = source[4 * size_t(x) + 2];
        }
        // The padding stays zero, as resize() made it.
    }
    return true;
}

} // namespace vm
