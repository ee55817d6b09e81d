/*
 * Decodes raw DEFLATE streams with libdeflate, ISA-L or zlib behind one interface. The constructor
 * prepares the chosen library's state, Decode reuses it for each stream, and the destructor
 * releases it. Calls share that state, so one decoder must not run two Decode calls at once.
 */
#include "bench/ReferenceDecoders.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

namespace vm::bench {

// Only the member matching library_ is put to use; the other two keep their null or zero start
// values.
struct ReferenceDecoder::State {
    libdeflate_decompressor* libdeflate = nullptr;
    z_stream zlib {};
    inflate_state isal {};
};

const char* LibraryName(DeflateLibrary library)
{
    switch (library) {
    case DeflateLibrary::Libdeflate:
        return "libdeflate";
    case DeflateLibrary::IsaL:
        return "ISA-L";
    case DeflateLibrary::Zlib:
        return "zlib";
    }
    return "?";
}

ReferenceDecoder::ReferenceDecoder(DeflateLibrary library)
    : library_(library)
    , state_(std::make_unique<State>())
{
    if (library_ == DeflateLibrary::Libdeflate)
        state_->libdeflate = libdeflate_alloc_decompressor();
    // Negative window bits make zlib expect raw DEFLATE without header or checksum; 15 allows the
    // full 32 KiB window.
    if (library_ == DeflateLibrary::Zlib)
        inflateInit2(&state_->zlib, -15);
}

ReferenceDecoder::~ReferenceDecoder()
{
    if (state_->libdeflate != nullptr)
        libdeflate_free_decompressor(state_->libdeflate);
    if (library_ == DeflateLibrary::Zlib)
        inflateEnd(&state_->zlib);
}

std::optional<ByteBuffer> ReferenceDecoder::Decode(std::span<const uint8_t> deflate, size_t contentSize)
{
    std::optional<ByteBuffer> out = ByteBuffer::Zeroed(contentSize);
    if (!out)
        return std::nullopt;
    bool ok = false;
    switch (library_) {
    case DeflateLibrary::Libdeflate: {
        size_t actual = 0;
        // Given &actual, libdeflate reports success even for short output, so the size must be
        // compared as well.
        ok = libdeflate_deflate_decompress(state_->libdeflate, deflate.data(), deflate.size(), out->data(), out->size(),
                 &actual)
                == LIBDEFLATE_SUCCESS
            && actual == contentSize;
        break;
    }
    case DeflateLibrary::IsaL: {
        inflate_state& s = state_->isal;
        // Clears the fields set below, so it has to come first.
        isal_inflate_init(&s);
        s.next_in = const_cast<uint8_t*>(deflate.data());
        s.avail_in = uint32_t(deflate.size());
        s.next_out = out->data();
        s.avail_out = uint32_t(out->size());
        s.crc_flag = ISAL_DEFLATE;
        ok = isal_inflate_stateless(&s) == ISAL_DECOMP_OK && s.total_out == contentSize;
        break;
    }
    case DeflateLibrary::Zlib: {
        z_stream& z = state_->zlib;
        // Keeps zlib's allocations but zeroes total_out, which the size check relies on.
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(deflate.data());
        z.avail_in = uInt(deflate.size());
        z.next_out = out->data();
        z.avail_out = uInt(out->size());
        // With contentSize 100, a stream of 120 bytes never reaches Z_STREAM_END, and one of 80
        // ends with total_out 80; both fail.
        ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == contentSize;
        break;
    }
    }
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace vm::bench
