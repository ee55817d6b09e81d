/*
 * Takes zeroed memory from calloc or from a mapping and keeps with the pointer which of the two it
 * was, so that destruction releases it the matching way.
 */
#include "common/ByteBuffer.h"

#include "common/LargeAllocation.h"

#include <cstring>

namespace vm {

void ByteBuffer::Releaser::operator()(uint8_t* p) const
{
    if (mappedBytes != 0)
        UnmapLarge(p, mappedBytes);
    else
        std::free(p);
}

std::optional<ByteBuffer> ByteBuffer::Zeroed(size_t n)
{
    ByteBuffer buffer;
    if (IsMappedAllocation(n)) {
        void* p = MapLarge(n);
        if (p == nullptr)
            return std::nullopt;
        buffer.data_ = std::unique_ptr<uint8_t[], Releaser>(static_cast<uint8_t*>(p), Releaser {n});
        buffer.size_ = n;
        return buffer;
    }
    // calloc(0) may return null; one byte keeps data() valid for empty buffers.
    void* p = std::calloc(n == 0 ? 1 : n, 1);
    if (p == nullptr)
        return std::nullopt;
    // reset keeps the default Releaser, whose mappedBytes of 0 selects std::free.
    buffer.data_.reset(static_cast<uint8_t*>(p));
    buffer.size_ = n;
    return buffer;
}

std::optional<ByteBuffer> ByteBuffer::CopyOf(std::span<const uint8_t> bytes)
{
    auto buffer = Zeroed(bytes.size());
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (buffer && !bytes.empty())
        std::memcpy(buffer->data(), bytes.data(), bytes.size());
    return buffer;
}

} // namespace vm
