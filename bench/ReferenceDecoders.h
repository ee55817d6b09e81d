#pragma once
// The DEFLATE decoders our decoder is compared with, behind one call: each
// decodes a raw DEFLATE stream into a fresh zero-filled buffer of the
// content's size, from the same allocator that Decode takes its content
// from, so that a comparison is of decoding and not of memory. Each keeps
// its own state between calls, as a program decoding many entries would.

#include "common/ByteBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vm::bench {

enum class DeflateLibrary { Libdeflate, IsaL, Zlib };

// "libdeflate", "ISA-L", "zlib".
const char* LibraryName(DeflateLibrary library);

class ReferenceDecoder {
public:
    explicit ReferenceDecoder(DeflateLibrary library);
    ~ReferenceDecoder();
    ReferenceDecoder(const ReferenceDecoder&) = delete;
    ReferenceDecoder& operator=(const ReferenceDecoder&) = delete;

    // The content, or nullopt when the stream does not decode to exactly
    // `contentSize` bytes.
    std::optional<ByteBuffer> Decode(std::span<const uint8_t> deflate, size_t contentSize);

private:
    struct State;
    DeflateLibrary library_;
    std::unique_ptr<State> state_;
};

} // namespace vm::bench
