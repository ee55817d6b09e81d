#pragma once
// Writes ATEX / ATTX texture containers: the 20-byte header, the run-coded
// sub-streams chosen by streamFlags and the raw block data, laid out exactly
// as the texture decoder reads them. Also makes a few procedural pictures for
// the sample archive, tests and benchmarks.

#include "texture/DxtBlock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vm {

struct TextureContainerOptions {
    // "ATEX" or "ATTX" (any four bytes are written as given).
    std::array<char, 4> magic = {'A', 'T', 'E', 'X'};
    // Fourth byte of the format "DXT?": '1', '2', '3', '4', '5', 'N', 'L', or
    // any other character for a variant the decoder refuses ('A' is written
    // with 16-byte interpolated alpha blocks).
    char variant = '5';
    // Written to the header as given. A sub-stream is emitted only where the
    // decoder honours its bit; other bits are carried without effect.
    uint32_t streamFlags = 0;
    // Preamble colour (red, green, blue) of the solid-colour runs; when empty
    // the colour of the most common solid block is used.
    std::optional<std::array<uint8_t, 3>> solidColor;
    // Preamble value of the alpha runs (4-bit for explicit, 8-bit for
    // interpolated alpha); when empty the most common constant block alpha.
    std::optional<uint8_t> runAlpha;
};

// The block layout the writer uses for a variant character.
BlockLayout WriterLayoutForVariant(char variant);

// A container holding the given block array of (width * height) / 16 blocks
// (missing blocks are written as zero). Blocks that a honoured sub-stream can
// reproduce exactly, pixel for pixel, are coded as runs; the rest go raw. With
// MirroredBorders honoured, border blocks are not stored at all: the decoder
// rebuilds them from their mirrored neighbours.
std::vector<uint8_t> WriteTextureContainer(std::span<const uint8_t> blocks, uint16_t width, uint16_t height,
    const TextureContainerOptions& options);

// Encodes RGBA pixels (bytes red, green, blue, alpha) into blocks of the
// variant's layout and writes the container. When no solid colour is given,
// the colour of the most common one-colour block of the picture is used.
std::vector<uint8_t> EncodeTexture(std::span<const uint8_t> rgba, uint16_t width, uint16_t height,
    const TextureContainerOptions& options);

// What the decoder should rebuild from a container written from `blocks`:
// the same array with border blocks replaced by their mirrored sources when
// MirroredBorders is honoured for this layout and size.
std::vector<uint8_t> ExpectedDecodedBlocks(std::span<const uint8_t> blocks, BlockLayout layout, uint16_t width,
    uint16_t height, uint32_t streamFlags);

enum class SamplePicture {
    Gradient, // opaque diagonal colour gradient
    Shapes,   // checkerboard with a soft-edged translucent disc and a clear hole
    Logo,     // a shaded emblem on a transparent background
};

// A width x height RGBA picture (bytes red, green, blue, alpha).
std::vector<uint8_t> MakeSamplePicture(SamplePicture kind, uint16_t width, uint16_t height);

} // namespace vm
