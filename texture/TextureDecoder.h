#pragma once
// Decoding of ATEX / ATTX texture containers into 32-bit pixels.
//
// A container is a 20-byte header followed by a block stream: optional
// run-length coded sub-streams that fill whole blocks of constant alpha,
// constant colour or full transparency, then the remaining block data raw.
// Malformed containers write fixed texts through WriteDiagnostic.

#include "common/ByteBuffer.h"
#include "texture/DxtBlock.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

namespace vm {

// streamFlags bits: which run sub-streams precede the raw block data. A bit
// is honoured only with the layout (and size) given beside it.
enum TextureStreamFlag : uint32_t {
    TransparentRuns = 0x01,       // ColorOnly
    ExplicitAlphaRuns = 0x02,     // ExplicitAlpha
    InterpolatedAlphaRuns = 0x04, // InterpolatedAlpha
    SolidColorRuns = 0x08,        // every layout
    MirroredBorders = 0x10,       // ExplicitAlpha at 256 x 256
};

constexpr uint32_t kTextureHeaderSize = 20;

// The header fields, read little-endian; bytes beyond the entry read as 0.
struct TextureHeader {
    uint8_t magic[4] = {};
    uint8_t format[4] = {};
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t streamSize = 0; // bytes from offset 12 to the end of the block stream
    uint32_t streamFlags = 0;

    char variant() const { return char(format[3]); }
};

TextureHeader ReadTextureHeader(std::span<const uint8_t> entry);

// The block layout of a format variant character ('1', '2', '3', 'N', '4',
// '5', 'L'), or nullopt for any other (DXTA included).
[[nodiscard]] std::optional<BlockLayout> LayoutForVariant(char variant);

// Pixels of a decoded texture: width * height pixels, bytes blue, green, red,
// alpha, rows top to bottom, stride width * 4.
struct TexturePixels {
    ByteBuffer pixels;
    uint16_t width = 0;
    uint16_t height = 0;
};

// Largest image the decoder accepts (16384 x 16384, a 1 GiB pixel buffer).
// Every pixel of an accepted image is written, so a header that claims more
// is refused rather than allowed to commit tens of gigabytes.
constexpr uint64_t kMaxTexturePixels = uint64_t(1) << 28;

// How a container's decode ended.
enum class TextureStatus {
    Decoded,
    NotContainer, // no ATEX / ATTX magic
    NotDxt,       // the format is not one of the DXT ones
    Unsupported,  // a DXT variant this decoder does not read
    TooLarge,     // more pixels than kMaxTexturePixels
    OutOfMemory,  // the blocks or the pixels could not be allocated
    Stopped,      // `stop` was set
};

struct [[nodiscard]] TextureDecodeResult {
    TextureStatus status = TextureStatus::NotContainer;
    TexturePixels image; // empty unless decoded

    bool ok() const { return status == TextureStatus::Decoded; }
};

// Decodes a whole container entry. A container that is not decodable
// (every status but Decoded and Stopped) also writes its message. Never
// reads outside `entry`. `stop` is looked at while the pixels are drawn.
TextureDecodeResult DecodeTexture(std::span<const uint8_t> entry, const std::atomic<bool>* stop = nullptr);

// Expands the container's block stream into `blocks`, which holds
// (width * height) / 16 blocks of the layout's size, zero-filled by the
// caller. Blocks the stream does not reach stay as they are. Returns false
// only when its working memory cannot be had.
[[nodiscard]] bool DecodeBlockStream(std::span<const uint8_t> entry, BlockLayout layout, uint16_t width,
    uint16_t height, std::span<uint8_t> blocks);

// Multiplies blue, green and red of every pixel by its alpha / 255 (fraction
// dropped); alpha stays.
void PremultiplyAlpha(std::span<uint8_t> pixels);

// Mirrored borders of 256 x 256 textures: the outer two block rows and
// columns of each 128 x 128 quarter are mirrored copies of their neighbours.
bool IsMirroredBorderBlock(uint32_t blockIndex);
// The inner block a border block is copied from, and which mirrors apply.
struct MirrorSource {
    uint32_t blockIndex = 0;
    bool horizontal = false;
    bool vertical = false;
};
MirrorSource MirroredBorderSource(uint32_t blockIndex);

} // namespace vm
