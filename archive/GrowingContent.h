#pragma once
// An entry's content while one thread reads and decodes it and another shows
// what is done of it: the memory, how many of its leading bytes are final,
// and a request to stop. The two threads share it through a std::shared_ptr,
// so the memory lives until both have let go of it.

#include "common/ByteBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vm {

class GrowingContent {
public:
    // Reading thread: makes the content's memory, `length` zero bytes. False
    // when it cannot be had.
    [[nodiscard]] bool Allocate(size_t length);
    // Reading thread: the memory to write into.
    std::span<uint8_t> Writable() { return buffer_.span(); }
    // Reading thread: the first `bytes` bytes are final; they do not change
    // again and may be read on another thread. The listener hears of it.
    void Publish(size_t bytes);
    // Before the read starts: called on the reading thread after each Publish.
    void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // Any thread: the memory (null before Allocate), its length, and how many
    // leading bytes of it are final (0 before Allocate).
    const uint8_t* data() const { return data_.load(std::memory_order_acquire); }
    size_t size() const { return size_.load(std::memory_order_acquire); }
    size_t Ready() const { return ready_.load(std::memory_order_acquire); }
    std::span<const uint8_t> ReadySpan() const;

    // Any thread: asks the reading thread to stop as soon as it can.
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // The request, for work that looks at a flag of its own.
    const std::atomic<bool>* StopFlag() const { return &stop_; }

    // Once the reading thread is done with it: the whole memory, at the same
    // address (it is moved, not copied). Empty afterwards.
    ByteBuffer Take();

private:
    ByteBuffer buffer_;
    std::function<void()> listener_;
    std::atomic<const uint8_t*> data_ {nullptr};
    std::atomic<size_t> size_ {0};
    std::atomic<size_t> ready_ {0};
    std::atomic<bool> stop_ {false};
};

} // namespace vm
