/*
 * Chooses between mapped and heap memory by size alone. No record is kept of how a block was
 * obtained, so it must be released with the same byte count it was requested with.
 */
#include "common/LargeAllocation.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vm {

namespace {
#if defined(__linux__)
constexpr size_t kHugePageBytes = size_t(2) << 20;

// Rounds up to whole huge pages: 5 MiB becomes 6 MiB.
size_t MappedBytes(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }
#endif
} // namespace

bool IsMappedAllocation(size_t bytes) noexcept
{
#if defined(__linux__)
    // The upper limit leaves room for the rounding and the spare huge page, so neither sum in
    // MapLarge can overflow.
    return bytes >= kLargeAllocationBytes && bytes <= SIZE_MAX - 2 * kHugePageBytes;
#else
    (void)bytes;
    return false;
#endif
}

void* MapLarge(size_t bytes) noexcept
{
#if defined(__linux__)
    if (!IsMappedAllocation(bytes))
        return nullptr;
    // Mapped with one huge page to spare, then trimmed to a 2 MiB aligned
    // range, so that every part of it can be a huge page. Not reserved: a
    // damaged size may map gigabytes of which only a little is written.
    const size_t mapped = MappedBytes(bytes);
    void* raw = mmap(nullptr, mapped + kHugePageBytes, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // With 6 MiB mapped plus 2 spare from address 3 MiB, the block starts at 4 MiB; 1 MiB is cut
    // off in front and 1 MiB behind.
    const uintptr_t aligned = (start + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const size_t tail = (start + mapped + kHugePageBytes) - (aligned + mapped))
        munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
#else
    (void)bytes;
    return nullptr;
#endif
}

void UnmapLarge(void* p, size_t bytes) noexcept
{
#if defined(__linux__)
    if (p != nullptr)
        munmap(p, MappedBytes(bytes));
#else
    (void)p;
    (void)bytes;
#endif
}

void DiscardPages(void* p, size_t bytes) noexcept
{
#if defined(__linux__)
    constexpr uintptr_t kPage = 4096;
    // The start is rounded up and the end down, so bytes outside the range that share its edge
    // pages keep their values. A range without a whole page is left alone.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
    (void)p;
    (void)bytes;
#endif
}

void* AllocateLargeArray(size_t bytes)
{
    if (IsMappedAllocation(bytes)) {
        void* p = MapLarge(bytes);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    return ::operator new(bytes);
}

void FreeLargeArray(void* p, size_t bytes) noexcept
{
    if (p == nullptr)
        return;
    // Repeats the test made when allocating; a different size could pick the wrong release.
    if (IsMappedAllocation(bytes))
        UnmapLarge(p, bytes);
    else
        ::operator delete(p);
}

} // namespace vm
