// Selecting large entries in the main window, as a user clicks them (Qt's
// platform as the run chooses; scripts/bench picks "offscreen"):
// - a 300 MB entry: the time until its hex dump has painted a first screen,
//   and the longest time the interface thread is held up until it shows
//   whole, both against reading and decoding the whole entry; and the
//   process's peak memory until then, against one buffer of its content;
// - two textures of 1 GiB of pixels each, one selected after the other: the
//   peak against one image's pixel memory, and against that and the
//   texture's content, which the preview keeps beside it;
// - a 20-byte texture header that claims 65535 x 4096 texels: the longest
//   time the interface thread is held up from the click until the image
//   shows, against decoding the texture alone; then zooming out, a channel
//   view and a copy to the clipboard: the peak against the image.
// Memory figures are the rise of the process's peak resident size over its
// size before the click (Linux: the peak is reset through clear_refs).
#ifdef VELLUMARK_BENCH_GUI

#include "archive/DatArchive.h"
#include "bench/BenchApp.h"
#include "bench/BenchArchives.h"
#include "browser/CVellumarkDlg.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/MessageBoxService.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ImageCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace vm::bench {
namespace {

class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 where there is none.
double StatusBytes(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// The rise of the peak resident size from now on.
class PeakRise {
public:
    PeakRise()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        base_ = StatusBytes("VmRSS");
    }
    double Bytes() const { return std::max(0.0, StatusBytes("VmHWM") - base_); }

private:
    double base_ = 0;
};

// Runs the event loop until `done` holds (looked at every millisecond),
// noting the longest time the loop was held up: the gap between two ticks
// beyond the tick itself.
struct LoopResult {
    double seconds = 0;
    double longestStall = 0;
    bool timedOut = false;
};

LoopResult RunUntil(const std::function<bool()>& done, const std::function<void()>& start = {},
    std::chrono::seconds limit = std::chrono::seconds(60))
{
    LoopResult result;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        result.longestStall = std::max(result.longestStall, double(sinceTick.nsecsElapsed()) / 1e9);
        sinceTick.restart();
        if (done()) {
            loop.quit();
        } else if (clock.elapsed() > std::chrono::milliseconds(limit).count()) {
            result.timedOut = true;
            loop.quit();
        }
    });
    tick.start(1);
    clock.start();
    sinceTick.start();
    if (start) {
        // The click, as the first thing the loop does.
        QTimer::singleShot(0, [&] {
            const QElapsedTimer held = [] {
                QElapsedTimer t;
                t.start();
                return t;
            }();
            start();
            result.longestStall = std::max(result.longestStall, double(held.nsecsElapsed()) / 1e9);
            sinceTick.restart();
        });
    }
    loop.exec();
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

// The main window on one of the benchmark archives, scanned, nothing selected.
struct Window {
    explicit Window(const std::string& path)
    {
        App();
        CVellumarkDlg::Options options;
        options.archiveArgument = QString::fromStdString(path);
        options.messageBoxes = &boxes;
        dlg = std::make_unique<CVellumarkDlg>(options);
        dlg->show();
        QCoreApplication::processEvents();
        dlg->OnInitDialog();
        RunUntil([&] { return dlg->ScanFinished(); });
    }
    ~Window() { dlg->done(0); }
    CPreviewDlg& preview() const { return *dlg->previewWindow(); }
    bool Shows(int32_t index, PreviewState state) const
    {
        return preview().entry() && preview().entry()->index == index && preview().state() == state;
    }

    SilentMessageBoxes boxes;
    std::unique_ptr<CVellumarkDlg> dlg;
};

constexpr int32_t kLargeEntry = 2;

