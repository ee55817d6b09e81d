#include "common/ByteBuffer.h"

#include <cstring>

namespace vm {

std::optional<ByteBuffer> ByteBuffer::Zeroed(size_t n)
{
    ByteBuffer buffer;
    // calloc(0) may return null; one byte keeps data() valid for empty buffers.
    void* p = std::calloc(n == 0 ? 1 : n, 1);
    if (p == nullptr)
        return std::nullopt;
    buffer.data_.reset(static_cast<uint8_t*>(p));
    buffer.size_ = n;
    return buffer;
}

std::optional<ByteBuffer> ByteBuffer::CopyOf(std::span<const uint8_t> bytes)
{
    auto buffer = Zeroed(bytes.size());
    if (buffer && !bytes.empty())
        std::memcpy(buffer->data(), bytes.data(), bytes.size());
    return buffer;
}

} // namespace vm
