#pragma once
// Plain DDS files ("DDS " followed by a 124-byte header whose pixel format
// describes the data) to 32-bit pixels. Decoded are the block formats DXT1,
// DXT3 and DXT5, through the same block rules as texture containers, and the
// uncompressed 32- and 24-bit layouts whose red, green, blue (and alpha)
// masks each cover one whole byte (A8R8G8B8, X8B8G8R8, R8G8B8 and the like).
// Only the first image of the file (mip level 0) is decoded.
//
// Every header field is untrusted: sizes go through the checked helpers, the
// image is held to the texture decoder's limit (kMaxTexturePixels, sides that
// fit 16 bits), and no byte beyond the file is read.

#include "texture/TextureDecoder.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vm {

// "DDS " and the 124-byte header; the first image follows at once.
constexpr uint32_t kDdsDataOffset = 128;

enum class DdsStatus {
    Ok,
    NotDds,      // no "DDS " magic, or too short to hold the header
    BadHeader,   // a header or pixel-format size field is wrong, or a side is 0
    Unsupported, // a pixel format this decoder does not read
    TooLarge,    // more pixels than the decoder accepts
    CutShort,    // the file ends before the first image does
};

enum class DdsEncoding {
    None,
    Dxt1,
    Dxt3,
    Dxt5,
    Uncompressed,
};

// How one uncompressed pixel is laid out: its size and the byte that holds
// each channel (-1: the channel is absent; alpha then reads as 255).
struct DdsByteLayout {
    uint32_t bytesPerPixel = 0;
    int red = -1;
    int green = -1;
    int blue = -1;
    int alpha = -1;
};

struct [[nodiscard]] DdsHeaderInfo {
    DdsStatus status = DdsStatus::NotDds;
    uint32_t width = 0;
    uint32_t height = 0;
    DdsEncoding encoding = DdsEncoding::None;
    DdsByteLayout layout; // for Uncompressed
    // "DXT1", "DXT3", "DXT5", the uncompressed layout from its highest byte
    // down ("A8R8G8B8", "X8R8G8B8", "B8G8R8"), or for a format that is not
    // read its four-character code or bit count ("ATI2", "RGB 16-bit").
    std::string formatName;
    // Bytes of the first image, and how many the file holds after the header.
    uint64_t imageBytes = 0;
    uint64_t availableBytes = 0;
};

// Reads and checks the header; status Ok means DecodeDds will decode it.
DdsHeaderInfo ReadDdsHeader(std::span<const uint8_t> file);

// What is wrong with a header whose status is not Ok, as one line without
// a line feed ("DDS image data cut short: 100 of 2048 bytes").
std::string DdsStatusText(const DdsHeaderInfo& info);

// Decodes the first image. nullopt when the header is not Ok (`info`, when
// given, says why) or the pixel buffer cannot be allocated. Writes nothing:
// the callers decide what to tell the user. A block-compressed image also
// gives nullopt once `stop` is set (looked at while its pixels are drawn).
[[nodiscard]] std::optional<TexturePixels> DecodeDds(std::span<const uint8_t> file, DdsHeaderInfo* info = nullptr,
    const std::atomic<bool>* stop = nullptr);

} // namespace vm
