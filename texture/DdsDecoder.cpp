#include "texture/DdsDecoder.h"

#include "common/ByteReader.h"
#include "common/CheckedSize.h"
#include "texture/DxtImage.h"

#include <cstring>

namespace vm {
namespace {

// Offsets in the file (the magic included).
constexpr uint64_t kHeaderSizeField = 4; // 124
constexpr uint64_t kHeightField = 12;
constexpr uint64_t kWidthField = 16;
constexpr uint64_t kPixelFormatField = 76; // its size field, 32
constexpr uint64_t kPixelFlagsField = 80;
constexpr uint64_t kFourCcField = 84;
constexpr uint64_t kBitCountField = 88;
constexpr uint64_t kRedMaskField = 92;
constexpr uint64_t kGreenMaskField = 96;
constexpr uint64_t kBlueMaskField = 100;
constexpr uint64_t kAlphaMaskField = 104;

constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Pixel format flags.
constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kFourCc = 0x4;
constexpr uint32_t kRgb = 0x40;

// Blocks of a DXT image are padded to whole 4 x 4 blocks, decoded at the
// padded size and cropped; the padded sides must still fit 16 bits.
constexpr uint32_t kMaxBlockSide = 0xFFFC;
constexpr uint32_t kMaxPlainSide = 0xFFFF;

// The byte a mask covers whole (0xFF, 0xFF00, ...) within a pixel of
// `bytes` bytes; -1 for any other mask.
int MaskByte(uint32_t mask, uint32_t bytes)
{
    for (uint32_t b = 0; b < bytes; ++b)
        if (mask == 0xFFu << (8 * b))
            return int(b);
    return -1;
}

std::string Hex32(uint32_t value)
{
    std::string text = "0x";
    for (int d = 7; d >= 0; --d)
        text += "0123456789ABCDEF"[(value >> (4 * d)) & 0xF];
    return text;
}

// The four characters of a code, or its hex value when one is not printable.
std::string FourCcText(uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char(code >> (8 * i));
        if (c < 0x20 || c > 0x7E)
            return Hex32(code);
        text += c;
    }
    return text;
}

// "A8R8G8B8": each byte of the pixel from the highest down, by the channel
// it holds; X for a byte that none holds.
std::string LayoutName(const DdsByteLayout& l)
{
    std::string name;
    for (int b = int(l.bytesPerPixel) - 1; b >= 0; --b) {
        name += b == l.alpha ? 'A' : b == l.red ? 'R' : b == l.green ? 'G' : b == l.blue ? 'B' : 'X';
        name += '8';
    }
    return name;
}

// The uncompressed layout the masks describe, or nullopt when a mask does
// not cover exactly one byte or two channels share one.
std::optional<DdsByteLayout> ByteLayoutOf(std::span<const uint8_t> file, uint32_t flags, uint32_t bitCount)
{
    if (bitCount != 24 && bitCount != 32)
        return std::nullopt;
    DdsByteLayout l;
    l.bytesPerPixel = bitCount / 8;
    l.red = MaskByte(LoadLE32(file, kRedMaskField), l.bytesPerPixel);
    l.green = MaskByte(LoadLE32(file, kGreenMaskField), l.bytesPerPixel);
    l.blue = MaskByte(LoadLE32(file, kBlueMaskField), l.bytesPerPixel);
    // The alpha mask counts only when the format says it has alpha.
    const uint32_t alphaMask = (flags & kAlphaPixels) ? LoadLE32(file, kAlphaMaskField) : 0;
    l.alpha = alphaMask == 0 ? -1 : MaskByte(alphaMask, l.bytesPerPixel);
    if (l.red < 0 || l.green < 0 || l.blue < 0 || (alphaMask != 0 && l.alpha < 0))
        return std::nullopt;
    if (l.red == l.green || l.red == l.blue || l.green == l.blue || l.alpha == l.red || l.alpha == l.green
        || l.alpha == l.blue)
        return std::nullopt;
    return l;
}

BlockLayout BlockLayoutOf(DdsEncoding encoding)
{
    switch (encoding) {
    case DdsEncoding::Dxt1:
        return BlockLayout::ColorOnly;
    case DdsEncoding::Dxt3:
        return BlockLayout::ExplicitAlpha;
    default:
        return BlockLayout::InterpolatedAlpha;
    }
}

std::optional<TexturePixels> DecodeBlocks(std::span<const uint8_t> image, const DdsHeaderInfo& info,
    const std::atomic<bool>* stop)
{
    const uint32_t paddedWidth = (info.width + 3) & ~3u;
    const uint32_t paddedHeight = (info.height + 3) & ~3u;
    std::optional<ByteBuffer> padded = DecodeBlockImage(BlockLayoutOf(info.encoding), image, uint16_t(paddedWidth),
        uint16_t(paddedHeight), BlockLoop::Fastest, stop);
    if (!padded)
        return std::nullopt;
    TexturePixels result;
    result.width = uint16_t(info.width);
    result.height = uint16_t(info.height);
    if (paddedWidth == info.width && paddedHeight == info.height) {
        result.pixels = std::move(*padded);
        return result;
    }
    // The blocks' pixels beyond the image's right and bottom edges go.
    std::optional<ByteBuffer> cropped = ByteBuffer::Zeroed(size_t(info.width) * info.height * 4);
    if (!cropped)
        return std::nullopt;
    const size_t rowBytes = size_t(info.width) * 4;
    for (uint32_t y = 0; y < info.height; ++y)
        std::memcpy(cropped->data() + y * rowBytes, padded->data() + size_t(y) * paddedWidth * 4, rowBytes);
    result.pixels = std::move(*cropped);
    return result;
}

std::optional<TexturePixels> DecodeUncompressed(std::span<const uint8_t> image, const DdsHeaderInfo& info)
{
    const size_t pixelCount = size_t(info.width) * info.height;
    std::optional<ByteBuffer> pixels = ByteBuffer::Zeroed(pixelCount * 4);
    if (!pixels)
        return std::nullopt;
    const DdsByteLayout& l = info.layout;
    const uint8_t* in = image.data();
    uint8_t* out = pixels->data();
    for (size_t i = 0; i < pixelCount; ++i, in += l.bytesPerPixel, out += 4) {
        out[0] = in[l.blue];
        out[1] = in[l.green];
        out[2] = in[l.red];
        out[3] = l.alpha >= 0 ? in[l.alpha] : 255;
    }
    TexturePixels result;
    result.pixels = std::move(*pixels);
    result.width = uint16_t(info.width);
    result.height = uint16_t(info.height);
    return result;
}

} // namespace

