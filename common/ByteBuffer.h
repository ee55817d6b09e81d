#pragma once
// An owned, zero-initialised byte buffer whose allocation may fail without
// throwing. Small buffers come from calloc; large ones are mapped (see
// LargeAllocation.h), so a large buffer that is only partly written costs
// only the pages that are touched.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace vm {

class ByteBuffer {
public:
    ByteBuffer() = default;

    // A buffer of n zero bytes, or nullopt when the memory cannot be had.
    [[nodiscard]] static std::optional<ByteBuffer> Zeroed(size_t n);
    // Copy of the given bytes, or nullopt when the memory cannot be had.
    [[nodiscard]] static std::optional<ByteBuffer> CopyOf(std::span<const uint8_t> bytes);

    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t& operator[](size_t i) { return data_.get()[i]; }
    const uint8_t& operator[](size_t i) const { return data_.get()[i]; }
    std::span<uint8_t> span() { return {data_.get(), size_}; }
    std::span<const uint8_t> span() const { return {data_.get(), size_}; }
    operator std::span<const uint8_t>() const { return span(); }

private:
    struct Releaser {
        Releaser() noexcept
            : mappedBytes(0)
        {
        }
        explicit Releaser(size_t mapped) noexcept
            : mappedBytes(mapped)
        {
        }
        void operator()(uint8_t* p) const;
        size_t mappedBytes; // 0: the memory came from calloc; else the size given to MapLarge
    };
    std::unique_ptr<uint8_t[], Releaser> data_;
    size_t size_ = 0;
};

} // namespace vm
