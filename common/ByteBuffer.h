#pragma once
// An owned, zero-initialised byte buffer whose allocation may fail without
// throwing. Memory comes from calloc, so a large buffer that is only partly
// written costs only the pages that are touched.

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
    static std::optional<ByteBuffer> Zeroed(size_t n);
    // Copy of the given bytes, or nullopt when the memory cannot be had.
    static std::optional<ByteBuffer> CopyOf(std::span<const uint8_t> bytes);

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
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], FreeDeleter> data_;
    size_t size_ = 0;
};

} // namespace vm