void Selection_firstScreen_ours(benchmark::State& state)
{
    Window w(LargeEntryArchive());
    for (auto _ : state) {
        w.dlg->entryList()->selectRow(0);
        RunUntil([&] { return w.Shows(0, PreviewState::Data); });
        CDumpCtrl* dump = w.preview().dumpCtrl();
        const LoopResult r = RunUntil(
            [&] {
                if (!w.preview().entry() || w.preview().entry()->index != kLargeEntry || dump->isHidden()
                    || dump->model().Data().size() < 4096)
                    return false;
                dump->repaint();
                return true;
            },
            [&] { w.dlg->entryList()->selectRow(kLargeEntry); });
        if (r.timedOut)
            state.SkipWithError("the dump never showed the entry");
        state.SetIterationTime(r.seconds);
        // The whole entry, before the next round.
        RunUntil([&] { return w.Shows(kLargeEntry, PreviewState::Data); });
    }
}

void Selection_firstScreen_ref(benchmark::State& state)
{
    DatArchive archive;
    archive.Open(LargeEntryArchive());
    for (auto _ : state) {
        EntryContent content = archive.ReadEntryAtIndex(kLargeEntry);
        if (!content.content || content.content->size() != kLargeEntryBytes)
            state.SkipWithError("the entry was not read");
        benchmark::DoNotOptimize(content.content->data());
    }
}

// The longest the interface thread is held up from the click until the whole
// entry shows.
void Selection_largeEntryStall_ours(benchmark::State& state)
{
    Window w(LargeEntryArchive());
    for (auto _ : state) {
        w.dlg->entryList()->selectRow(0);
        RunUntil([&] { return w.Shows(0, PreviewState::Data); });
        const LoopResult r = RunUntil([&] { return w.Shows(kLargeEntry, PreviewState::Data); },
            [&] { w.dlg->entryList()->selectRow(kLargeEntry); });
        if (r.timedOut)
            state.SkipWithError("the entry was not shown");
        state.SetIterationTime(r.longestStall);
        state.counters["shown_s"] = r.seconds;
    }
}

void Selection_largeEntryPeak_ours(benchmark::State& state)
{
    Window w(LargeEntryArchive());
    double peak = 0;
    for (auto _ : state) {
        w.dlg->entryList()->selectRow(0);
        RunUntil([&] { return w.Shows(0, PreviewState::Data); });
        const PeakRise rise;
        const LoopResult r = RunUntil([&] { return w.Shows(kLargeEntry, PreviewState::Data); },
            [&] { w.dlg->entryList()->selectRow(kLargeEntry); });
        if (r.timedOut || w.preview().contentSize() != kLargeEntryBytes)
            state.SkipWithError("the entry was not shown");
        peak = rise.Bytes();
        state.SetIterationTime(r.seconds);
    }
    state.counters["peak_bytes"] = peak;
}

// One buffer of the content's size, written once.
void Selection_contentFloor(benchmark::State& state, size_t bytes)
{
    double peak = 0;
    for (auto _ : state) {
        const PeakRise rise;
        std::optional<ByteBuffer> buffer = ByteBuffer::Zeroed(bytes);
        std::memset(buffer->data(), 1, buffer->size());
        benchmark::DoNotOptimize(buffer->data());
        peak = rise.Bytes();
    }
    state.counters["peak_bytes"] = peak;
}

void Selection_texturesPeak_ours(benchmark::State& state)
{
    Window w(LargeTextureArchive());
    double peak = 0;
    for (auto _ : state) {
        w.dlg->entryList()->selectRow(0);
        RunUntil([&] { return w.Shows(0, PreviewState::Data); });
        const PeakRise rise; // nothing large held
        for (int32_t texture : {2, 3}) {
            const LoopResult r = RunUntil([&] { return w.Shows(texture, PreviewState::Image); },
                [&] { w.dlg->entryList()->selectRow(texture); });
            if (r.timedOut)
                state.SkipWithError("the texture was not shown");
        }
        peak = rise.Bytes();
    }
    state.counters["peak_bytes"] = peak;
}

constexpr int32_t kClaimingTexture = 2;
constexpr size_t kClaimedPixelBytes = size_t(65535) * 4096 * 4;

