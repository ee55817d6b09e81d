#include "common/ByteBuffer.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vm {

namespace {
#if defined(__linux__)
// Buffers from this size on are mapped directly (and so start as zero pages).
constexpr size_t kMapThreshold = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
#endif
} // namespace

void ByteBuffer::Releaser::operator()(uint8_t* p) const
{
#if defined(__linux__)
    if (mappedBytes != 0) {
        munmap(p, mappedBytes);
        return;
    }
#endif
    std::free(p);
}

std::optional<ByteBuffer> ByteBuffer::Zeroed(size_t n)
{
    ByteBuffer buffer;
#if defined(__linux__)
    if (n >= kMapThreshold) {
        const size_t bytes = (n + kHugePage - 1) / kHugePage * kHugePage;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            return std::nullopt;
        madvise(p, bytes, MADV_HUGEPAGE);
        buffer.data_ = std::unique_ptr<uint8_t[], Releaser>(static_cast<uint8_t*>(p), Releaser {bytes});
        buffer.size_ = n;
        return buffer;
    }
#endif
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
