/*
 * Decodes thumbnails on worker threads that take their work from a table of item states guarded by
 * one mutex. Show and SetVisible change the items or the view, reset the search cursors and wake
 * the workers. A worker claims a job under the mutex, decodes with it released, then takes it
 * again to put the result in the cache and update the item's state. The archive is read without
 * the mutex, so it has to stay alive until Clear, a Show of another archive or the destructor has
 * returned.
 */
#include "browser/model/ThumbnailLoader.h"

#include "archive/DatArchive.h"
#include "common/Diagnostics.h"
#include "common/HardwareThreads.h"
#include "common/ThreadName.h"
#include "preview/model/EntryImage.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace vm {
namespace {

// Marks an entry that the archive has but the gallery does not show.
constexpr uint32_t kNoPosition = std::numeric_limits<uint32_t>::max();
// Greater than the distance of any item in the gallery, which fits in 33 bits.
constexpr uint64_t kFarthest = std::numeric_limits<uint64_t>::max();

// A failure is an object rather than null, so Work caches it like any other thumbnail and the bad
// entry is not decoded again and again.
std::shared_ptr<const Thumbnail> Failed()
{
    auto thumb = std::make_shared<Thumbnail>();
    thumb->failed = true;
    return thumb;
}

} // namespace

// Workers call this without the loader's mutex, so several may read the same archive at once. A
// cancelled decode also comes back as failed, but ClearLocked has raised the generation by then
// and Work drops it.
std::shared_ptr<const Thumbnail> MakeThumbnail(DatArchive& archive, uint32_t entry, uint32_t box,
    const std::atomic<bool>& cancel)
{
    DiagnosticCapture quiet; // dropped: the selection of the entry tells them
    EntryContent read = archive.ReadEntryAtIndex(entry);
    if (!read.content || cancel.load(std::memory_order_relaxed))
        return Failed();
    // The span looks into read.content, so read must live until the last use of content below.
    const std::span<const uint8_t> content = read.content->span();
    const int32_t type = LoadContentType(archive.entries()[entry]);
    std::string why;
    std::optional<TexturePixels> pixels = DecodeEntryThumbnail(content, type, box, why, &cancel);
    if (!pixels || pixels->width == 0 || pixels->height == 0)
        return Failed();
    auto thumb = std::make_shared<Thumbnail>();
    const ImageExtent extent = ImageExtentOf(content, type);
    thumb->imageWidth = extent.width;
    thumb->imageHeight = extent.height;
    thumb->width = pixels->width;
    thumb->height = pixels->height;
    std::optional<ThumbnailPixels> kept = ThumbnailPixels::Allocate(pixels->pixels.size());
    if (!kept)
        return Failed();
    // Premultiplied once here, so that drawing it is a plain blend.
    const uint8_t* from = pixels->pixels.data();
    uint8_t* to = kept->data();
    // Four bytes a pixel, alpha last. Adding 127 before the division rounds to the nearest value:
    // 100 at alpha 129 gives 13027 / 255 = 51, where 12900 / 255 would be cut to 50.
    for (size_t i = 0, n = pixels->pixels.size(); i < n; i += 4) {
        const uint32_t a = from[i + 3];
        to[i] = uint8_t((from[i] * a + 127) / 255);
        to[i + 1] = uint8_t((from[i + 1] * a + 127) / 255);
        to[i + 2] = uint8_t((from[i + 2] * a + 127) / 255);
        to[i + 3] = uint8_t(a);
    }
    thumb->pixels = std::move(*kept);
    return thumb;
}

ThumbnailLoader::ThumbnailLoader(Options options, std::function<void()> visibleReady)
    : options_(std::move(options))
    , visibleReady_(std::move(visibleReady))
    , cache_(options_.budget)
{
    if (!options_.decode)
        options_.decode = MakeThumbnail;
    // One processor gives 2 - 1 = 1 thread, three give 2, and eight are clamped to 5 and give 4.
    if (options_.threads == 0)
        options_.threads = std::clamp(UsableHardwareThreads(), 2u, 5u) - 1;
}

