#pragma once
// Writes plain DDS files: the "DDS " magic, the 124-byte header with its pixel
// format, and the first image (no mip levels). For test fixtures, the fuzz
// seeds and the sample archive.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

struct DdsPixelFormatSpec {
    // A four-character code ("DXT1", "DXT3", "DXT5", or any other); empty
    // for an uncompressed format described by the masks below.
    std::string fourCc;
    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0; // with a mask the alpha-pixels flag is set
};

// The common layouts.
DdsPixelFormatSpec DdsA8R8G8B8();
DdsPixelFormatSpec DdsX8R8G8B8();
DdsPixelFormatSpec DdsA8B8G8R8();
DdsPixelFormatSpec DdsR8G8B8();
DdsPixelFormatSpec DdsFourCc(const std::string& code);

// The 128 bytes before the image data.
std::vector<uint8_t> DdsHeaderBytes(uint32_t width, uint32_t height, const DdsPixelFormatSpec& format);

// A whole file: the header and `data` as given.
std::vector<uint8_t> WriteDdsFile(uint32_t width, uint32_t height, const DdsPixelFormatSpec& format,
    std::span<const uint8_t> data);

// Encodes an RGBA picture (bytes red, green, blue, alpha) as a DDS file: DXT1,
// DXT3 and DXT5 through the writer's block encoder, the picture padded to
// whole blocks by repeating its last column and row; uncompressed layouts by
// their masks.
std::vector<uint8_t> EncodeDds(std::span<const uint8_t> rgba, uint16_t width, uint16_t height,
    const DdsPixelFormatSpec& format);

} // namespace vm
