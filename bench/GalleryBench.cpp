// The gallery's goals, in the window on whichever Qt platform the run uses
// (scripts/bench picks "offscreen"; under Xvfb use QT_QPA_PLATFORM=xcb), on
// an archive of 10,000 textures scanned beforehand:
// - the first screen: from showing the gallery until every thumbnail in
//   view is decoded and painted (goal: 0.3 s), against decoding the same
//   thumbnails one after the other on one thread;
// - scrolling while the thumbnails are decoded: a page a frame at 60 frames
//   a second for 3 s from the moment the gallery is shown, so that the view
//   soon runs past what was decoded ahead of it and the cache, full, drops
//   thumbnails behind it; the frames a second reached (goal: above 30), the
//   share of the wall time the interface thread was busy (goal: 10 % at
//   most), and the frames painted with thumbnails still missing;
// - a whole repaint of a screen of thumbnails;
// - memory: the cache once nothing more is decoded, against its budget
//   (256 MB), and what the process grew by meanwhile.
#ifdef VELLUMARK_BENCH_GUI

#include "archive/DatArchive.h"
#include "bench/BenchApp.h"
#include "bench/BenchArchives.h"
#include "browser/CGalleryView.h"
#include "browser/CVellumarkDlg.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>

namespace vm::bench {
namespace {

constexpr uint32_t kGalleryTextures = 10'000;

class SilentBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / double(1 << 20);
}

// Runs the event loop until `done` holds, looking every millisecond.
template <typename Done>
void RunUntil(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
}

// The window on the archive, its scan over, the gallery not shown yet.
std::unique_ptr<CVellumarkDlg> ScannedWindow(SilentBoxes& boxes)
{
    App();
    CVellumarkDlg::Options options;
    options.archiveArgument = QString::fromStdString(TextureArchive(kGalleryTextures));
    options.messageBoxes = &boxes;
    options.galleryCacheBytes = kDefaultThumbnailCacheBytes;
    auto dlg = std::make_unique<CVellumarkDlg>(options);
    dlg->OnInitDialog();
    dlg->resize(1280, 800);
    dlg->show();
    RunUntil([&] { return dlg->ScanFinished(); });
    QCoreApplication::processEvents();
    return dlg;
}

bool VisibleDecoded(CGalleryView& gallery)
{
    const GalleryRange visible = gallery.Layout().VisibleItems(gallery.ScrollOffset());
    for (uint32_t p = visible.first; p < visible.end; ++p)
        if (!gallery.loader().Find(gallery.items()[p]))
            return false;
    return visible.end > visible.first;
}

void Gallery_firstScreen_ours(benchmark::State& state)
{
    SilentBoxes boxes;
    auto dlg = ScannedWindow(boxes);
    uint32_t shown = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dlg->ShowGallery();
        CGalleryView& gallery = *dlg->gallery();
        RunUntil([&] { return VisibleDecoded(gallery); });
        gallery.viewport()->repaint();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const GalleryRange visible = gallery.Layout().VisibleItems(0);
        shown = visible.end - visible.first;
        dlg->HideGallery();
    }
    state.counters["thumbnails"] = shown;
    dlg->done(0);
}

// The same first screen's thumbnails, decoded one after the other.
void Gallery_firstScreen_oneThread(benchmark::State& state)
{
    SilentBoxes boxes;
    auto dlg = ScannedWindow(boxes);
    dlg->ShowGallery();
    CGalleryView& gallery = *dlg->gallery();
    const GalleryRange visible = gallery.Layout().VisibleItems(0);
    const std::vector<uint32_t> items(gallery.items().begin() + visible.first, gallery.items().begin() + visible.end);
    dlg->HideGallery();
    const std::atomic<bool> cancel {false};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t entry : items)
            benchmark::DoNotOptimize(MakeThumbnail(dlg->archive(), entry, kDefaultThumbnailSize, cancel));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    dlg->done(0);
}