// ClearLocked leaves no decode under way and no items to take. stopping_ is set under the mutex so
// that a worker about to wait cannot miss it, and the mutex is released before the joins because a
// waking worker needs it to leave.
ThumbnailLoader::~ThumbnailLoader()
{
    {
        std::unique_lock lock(mutex_);
        ClearLocked(lock);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

// Called with the mutex held, so new workers block until Show releases it. Only the first Show
// starts threads, unless none could be started, in which case the next one tries again.
void ThumbnailLoader::StartThreads()
{
    if (!threads_.empty())
        return;
    for (unsigned i = 0; i < options_.threads; ++i) {
        try {
            threads_.emplace_back([this] {
                NameThisThread("vm-thumb");
                Work();
            });
        } catch (const std::system_error&) {
            break; // fewer threads still decode every thumbnail
        }
    }
}

void ThumbnailLoader::Show(DatArchive& archive, std::vector<uint32_t> items, GalleryRange visible)
{
    {
        std::unique_lock lock(mutex_);
        // Archives are told apart by address alone, so Clear has to run before one is destroyed:
        // another at the same address would be taken for it.
        if (archive_ != &archive) {
            ClearLocked(lock);
            archive_ = &archive;
            positionOf_.assign(archive.EntryCount(), kNoPosition);
        } else {
            // Only the slots of the old items are reset, which must happen before items_ is
            // replaced.
            for (uint32_t entry : items_)
                positionOf_[entry] = kNoPosition;
        }
        items_ = std::move(items);
        // Entries outside the archive are left out of the gallery.
        std::erase_if(items_, [&](uint32_t entry) { return entry >= positionOf_.size(); });
        // Every state starts over. A decode still running for the old list is matched to its new
        // position by entry when it ends.
        states_.assign(items_.size(), State::Missing);
        for (uint32_t p = 0; p < items_.size(); ++p) {
            positionOf_[items_[p]] = p;
            if (cache_.Find(items_[p]))
                states_[p] = State::Kept;
        }
        // Clamped so that the cursors stay inside states_: a view of 90 to 120 over 100 items
        // becomes 90 to 100.
        visible_ = {std::min<uint32_t>(visible.first, uint32_t(items_.size())),
            std::min<uint32_t>(visible.end, uint32_t(items_.size()))};
        ResetCursors();
        StartThreads();
    }
    work_.notify_all();
}

void ThumbnailLoader::SetVisible(GalleryRange visible)
{
    {
        std::lock_guard lock(mutex_);
        const GalleryRange clamped {std::min<uint32_t>(visible.first, uint32_t(items_.size())),
            std::min<uint32_t>(visible.end, uint32_t(items_.size()))};
        // An unchanged view keeps the cursors where they are and wakes nobody.
        if (clamped == visible_)
            return;
        visible_ = clamped;
        // What did not fit before may fit nearer the new view.
        for (State& s : states_)
            if (s == State::NotKept)
                s = State::Missing;
        ResetCursors();
    }
    work_.notify_all();
}

void ThumbnailLoader::Clear()
{
    std::unique_lock lock(mutex_);
    ClearLocked(lock);
}

// The order matters. The generation is raised and the items emptied first, so decodes that end
// during the wait are dropped and no worker finds new work. The wait releases the mutex, which
// workers need to lower inFlight_. The cancel flag is lowered only after that, or a running decode
// could miss it.
void ThumbnailLoader::ClearLocked(std::unique_lock<std::mutex>& lock)
{
    ++generation_;
    items_.clear();
    states_.clear();
    positionOf_.clear();
    visible_ = {};
    ResetCursors();
    cancel_.store(true, std::memory_order_release);
    // Runs with the mutex held, so it must not call a method of the loader that locks.
    if (options_.cancelled)
        options_.cancelled();
    settled_.wait(lock, [this] { return inFlight_ == 0; });
    cancel_.store(false, std::memory_order_release);
    cache_.Clear();
    archive_ = nullptr;
    // An arrival among the old items is forgotten, and the next one in view calls visibleReady_
    // again.
    visibleChanged_.store(false);
}

// The shared pointer keeps the thumbnail alive for the caller even if the cache evicts it
// meanwhile.
std::shared_ptr<const Thumbnail> ThumbnailLoader::Find(uint32_t entry) const
{
    std::lock_guard lock(mutex_);
    return cache_.Find(entry);
}

// Reading and clearing are one atomic step, so an arrival in between is not lost. Clearing also
// lets visibleReady_ be called again.
bool ThumbnailLoader::TakeVisibleChanged() { return visibleChanged_.exchange(false); }

size_t ThumbnailLoader::CachedBytes() const
{
    std::lock_guard lock(mutex_);
    return cache_.bytes();
}

size_t ThumbnailLoader::CachedCount() const
{
    std::lock_guard lock(mutex_);
    return cache_.count();
}

void ThumbnailLoader::WaitUntilIdle()
{
    std::unique_lock lock(mutex_);
    // Items that MayPrefetch turns down do not count as work left, so a full cache is idle too.
    settled_.wait(lock, [this] {
        if (inFlight_ != 0)
            return false;
        // Nothing left to take (looking moves the cursors past what is done).
        return !NextPosition().has_value();
    });
}

// A view of 10 to 20 starts at 10 within the view, at 20 ahead and at 9 behind. behind_ is signed
// because a view that starts at 0 gives -1, meaning nothing lies before it.
void ThumbnailLoader::ResetCursors()
{
    visibleNext_ = visible_.first;
    ahead_ = visible_.end;
    behind_ = int64_t(visible_.first) - 1;
    aheadTurn_ = true;
}

// Counts the decodes under way and one more at full box size. A box of 100 is estimated at 40128
// bytes, so with two in flight 120384 bytes must be free.
bool ThumbnailLoader::MayPrefetch() const
{
    const size_t estimate = size_t(options_.box) * options_.box * 4 + 128;
    return cache_.bytes() + (size_t(inFlight_) + 1) * estimate <= cache_.budget();
}

// Needs the mutex. A cursor stays on the position it returns, and passes it once TakeJob has
// marked it. Cursors only move outward, so an item that turns Missing behind one is looked at
// again only after ResetCursors. Items in view are returned without asking MayPrefetch.
std::optional<uint32_t> ThumbnailLoader::NextPosition()
{
    while (visibleNext_ < visible_.end) {
        if (states_[visibleNext_] == State::Missing)
            return visibleNext_;
        ++visibleNext_;
    }
    if (!MayPrefetch())
        return std::nullopt;
    // Outward from the view, nearest first, ahead before behind.
    const int64_t count = int64_t(items_.size());
    while (ahead_ < count || behind_ >= 0) {
        // The sides take turns until one runs out, then the other goes on alone. With a view of 10
        // to 20 and everything missing, the order is 20, 9, 21, 8.
        const bool takeAhead = ahead_ < count && (aheadTurn_ || behind_ < 0);
        int64_t& cursor = takeAhead ? ahead_ : behind_;
        const uint32_t position = uint32_t(cursor);
        if (states_[position] == State::Missing) {
            // The turn passes only when an item is returned, so skipping a finished one does not
            // use it up.
            aheadTurn_ = !takeAhead;
            return position;
        }
        cursor += takeAhead ? 1 : -1;
    }
    return std::nullopt;
}

std::optional<ThumbnailLoader::Job> ThumbnailLoader::TakeJob()
{
    if (!archive_)
        return std::nullopt;
    const std::optional<uint32_t> position = NextPosition();
    if (!position)
        return std::nullopt;
    states_[*position] = State::InFlight;
    ++inFlight_;
    // Entry and generation are copied because Show may replace items_ during the decode.
    return Job {*position, items_[*position], generation_};
}

// The nearest item on either side is at distance 1: for a view of 10 to 20, position 20 gives 20 -
// 20 + 1 and position 9 gives 10 - 9.
uint64_t ThumbnailLoader::DistanceOf(uint32_t entry) const
{
    if (entry >= positionOf_.size() || positionOf_[entry] == kNoPosition)
        return kFarthest;
    const uint32_t p = positionOf_[entry];
    if (visible_.Contains(p))
        return 0;
    return p >= visible_.end ? uint64_t(p - visible_.end) + 1 : uint64_t(visible_.first - p);
}

void ThumbnailLoader::Work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        std::optional<Job> job;
        // The condition itself claims the job, so finding and marking it happen under one hold of
        // the mutex and no two workers get the same job.
        work_.wait(lock, [&] { return stopping_ || (job = TakeJob()).has_value(); });
        if (stopping_) {
            if (job) {
                --inFlight_;
                settled_.notify_all();
            }
            return;
        }
        // Stays valid while unlocked, since ClearLocked waits for inFlight_ to reach zero before
        // it lets go of the archive.
        DatArchive& archive = *archive_;
        lock.unlock();
        std::shared_ptr<const Thumbnail> thumb = options_.decode(archive, job->entry, options_.box, cancel_);
        lock.lock();
        // Lowered for dropped results too, or ClearLocked would wait forever.
        --inFlight_;
        if (job->generation == generation_ && thumb && !cancel_.load(std::memory_order_acquire)) {
            const bool kept = cache_.Insert(
                job->entry, std::move(thumb), [this](uint32_t entry) { return DistanceOf(entry); },
                [this](uint32_t evicted) {
                    if (evicted < positionOf_.size() && positionOf_[evicted] != kNoPosition)
                        states_[positionOf_[evicted]] = State::Missing;
                });
            // Looked up again by entry, because Show may have moved or removed the item during the
            // decode.
            const uint32_t position = job->entry < positionOf_.size() ? positionOf_[job->entry] : kNoPosition;
            if (position != kNoPosition) {
                // NotKept stops NextPosition from offering the item again until the view or the
                // items change.
                states_[position] = kept ? State::Kept : State::NotKept;
                // The exchange lets only the first arrival through. The callback runs with the
                // mutex held, so it must not call Find, Show or other locking methods;
                // TakeVisibleChanged takes no lock.
                if (kept && visible_.Contains(position) && !visibleChanged_.exchange(true) && visibleReady_)
                    visibleReady_();
            }
        } else if (job->generation == generation_) {
            const uint32_t position = job->entry < positionOf_.size() ? positionOf_[job->entry] : kNoPosition;
            if (position != kNoPosition && states_[position] == State::InFlight)
                states_[position] = State::Missing;
        }
        settled_.notify_all();
        // An eviction or a view change may have left work for others.
        work_.notify_one();
    }
}

} // namespace vm
