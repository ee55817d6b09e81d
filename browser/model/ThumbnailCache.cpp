#include "browser/model/ThumbnailCache.h"

#include <algorithm>
#include <vector>

namespace vm {

std::shared_ptr<const Thumbnail> ThumbnailCache::Find(uint32_t entry) const
{
    const auto it = thumbnails_.find(entry);
    return it == thumbnails_.end() ? nullptr : it->second;
}

bool ThumbnailCache::Insert(uint32_t entry, std::shared_ptr<const Thumbnail> thumbnail, const Distance& distance,
    const std::function<void(uint32_t entry)>& evicted)
{
    const size_t size = thumbnail->Bytes();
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
        for (const auto& [kept, thumb] : thumbnails_)
            if (const uint64_t d = distance(kept); d > own)
                farther.emplace_back(d, kept);
        std::sort(farther.begin(), farther.end(), std::greater<>());
        size_t freeable = 0;
        size_t taken = 0;
        while (taken < farther.size() && bytes_ - freeable + size > budget_)
            freeable += thumbnails_.at(farther[taken++].second)->Bytes();
        if (bytes_ - freeable + size > budget_)
            return false;
        for (size_t i = 0; i < taken; ++i) {
            thumbnails_.erase(farther[i].second);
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
