// The gallery without a window: where its cells lie, the thumbnail cache's
// bound, the loader's order (the items in view first, then outward), and
// letting go of an archive while thumbnails of it are being decoded.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "browser/model/GalleryLayout.h"
#include "browser/model/ThumbnailCache.h"
#include "browser/model/ThumbnailLoader.h"
#include "preview/model/EntryImage.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

using namespace vm;
using namespace vm::test;

namespace {

// Cells of 100 x 108 pixels (box 88, padding 6, a label of 2).
constexpr GalleryMetrics kMetrics {88, 6, 2};

std::shared_ptr<const Thumbnail> ThumbOfBytes(size_t bytes)
{
    auto t = std::make_shared<Thumbnail>();
    t->pixels = *ThumbnailPixels::Allocate(bytes - 128);
    return t;
}

// An archive of `count` small entries (the loader's tests decode nothing
// from them: their decode is a stand-in).
class ArchiveOf {
public:
    explicit ArchiveOf(uint32_t count, const std::string& name = "RV.dat")
    {
        std::vector<WriterEntry> entries(count);
        for (WriterEntry& e : entries)
            e.stored = {'x'};
        EXPECT_EQ(archive.Open(dir.Write(name, BuildArchiveBytes(entries))), count);
    }
    TempDir dir;
    DatArchive archive;
};

std::vector<uint32_t> Iota(uint32_t count)
{
    std::vector<uint32_t> v(count);
    for (uint32_t i = 0; i < count; ++i)
        v[i] = i;
    return v;
}

// A stand-in decode that records the entries in the order asked.
struct Recorder {
    std::mutex mutex;
    std::vector<uint32_t> order;
    size_t bytes = 1024;
    ThumbnailLoader::Decode Decode()
    {
        return [this](DatArchive&, uint32_t entry, uint32_t, const std::atomic<bool>&) {
            std::lock_guard lock(mutex);
            order.push_back(entry);
            return ThumbOfBytes(bytes);
        };
    }
};

} // namespace

TEST(GalleryLayoutTest, CellsFillRowsAndPointsAndScrollsFindThem)
{
    // 350 pixels wide: three columns of 100; 250 high: two rows and a bit.
    const GalleryLayout layout(350, 250, 10, kMetrics);
    EXPECT_EQ(layout.Columns(), 3);
    EXPECT_EQ(layout.Rows(), 4);
    EXPECT_EQ(layout.ContentHeight(), 4 * 108);
    EXPECT_EQ(layout.MaxScroll(), 4 * 108 - 250);
    EXPECT_EQ(layout.VisibleItems(0), (GalleryRange {0, 9}));    // rows 0..2, the third in part
    EXPECT_EQ(layout.VisibleItems(108), (GalleryRange {3, 10})); // rows 1..3, ending at the last item
    EXPECT_EQ(layout.CellRect(4, 50), (GalleryRect {100, 58, 100, 108}));
    EXPECT_EQ(layout.BoxRect(4, 50), (GalleryRect {106, 64, 88, 88}));
    EXPECT_EQ(layout.ItemAt(150, 60, 50), 4);
    EXPECT_EQ(layout.ItemAt(320, 10, 0), -1);   // right of the last column
    EXPECT_EQ(layout.ItemAt(50, 350, 50), 9);   // row 3, column 0
    EXPECT_EQ(layout.ItemAt(150, 350, 50), -1); // past the last item
    EXPECT_EQ(layout.ScrollToShow(9, 0), layout.MaxScroll());
    EXPECT_EQ(layout.ScrollToShow(0, 100), 0);
    EXPECT_EQ(layout.ScrollToShow(4, 60), 60); // already wholly shown

    // Narrower than a cell: still one column; nothing to show: no items.
    EXPECT_EQ(GalleryLayout(40, 250, 10, kMetrics).Columns(), 1);
    EXPECT_EQ(GalleryLayout(350, 250, 0, kMetrics).VisibleItems(0), (GalleryRange {}));
    EXPECT_EQ(GalleryLayout(350, 0, 10, kMetrics).VisibleItems(0), (GalleryRange {}));
}