void Selection_claimingStall_ours(benchmark::State& state)
{
    Window w(ClaimingTextureArchive());
    for (auto _ : state) {
        w.dlg->entryList()->selectRow(0);
        RunUntil([&] { return w.Shows(0, PreviewState::Data); });
        const LoopResult r = RunUntil([&] { return w.Shows(kClaimingTexture, PreviewState::Image); },
            [&] { w.dlg->entryList()->selectRow(kClaimingTexture); });
        if (r.timedOut)
            state.SkipWithError("the texture was not shown");
        state.SetIterationTime(r.longestStall);
        state.counters["shown_s"] = r.seconds;
    }
}

void Selection_claimingStall_ref(benchmark::State& state)
{
    DatArchive archive;
    archive.Open(ClaimingTextureArchive());
    const EntryContent content = archive.ReadEntryAtIndex(kClaimingTexture);
    for (auto _ : state) {
        std::string why;
        std::optional<TexturePixels> pixels
            = DecodeEntryImage(content.content->span(), LoadContentType(archive.entries()[kClaimingTexture]), why);
        if (!pixels)
            state.SkipWithError("the texture was not decoded");
        benchmark::DoNotOptimize(pixels->pixels.data());
    }
}

void Selection_claimingViews_ours(benchmark::State& state)
{
    Window w(ClaimingTextureArchive());
    double peak = 0;
    for (auto _ : state) {
        w.dlg->entryList()->selectRow(0);
        RunUntil([&] { return w.Shows(0, PreviewState::Data); });
        const PeakRise rise;
        RunUntil([&] { return w.Shows(kClaimingTexture, PreviewState::Image); },
            [&] { w.dlg->entryList()->selectRow(kClaimingTexture); });
        CImagePreviewStatic* view = w.preview().imageCtrl();
        for (int i = 0; i < 8; ++i)
            view->RunCommand(ID_IMAGE_ZOOMOUT);
        view->repaint();
        view->RunCommand(ID_CHANNELS_RED);
        view->repaint();
        view->RunCommand(ID_IMAGE_COPYIMAGE);
        QCoreApplication::processEvents();
        peak = rise.Bytes();
        view->RunCommand(ID_CHANNELS_RGBA);
        view->RunCommand(ID_IMAGE_ACTUALSIZE);
    }
    state.counters["peak_bytes"] = peak;
}

BENCHMARK(Selection_firstScreen_ours)
    ->Name("Selection/300 MB entry: dump first screen/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(Selection_firstScreen_ref)
    ->Name("Selection/300 MB entry: dump first screen/ref:whole read and decode")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Selection_largeEntryStall_ours)
    ->Name("Selection/300 MB entry: UI stall/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(Selection_firstScreen_ref)
    ->Name("Selection/300 MB entry: UI stall/ref:whole read and decode")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Selection_largeEntryPeak_ours)
    ->Name("Selection/300 MB entry: peak memory/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Selection_contentFloor, content, kLargeEntryBytes)
    ->Name("Selection/300 MB entry: peak memory/ref:content buffer")
    ->Iterations(1);
BENCHMARK(Selection_texturesPeak_ours)
    ->Name("Selection/two 1 GiB images in turn: peak/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Selection_contentFloor, image, size_t(16384) * 16384 * 4)
    ->Name("Selection/two 1 GiB images in turn: peak/ref:one image's pixels")
    ->Iterations(1);
// A texture's content stays beside its pixels (the raw export writes it).
BENCHMARK_CAPTURE(Selection_contentFloor, imageAndContent, size_t(16384) * 16384 * 5)
    ->Name("Selection/two 1 GiB images in turn: peak/ref:one image's pixels and content")
    ->Iterations(1);
BENCHMARK(Selection_claimingStall_ours)
    ->Name("Selection/65535x4096 header: UI stall/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(Selection_claimingStall_ref)
    ->Name("Selection/65535x4096 header: UI stall/ref:decode alone")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Selection_claimingViews_ours)
    ->Name("Selection/65535x4096 zoom, channel, copy: peak/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Selection_contentFloor, claimed, kClaimedPixelBytes)
    ->Name("Selection/65535x4096 zoom, channel, copy: peak/ref:the image's pixels")
    ->Iterations(1);

} // namespace
} // namespace vm::bench

#endif // VELLUMARK_BENCH_GUI