DdsHeaderInfo ReadDdsHeader(std::span<const uint8_t> file)
{
    DdsHeaderInfo info;
    if (file.size() < kDdsDataOffset || std::memcmp(file.data(), "DDS ", 4) != 0)
        return info;
    info.availableBytes = file.size() - kDdsDataOffset;
    info.width = LoadLE32(file, kWidthField);
    info.height = LoadLE32(file, kHeightField);
    if (LoadLE32(file, kHeaderSizeField) != kHeaderSize || LoadLE32(file, kPixelFormatField) != kPixelFormatSize
        || info.width == 0 || info.height == 0) {
        info.status = DdsStatus::BadHeader;
        return info;
    }

    const uint32_t flags = LoadLE32(file, kPixelFlagsField);
    const uint32_t bitCount = LoadLE32(file, kBitCountField);
    if (flags & kFourCc) {
        const uint32_t code = LoadLE32(file, kFourCcField);
        info.formatName = FourCcText(code);
        if (info.formatName == "DXT1")
            info.encoding = DdsEncoding::Dxt1;
        else if (info.formatName == "DXT3")
            info.encoding = DdsEncoding::Dxt3;
        else if (info.formatName == "DXT5")
            info.encoding = DdsEncoding::Dxt5;
    } else if (flags & kRgb) {
        if (std::optional<DdsByteLayout> layout = ByteLayoutOf(file, flags, bitCount)) {
            info.encoding = DdsEncoding::Uncompressed;
            info.layout = *layout;
            info.formatName = LayoutName(*layout);
        } else {
            info.formatName = "RGB " + std::to_string(bitCount) + "-bit";
        }
    } else {
        info.formatName = "flags " + Hex32(flags);
    }
    if (info.encoding == DdsEncoding::None) {
        info.status = DdsStatus::Unsupported;
        return info;
    }

    // Limits of the texture decoder: the pixel count, and sides that the
    // pixel buffer's 16-bit size (with block padding) can hold.
    const bool blocks = info.encoding != DdsEncoding::Uncompressed;
    const uint32_t maxSide = blocks ? kMaxBlockSide : kMaxPlainSide;
    const uint64_t paddedPixels
        = blocks ? uint64_t((info.width + 3) & ~3u) * ((info.height + 3) & ~3u) : uint64_t(info.width) * info.height;
    if (info.width > maxSide || info.height > maxSide || paddedPixels > kMaxTexturePixels) {
        info.status = DdsStatus::TooLarge;
        return info;
    }

    std::optional<uint64_t> bytes;
    if (blocks) {
        const uint64_t blockCount = uint64_t((info.width + 3) / 4) * ((info.height + 3) / 4);
        bytes = CheckedMul(blockCount, info.encoding == DdsEncoding::Dxt1 ? 8 : 16);
    } else {
        bytes = CheckedMul(uint64_t(info.width) * info.height, info.layout.bytesPerPixel);
    }
    // Within the limits above neither product can overflow; checked anyway.
    if (!bytes) {
        info.status = DdsStatus::TooLarge;
        return info;
    }
    info.imageBytes = *bytes;
    info.status = info.availableBytes < info.imageBytes ? DdsStatus::CutShort : DdsStatus::Ok;
    return info;
}

std::string DdsStatusText(const DdsHeaderInfo& info)
{
    switch (info.status) {
    case DdsStatus::Ok:
        return "DDS " + info.formatName + " image of " + std::to_string(info.width) + " x "
            + std::to_string(info.height) + " pixels";
    case DdsStatus::NotDds:
        return "not a DDS file";
    case DdsStatus::BadHeader:
        return "DDS header damaged";
    case DdsStatus::Unsupported:
        return "DDS pixel format " + info.formatName + " cannot be decoded";
    case DdsStatus::TooLarge:
        return "DDS image too large to decode (" + std::to_string(info.width) + " x " + std::to_string(info.height)
            + " pixels)";
    case DdsStatus::CutShort:
        return "DDS image data cut short: " + std::to_string(info.availableBytes) + " of "
            + std::to_string(info.imageBytes) + " bytes";
    }
    return {};
}

std::optional<TexturePixels> DecodeDds(std::span<const uint8_t> file, DdsHeaderInfo* infoOut,
    const std::atomic<bool>* stop)
{
    const DdsHeaderInfo info = ReadDdsHeader(file);
    if (infoOut)
        *infoOut = info;
    if (info.status != DdsStatus::Ok)
        return std::nullopt;
    // The header checked that the first image lies within the file.
    const std::span<const uint8_t> image = file.subspan(kDdsDataOffset, size_t(info.imageBytes));
    if (info.encoding == DdsEncoding::Uncompressed)
        return DecodeUncompressed(image, info);
    return DecodeBlocks(image, info, stop);
}

} // namespace vm