TEST(ThumbnailCacheTest, StaysWithinItsBudgetDroppingTheFarthestFirst)
{
    // Thumbnails of one page each, and a budget of four of them.
    const size_t page = ThumbOfBytes(129)->pixels.reserved();
    const size_t one = ThumbOfBytes(129)->Bytes();
    ThumbnailCache cache(4 * one);
    // Distance is the entry number: entry 0 is in view.
    const ThumbnailCache::Distance distance = [](uint32_t entry) { return uint64_t(entry); };
    std::vector<uint32_t> evicted;
    auto dropped = [&](uint32_t entry) { evicted.push_back(entry); };
    for (uint32_t entry : {5u, 7u, 3u, 9u})
        EXPECT_TRUE(cache.Insert(entry, ThumbOfBytes(129), distance, dropped));
    EXPECT_EQ(cache.bytes(), 4 * one);
    // A nearer one makes room by dropping the farthest.
    EXPECT_TRUE(cache.Insert(1, ThumbOfBytes(129), distance, dropped));
    EXPECT_EQ(evicted, (std::vector<uint32_t> {9}));
    // One farther than every kept one is not kept.
    EXPECT_FALSE(cache.Insert(12, ThumbOfBytes(129), distance, dropped));
    EXPECT_EQ(cache.Find(12), nullptr);
    // One of two pages drops as many as it needs, farthest first.
    EXPECT_TRUE(cache.Insert(0, ThumbOfBytes(2 * page + 128), distance, dropped));
    EXPECT_EQ(evicted, (std::vector<uint32_t> {9, 7, 5}));
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_NE(cache.Find(1), nullptr);
    EXPECT_NE(cache.Find(3), nullptr);
    // Larger than the whole budget: never kept.
    EXPECT_FALSE(cache.Insert(2, ThumbOfBytes(8 * page), distance, dropped));
    EXPECT_LE(cache.bytes(), cache.budget());
}

TEST(ThumbnailLoaderTest, DecodesTheItemsInViewFirstThenOutwardAheadFirst)
{
    ArchiveOf file(100);
    Recorder recorder;
    ThumbnailLoader loader({.threads = 1, .budget = 1 << 20, .box = 16, .decode = recorder.Decode()}, nullptr);
    loader.Show(file.archive, Iota(100), {40, 46});
    loader.WaitUntilIdle();
    ASSERT_EQ(recorder.order.size(), 100u);
    EXPECT_EQ(std::vector<uint32_t>(recorder.order.begin(), recorder.order.begin() + 10),
        (std::vector<uint32_t> {40, 41, 42, 43, 44, 45, 46, 39, 47, 38}));
    // Then every item once, ending far behind the view.
    std::vector<uint32_t> sorted = recorder.order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Iota(100));
    EXPECT_EQ(recorder.order.back(), 99u);

    // After a scroll, the new view comes first again; what is kept is not
    // decoded again.
    recorder.order.clear();
    loader.SetVisible({90, 100});
    loader.WaitUntilIdle();
    EXPECT_TRUE(recorder.order.empty());
}

TEST(ThumbnailLoaderTest, KeepsTheViewAndItsNeighboursWithinTheBudget)
{
    ArchiveOf file(1000);
    Recorder recorder;
    // Room for 20 thumbnails, of a thousand items.
    const size_t budget = 20 * ThumbOfBytes(recorder.bytes)->Bytes();
    ThumbnailLoader loader({.threads = 3, .budget = budget, .box = 16, .decode = recorder.Decode()}, nullptr);
    loader.Show(file.archive, Iota(1000), {500, 510});
    loader.WaitUntilIdle();
    EXPECT_LE(loader.CachedBytes(), budget);
    for (uint32_t entry = 500; entry < 510; ++entry)
        EXPECT_NE(loader.Find(entry), nullptr) << entry;
    // Prefetching stopped once the cache was full: not the whole archive.
    EXPECT_LT(recorder.order.size(), 100u);

    // A view elsewhere: its thumbnails come, the far ones make room.
    loader.SetVisible({100, 110});
    loader.WaitUntilIdle();
    EXPECT_LE(loader.CachedBytes(), budget);
    for (uint32_t entry = 100; entry < 110; ++entry)
        EXPECT_NE(loader.Find(entry), nullptr) << entry;
}

