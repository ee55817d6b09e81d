#pragma once
// Decodes the gallery's thumbnails on threads of their own (vm-thumb), the
// items in view first, then outward from them (ahead first, then behind,
// nearest first) while the cache has room, and keeps them in a
// ThumbnailCache. The interface thread says which items there are and which
// are in view; it reads the thumbnails back by entry, and hears (from a
// worker thread, at most once until it asks again) when thumbnails in view
// arrived. Clear lets go of the archive: when it returns no thread reads it
// any more and nothing of it is kept.

#include "browser/model/GalleryLayout.h"
#include "browser/model/ThumbnailCache.h"
#include "texture/Thumbnail.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vm {

class DatArchive;

// The entry's thumbnail (texture/Thumbnail.h, premultiplied for drawing),
// or one marked failed when it cannot be read or decoded. Decoders'
// messages are not passed on: the entry's own selection tells them. A set
// `cancel` ends a decode early (the result is then dropped).
std::shared_ptr<const Thumbnail> MakeThumbnail(DatArchive& archive, uint32_t entry, uint32_t box,
    const std::atomic<bool>& cancel);

// The default cache budget, in bytes (256 MB).
constexpr size_t kDefaultThumbnailCacheBytes = size_t(256) << 20;

class ThumbnailLoader {
public:
    using Decode = std::function<std::shared_ptr<const Thumbnail>(DatArchive& archive, uint32_t entry, uint32_t box,
        const std::atomic<bool>& cancel)>;

    struct Options {
        unsigned threads = 0; // 0: the usable processors but one, at least one, at most four
        size_t budget = kDefaultThumbnailCacheBytes;
        uint32_t box = kDefaultThumbnailSize;
        Decode decode; // empty: MakeThumbnail
        // Called once the cancel flag is set, before Clear waits for the
        // decodes under way (for a stand-in decode that waits on the flag).
        std::function<void()> cancelled;
    };

    // `visibleReady` is called on a worker thread when a thumbnail of an
    // item in view has arrived, once until TakeVisibleChanged.
    ThumbnailLoader(Options options, std::function<void()> visibleReady);
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // The gallery's items (entry indexes of `archive`, in the gallery's
    // order) and those in view. Another archive than before is Cleared
    // first; with the same one, the thumbnails kept stay.
    void Show(DatArchive& archive, std::vector<uint32_t> items, GalleryRange visible);
    void SetVisible(GalleryRange visible);
    // Stops all work on the archive and waits for the decodes under way
    // (each notices the cancel within a block of pixels); empties the cache.
    void Clear();

    std::shared_ptr<const Thumbnail> Find(uint32_t entry) const;
    // Whether thumbnails of items in view arrived since the last call.
    bool TakeVisibleChanged();
    size_t CachedBytes() const;
    size_t CachedCount() const;
    size_t budget() const { return options_.budget; }
    uint32_t box() const { return options_.box; }
    // Waits until nothing is being decoded and nothing more will be until
    // the items or the view change (for tests and benchmarks).
    void WaitUntilIdle();

private:
    enum class State : uint8_t { Missing, InFlight, Kept, NotKept };
    struct Job {
        uint32_t position;
        uint32_t entry;
        uint64_t generation;
    };

    void Work();
    // Under mutex_: the next item to decode, marked in flight.
    std::optional<Job> TakeJob();
    std::optional<uint32_t> NextPosition();
    bool MayPrefetch() const;
    uint64_t DistanceOf(uint32_t entry) const;
    void ResetCursors();
    void StartThreads();
    void ClearLocked(std::unique_lock<std::mutex>& lock);

    Options options_;
    std::function<void()> visibleReady_;
    std::vector<std::thread> threads_;

    mutable std::mutex mutex_;
    std::condition_variable work_;    // a job may be there, or the loader stops
    std::condition_variable settled_; // a decode ended
    // Under mutex_:
    DatArchive* archive_ = nullptr;
    uint64_t generation_ = 0; // counts Clears: a decode of an earlier one is dropped
    std::vector<uint32_t> items_;
    std::vector<State> states_;
    std::vector<uint32_t> positionOf_; // per entry of the archive: its position, or kNoPosition
    GalleryRange visible_;
    uint32_t visibleNext_ = 0; // the first item in view that may still be missing
    int64_t ahead_ = 0;        // the next item after the view to look at
    int64_t behind_ = -1;      // the next item before the view to look at
    bool aheadTurn_ = true;
    unsigned inFlight_ = 0;
    bool stopping_ = false;
    ThumbnailCache cache_;

    std::atomic<bool> cancel_ {false};
    std::atomic<bool> visibleChanged_ {false};
};

} // namespace vm
