#pragma once
// The gallery's thumbnails in memory, within a budget of bytes. Which one
// goes when a new one does not fit is decided by how far each is from the
// part of the gallery in view: the farthest go first, and a thumbnail
// farther than all kept ones is not kept at all, so that the view and its
// surroundings always win. Not thread-safe: its owner guards it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace vm {

// A thumbnail's pixel memory, in whole pages of its own straight from the
// system rather than from the heap: thousands of thumbnails kept for long
// would otherwise pin the heap's pages around the large buffers that each
// decode frees again (the process grew by a fifth more than the cache).
class ThumbnailPixels {
public:
    ThumbnailPixels() = default;
    ThumbnailPixels(ThumbnailPixels&& other) noexcept;
    ThumbnailPixels& operator=(ThumbnailPixels&& other) noexcept;
    ~ThumbnailPixels();
    // `bytes` bytes (zeroed), or nullopt when the system refuses them.
    static std::optional<ThumbnailPixels> Allocate(size_t bytes);
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // What the memory costs: its whole pages.
    size_t reserved() const { return reserved_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t reserved_ = 0;
};

struct Thumbnail {
    // Premultiplied BGRA, width * height * 4 bytes, rows top to bottom;
    // empty for an image that cannot be decoded.
    ThumbnailPixels pixels;
    uint16_t width = 0;
    uint16_t height = 0;
    // The image's own size (0 when it cannot be decoded).
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    bool failed = false;
    // What it costs the budget: the pixels and the bookkeeping beside them.
    size_t Bytes() const { return pixels.reserved() + 128; }
};

class ThumbnailCache {
public:
    // How far an entry is from the view (0: in view); larger is farther.
    using Distance = std::function<uint64_t(uint32_t entry)>;

    explicit ThumbnailCache(size_t budget)
        : budget_(budget)
    {
    }

    size_t budget() const { return budget_; }
    size_t bytes() const { return bytes_; }
    size_t count() const { return thumbnails_.size(); }

    std::shared_ptr<const Thumbnail> Find(uint32_t entry) const;

    // Keeps the entry's thumbnail, making room by dropping the thumbnails
    // farthest from the view, each farther than this one. False when it
    // does not fit even so (it is then not kept). `evicted` hears of every
    // entry dropped.
    bool Insert(uint32_t entry, std::shared_ptr<const Thumbnail> thumbnail, const Distance& distance,
        const std::function<void(uint32_t entry)>& evicted);

    void Clear();

private:
    size_t budget_;
    size_t bytes_ = 0;
    std::unordered_map<uint32_t, std::shared_ptr<const Thumbnail>> thumbnails_;
};

} // namespace vm