// An archive switch while thumbnails of the old one are decoded: the
// decodes are told to stop, the switch waits for them, nothing of the old
// archive is kept or read afterwards, and the new one's come.
TEST(ThumbnailLoaderTest, AnotherArchiveCancelsTheDecodesOfTheOldOne)
{
    auto oldFile = std::make_unique<ArchiveOf>(50, "old.dat");
    const DatArchive* oldArchive = &oldFile->archive;
    ArchiveOf newFile(50, "new.dat");
    std::promise<void> started;
    std::atomic<bool> startedOnce {false};
    std::atomic<bool> switched {false};
    std::atomic<int> oldReadAfterSwitch {0};
    std::atomic<int> newReads {0};
    std::mutex mutex;
    std::condition_variable cancelSeen;
    auto decode = [&](DatArchive& archive, uint32_t, uint32_t,
                      const std::atomic<bool>& cancel) -> std::shared_ptr<const Thumbnail> {
        if (&archive == oldArchive) {
            if (switched.load())
                ++oldReadAfterSwitch;
            if (!startedOnce.exchange(true))
                started.set_value();
            // A long decode, until it is cancelled.
            std::unique_lock lock(mutex);
            cancelSeen.wait(lock, [&] { return cancel.load(); });
        } else {
            ++newReads;
        }
        return ThumbOfBytes(1024);
    };
    auto cancelled = [&] {
        std::lock_guard lock(mutex);
        cancelSeen.notify_all();
    };
    ThumbnailLoader loader({.threads = 2, .budget = 1 << 20, .box = 16, .decode = decode, .cancelled = cancelled},
        nullptr);
    loader.Show(oldFile->archive, Iota(50), {0, 10});
    started.get_future().wait();
    loader.Show(newFile.archive, Iota(50), {0, 10}); // returns once the old decodes gave up
    switched.store(true);
    oldFile.reset(); // the old archive goes: nothing may read it any more
    loader.WaitUntilIdle();
    EXPECT_EQ(oldReadAfterSwitch.load(), 0);
    // Every thumbnail is the new archive's: none of the old one was kept.
    EXPECT_EQ(newReads.load(), 50);
    EXPECT_EQ(loader.CachedCount(), 50u);
}

TEST(ThumbnailLoaderTest, MakesPremultipliedThumbnailsAndMarksFailures)
{
    TextureContainerOptions dxt5;
    // Half transparent white: premultiplied to half grey.
    std::vector<uint8_t> rgba(64 * 32 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255, rgba[i + 3] = 0x88;
    std::vector<WriterEntry> entries(2);
    entries[0].stored = EncodeTexture(rgba, 64, 32, dxt5);
    entries[1].stored = {'A', 'T', 'E', 'X', 'b', 'a', 'd'};
    TempDir dir;
    DatArchive archive;
    ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), 2u);
    archive.entries()[0].contentType = ATEXDXT5;
    archive.entries()[1].contentType = ATEXDXT5;
    const std::atomic<bool> cancel {false};
    const std::shared_ptr<const Thumbnail> thumb = MakeThumbnail(archive, 0, 16, cancel);
    ASSERT_TRUE(thumb && !thumb->failed);
    EXPECT_EQ(thumb->width, 16);
    EXPECT_EQ(thumb->height, 8);
    EXPECT_EQ(thumb->imageWidth, 64u);
    EXPECT_EQ(thumb->imageHeight, 32u);
    // Each colour times the alpha, as the full decode gives them.
    std::string why;
    const std::optional<TexturePixels> full = DecodeEntryImage(entries[0].stored, ATEXDXT5, why);
    ASSERT_TRUE(full);
    const uint8_t* q = full->pixels.data();
    const uint8_t* p = thumb->pixels.data();
    EXPECT_EQ(p[3], q[3]);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(p[c], (q[c] * q[3] + 127) / 255) << c;
    const std::shared_ptr<const Thumbnail> bad = MakeThumbnail(archive, 1, 16, cancel);
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->failed);
}
