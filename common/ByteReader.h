#pragma once
// Bounds-checked little-endian reads from untrusted bytes. Every read of
// outside data goes through these: a read that would pass the end of the span
// yields zero for the missing bytes instead of touching memory beyond it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vm {

// Little-endian loads from a pointer the caller has checked to hold enough
// bytes (the fast path of bulk parsers). Byte by byte, so alignment and the
// host's byte order do not matter; compilers turn these into single loads.
inline uint16_t LoadLE16At(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadLE32At(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadLE64At(const uint8_t* p) { return uint64_t(LoadLE32At(p)) | (uint64_t(LoadLE32At(p + 4)) << 32); }

inline uint8_t LoadU8(std::span<const uint8_t> bytes, uint64_t offset)
{
    return offset < bytes.size() ? bytes[offset] : 0;
}

inline uint16_t LoadLE16(std::span<const uint8_t> bytes, uint64_t offset)
{
    return static_cast<uint16_t>(LoadU8(bytes, offset) | (LoadU8(bytes, offset + 1) << 8));
}

inline uint32_t LoadLE32(std::span<const uint8_t> bytes, uint64_t offset)
{
    if (offset <= bytes.size() && bytes.size() - offset >= 4)
        return LoadLE32At(bytes.data() + offset);
    return uint32_t(LoadU8(bytes, offset)) | (uint32_t(LoadU8(bytes, offset + 1)) << 8)
        | (uint32_t(LoadU8(bytes, offset + 2)) << 16) | (uint32_t(LoadU8(bytes, offset + 3)) << 24);
}

inline uint64_t LoadLE64(std::span<const uint8_t> bytes, uint64_t offset)
{
    return uint64_t(LoadLE32(bytes, offset)) | (uint64_t(LoadLE32(bytes, offset + 4)) << 32);
}

// Writes for the writer library and tests (buffers they own).
inline void StoreLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void StoreLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline void StoreLE64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace vm
