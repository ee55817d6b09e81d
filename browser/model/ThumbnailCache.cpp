/*
 * Holds thumbnails in a map and their summed cost in bytes_, which has to change with every
 * insertion and removal. Each ThumbnailPixels owns one block of system pages, and a move empties
 * its source so that the block is released once. Find shares ownership, so a thumbnail in use
 * outlives its eviction, though the budget no longer counts it.
 */
#include "browser/model/ThumbnailCache.h"

#include <algorithm>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vm {
namespace {

size_t PageSize()
{
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return size_t(sysconf(_SC_PAGESIZE));
#endif
}

} // namespace

std::optional<ThumbnailPixels> ThumbnailPixels::Allocate(size_t bytes)
{
    ThumbnailPixels pixels;
    // Zero bytes is a success with no memory behind it, distinct from the nullopt of a refusal;
    // mmap would reject a length of 0.
    if (bytes == 0)
        return pixels;
    static const size_t page = PageSize();
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes reserve 8192.
    const size_t reserved = (bytes + page - 1) / page * page;
#ifdef _WIN32
    void* p = VirtualAlloc(nullptr, reserved, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p)
        return std::nullopt;
#else
    void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, which is not null.
    if (p == MAP_FAILED)
        return std::nullopt;
#endif
    pixels.data_ = static_cast<uint8_t*>(p);
    pixels.size_ = bytes;
    pixels.reserved_ = reserved;
    return pixels;
}

ThumbnailPixels::ThumbnailPixels(ThumbnailPixels&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , reserved_(std::exchange(other.reserved_, 0))
{
}

ThumbnailPixels& ThumbnailPixels::operator=(ThumbnailPixels&& other) noexcept
{
    if (this != &other) {
        this->~ThumbnailPixels();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        reserved_ = std::exchange(other.reserved_, 0);
    }
    return *this;
}

ThumbnailPixels::~ThumbnailPixels()
{
    if (!data_)
        return;
#ifdef _WIN32
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(data_, 0, MEM_RELEASE);
#else
    munmap(data_, reserved_);
#endif
    data_ = nullptr;
}

std::shared_ptr<const Thumbnail> ThumbnailCache::Find(uint32_t entry) const
{
    const auto it = thumbnails_.find(entry);
    return it == thumbnails_.end() ? nullptr : it->second;
}

bool ThumbnailCache::Insert(uint32_t entry, std::shared_ptr<const Thumbnail> thumbnail, const Distance& distance,
    const std::function<void(uint32_t entry)>& evicted)
{
    const size_t size = thumbnail->Bytes();
    // The entry's old thumbnail leaves first, so its cost is not counted against its replacement.
    // It stays gone even when the new one is refused, and evicted is not told.
    if (const auto it = thumbnails_.find(entry); it != thumbnails_.end()) {
        bytes_ -= it->second->Bytes();
        thumbnails_.erase(it);
    }
    if (size > budget_)
        return false;
    if (bytes_ + size > budget_) {
        // The kept thumbnails farther than this one, farthest first, until
        // it fits; it is not kept when they do not free enough.
        const uint64_t own = distance(entry);
        std::vector<std::pair<uint64_t, uint32_t>> farther;
        // Strictly farther: thumbnails at equal distance never displace each other.
        for (const auto& [kept, thumb] : thumbnails_)
            if (const uint64_t d = distance(kept); d > own)
                farther.emplace_back(d, kept);
        std::sort(farther.begin(), farther.end(), std::greater<>());
        size_t freeable = 0;
        size_t taken = 0;
        // With a budget of 1000, 900 in use and 300 to add, two victims of 150 are taken: 1200,
        // then 1050, then 900 fits. The subtraction cannot wrap, as freeable sums only thumbnails
        // counted in bytes_.
        while (taken < farther.size() && bytes_ - freeable + size > budget_)
            freeable += thumbnails_.at(farther[taken++].second)->Bytes();
        // Nothing has been erased for room yet, so a refusal costs no other entry its thumbnail.
        if (bytes_ - freeable + size > budget_)
            return false;
        for (size_t i = 0; i < taken; ++i) {
            thumbnails_.erase(farther[i].second);
            // Runs once the entry has left the map but before bytes_ is lowered.
            if (evicted)
                evicted(farther[i].second);
        }
        bytes_ -= freeable;
    }
    bytes_ += size;
    thumbnails_.emplace(entry, std::move(thumbnail));
    return true;
}

void ThumbnailCache::Clear()
{
    thumbnails_.clear();
    bytes_ = 0;
}

} // namespace vm
