/*
 * Passes a content from the thread that fills it to threads that show it, through atomics for
 * address, length and final byte count; Allocate comes first, then Publish as bytes become final,
 * and Take ends the sharing.
 */
#include "archive/GrowingContent.h"

#include <algorithm>

namespace vm {

bool GrowingContent::Allocate(size_t length)
{
    std::optional<ByteBuffer> buffer = ByteBuffer::Zeroed(length);
    if (!buffer)
        return false;
    buffer_ = std::move(*buffer);
    size_.store(buffer_.size(), std::memory_order_release);
    data_.store(buffer_.data(), std::memory_order_release);
    return true;
}

void GrowingContent::Publish(size_t bytes)
{
    // Release order: a thread that loads this count with acquire also sees the bytes written
    // before it.
    ready_.store(bytes, std::memory_order_release);
    if (listener_)
        listener_();
}

std::span<const uint8_t> GrowingContent::ReadySpan() const
{
    // The length before the address: both were stored before the address.
    const uint8_t* bytes = data();
    if (bytes == nullptr)
        return {};
    // Publish doesn't check its count, so it is capped here: 10 published of 8 allocated gives 8.
    return {bytes, std::min(Ready(), size())};
}

ByteBuffer GrowingContent::Take()
{
    // Spans handed out earlier still point into the memory, which now lives only as long as the
    // returned buffer.
    data_.store(nullptr, std::memory_order_release);
    size_.store(0, std::memory_order_release);
    ready_.store(0, std::memory_order_release);
    ByteBuffer content = std::move(buffer_);
    buffer_ = ByteBuffer();
    return content;
}

} // namespace vm
