#pragma once
// Memory for large blocks: entry tables of millions of records and entry
// contents of megabytes. From kLargeAllocationBytes on it is mapped straight
// from the system (zero pages, touched only where written), aligned to 2 MiB
// with transparent huge pages requested: the first touch of each fresh 4 KiB
// page costs far more than filling it, and huge pages cut the number of those
// touches by 512. Smaller blocks, and every block off Linux, come from the
// heap.

#include <cstddef>
#include <cstdint>
#include <new>

namespace vm {

constexpr size_t kLargeAllocationBytes = size_t(4) << 20;

// True when a block of `bytes` is mapped rather than taken from the heap.
bool IsMappedAllocation(size_t bytes) noexcept;

// A mapped, zeroed block of `bytes` (IsMappedAllocation(bytes) must hold), or
// nullptr when the system refuses it. Release with UnmapLarge(p, bytes).
void* MapLarge(size_t bytes) noexcept;
void UnmapLarge(void* p, size_t bytes) noexcept;

// Gives the whole pages inside [p, p + bytes) of a mapped block back to the
// system: they read as zero afterwards and no longer count towards the
// process's memory. Does nothing off Linux.
void DiscardPages(void* p, size_t bytes) noexcept;

// Raw memory for a large array: mapped when large, else operator new. Throws
// std::bad_alloc when the memory cannot be had.
void* AllocateLargeArray(size_t bytes);
void FreeLargeArray(void* p, size_t bytes) noexcept;

template <typename T>
struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <typename U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeArray(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLargeArray(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace vm
