#pragma once
// The image decoder: a whole array of DXT blocks (stored one after another,
// or split into planes) to a buffer of 32-bit pixels, laid out as DxtBlock.h
// describes.

#include "common/ByteBuffer.h"
#include "texture/DxtBlock.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

namespace vm {

// Which loop the image decoder runs: the fastest this processor has, or the
// portable one (the two give identical pixels; tests compare them).
enum class BlockLoop { Fastest, Portable };

// Whether BlockLoop::Fastest is a vector loop on this processor and build
// (otherwise it is the portable one).
bool FastestBlockLoopIsVectorised();

// Decodes a row-major block array into a new zero-filled pixel buffer of
// width * height * 4 bytes. Only whole blocks are drawn: pixels right of the
// last whole block column or below the last whole block row stay transparent
// black, and blocks past (width / 4) * (height / 4) are not used. Blocks that
// the array is too short to hold are left transparent black as well.
// nullopt when the buffer cannot be allocated, or when `stop` (looked at
// between bands of about a million pixels) was set.
[[nodiscard]] std::optional<ByteBuffer> DecodeBlockImage(BlockLayout layout, std::span<const uint8_t> blocks,
    uint16_t width, uint16_t height, BlockLoop loop = BlockLoop::Fastest, const std::atomic<bool>* stop = nullptr);

// The same for blocks stored as planes, as a container's raw data holds them
// when no run sub-stream precedes it: `blockCount` alpha parts (none for
// ColorOnly), then as many endpoint words, then as many index words. With
// `planes` shorter than that no block is drawn.
[[nodiscard]] std::optional<ByteBuffer> DecodePlanarBlockImage(BlockLayout layout, std::span<const uint8_t> planes,
    uint64_t blockCount, uint16_t width, uint16_t height, BlockLoop loop = BlockLoop::Fastest,
    const std::atomic<bool>* stop = nullptr);

} // namespace vm