void Gallery_scrolling(benchmark::State& state)
{
    SilentBoxes boxes;
    auto dlg = ScannedWindow(boxes);
    constexpr int kFrames = 180;
    double fps = 0, busy = 0, worstFrameMs = 0, decoded = 0, waiting = 0;
    for (auto _ : state) {
        dlg->ShowGallery();
        CGalleryView& gallery = *dlg->gallery();
        QScrollBar* bar = gallery.verticalScrollBar();
        const int step = gallery.viewport()->height();
        int framesWaiting = 0;
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = ThreadCpuSeconds();
        double worst = 0;
        // One frame every 1/60 s: the scroll bar moves, the view paints
        // what scrolled in (and the thumbnails that arrived), and the event
        // loop sleeps until the next frame.
        for (int frame = 0; frame < kFrames; ++frame) {
            const double frameStart = ThreadCpuSeconds();
            bar->setValue(bar->value() + step);
            QCoreApplication::processEvents();
            worst = std::max(worst, ThreadCpuSeconds() - frameStart);
            framesWaiting += VisibleDecoded(gallery) ? 0 : 1;
            const qint64 due = (frame + 1) * 1000 / 60;
            QEventLoop wait;
            QTimer::singleShot(std::max<qint64>(0, due - wall.elapsed()), Qt::PreciseTimer, &wait, &QEventLoop::quit);
            wait.exec();
        }
        const double seconds = double(wall.nsecsElapsed()) * 1e-9;
        fps = kFrames / seconds;
        busy = 100.0 * (ThreadCpuSeconds() - cpuStart) / seconds;
        worstFrameMs = worst * 1e3;
        decoded = double(gallery.loader().CachedCount());
        waiting = framesWaiting;
        state.SetIterationTime(seconds);
        dlg->HideGallery();
    }
    state.counters["fps"] = fps;
    state.counters["ui_busy_%"] = busy;
    state.counters["worst_frame_ms"] = worstFrameMs;
    state.counters["thumbnails_kept"] = decoded;
    state.counters["frames_waiting"] = waiting;
    dlg->done(0);
}

// One whole repaint of the first screen, every thumbnail there.
void Gallery_paint(benchmark::State& state)
{
    SilentBoxes boxes;
    auto dlg = ScannedWindow(boxes);
    dlg->ShowGallery();
    dlg->gallery()->loader().WaitUntilIdle();
    QCoreApplication::processEvents();
    for (auto _ : state)
        dlg->gallery()->viewport()->repaint();
    dlg->done(0);
}

void Gallery_memory(benchmark::State& state)
{
    SilentBoxes boxes;
    auto dlg = ScannedWindow(boxes);
    double cacheMb = 0, growthMb = 0, kept = 0;
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        dlg->ShowGallery();
        dlg->gallery()->loader().WaitUntilIdle();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cacheMb = double(dlg->gallery()->loader().CachedBytes()) / double(1 << 20);
        kept = double(dlg->gallery()->loader().CachedCount());
        growthMb = ResidentMegabytes() - before;
        dlg->HideGallery();
    }
    state.counters["budget_MB"] = double(kDefaultThumbnailCacheBytes >> 20);
    state.counters["cache_MB"] = cacheMb;
    state.counters["rss_growth_MB"] = growthMb;
    state.counters["thumbnails_kept"] = kept;
    dlg->done(0);
}

BENCHMARK(Gallery_firstScreen_ours)
    ->Name("Gallery/first screen of 10k textures shown and painted/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(Gallery_firstScreen_oneThread)
    ->Name("Gallery/first screen of 10k textures shown and painted/ref:its thumbnails decoded on one thread")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(Gallery_scrolling)
    ->Name("Gallery/scrolling a page a frame at 60 frames a second while decoding/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(Gallery_paint)->Name("Gallery/repaint of a screen of thumbnails/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Gallery_memory)
    ->Name("Gallery/every thumbnail the 256 MB cache holds/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
} // namespace vm::bench

#endif // VELLUMARK_BENCH_GUI
