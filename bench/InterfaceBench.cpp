// The interface's hot paths, painted on whichever Qt platform the run uses
// (scripts/bench picks "offscreen"; under Xvfb use QT_QPA_PLATFORM=xcb):
// - the main window during a scan: every report updates the bar, the status
//   text and the row; against the same scan with no window at all;
// - a full repaint of the hex dump with all six columns, against drawing the
//   same row texts in the same font with one drawText per line;
// - a paint of the image view holding a 1024 x 1024 picture, against one
//   drawImage of the same area.
#ifdef VELLUMARK_BENCH_GUI

#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "bench/BenchApp.h"
#include "bench/BenchArchives.h"
#include "browser/CVellumarkDlg.h"
#include "dumpctrl/model/DumpRows.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/MessageBoxService.h"
#include "preview/CImagePreviewStatic.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <vector>

namespace vm::bench {
namespace {

constexpr uint32_t kScanEntries = 20'000;

// Message boxes would block the run: they are dropped.
class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

void Interface_progress_ours(benchmark::State& state)
{
    App();
    const std::string path = SmallEntryArchive(kScanEntries);
    SilentMessageBoxes boxes;
    for (auto _ : state) {
        CVellumarkDlg::Options options;
        options.archiveArgument = QString::fromStdString(path);
        options.messageBoxes = &boxes;
        CVellumarkDlg dlg(options);
        dlg.show();
        QCoreApplication::processEvents();
        dlg.OnInitDialog();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (dlg.ScanFinished())
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        QCoreApplication::processEvents();
        if (dlg.archive().counters().filesRead.load() != dlg.archive().EntryCount())
            state.SkipWithError("scan incomplete");
        dlg.done(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kScanEntries);
    state.counters["per_entry"] = benchmark::Counter(double(kScanEntries) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same scan with no window: reports go nowhere.
void Interface_progress_noWindow(benchmark::State& state)
{
    const std::string path = SmallEntryArchive(kScanEntries);
    for (auto _ : state) {
        DatArchive archive;
        archive.Open(path);
        std::atomic<bool> stop {false};
        ScanThread(new ScanStartInfo {&archive, [](uint32_t, uint32_t) {}, &stop});
        benchmark::DoNotOptimize(archive.counters().filesRead.load());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kScanEntries);
}

std::vector<uint8_t> DumpBytes()
{
    std::vector<uint8_t> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 7));
    return bytes;
}

// Every column, the default header band; as a user sees a large entry.
constexpr uint32_t kBenchDumpStyle = kDefaultDumpStyle | DUMP_COL_MASK;
constexpr char16_t kBenchNonPrintable = u'.';

// A shown 1280 x 800 dump of the benchmark bytes, painted once.
struct BenchDump {
    BenchDump()
    {
        static const std::vector<uint8_t> bytes = DumpBytes();
        data = bytes;
        dump.resize(1280, 800);
        dump.SetNonPrintableChar(kBenchNonPrintable);
        dump.SetData(bytes.data(), int32_t(bytes.size()));
        dump.SetDumpStyle(kBenchDumpStyle, true);
        dump.show();
        QCoreApplication::processEvents();
        dump.repaint();
    }
    std::span<const uint8_t> data;
    CDumpCtrl dump;
};

void Interface_dump_ours(benchmark::State& state)
{
    App();
    BenchDump bench;
    for (auto _ : state)
        bench.dump.repaint();
}

// The rows the dump shows, each one line of text, drawn with one drawText
// per line in the dump's font on an opaque widget of the same size.
class TextLinesWidget : public QWidget {
public:
    explicit TextLinesWidget(const BenchDump& bench)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(bench.dump.dumpFont());
        const DumpModel& m = bench.dump.model();
        rowHeight_ = m.geometry.rowHeight;
        top_ = m.geometry.contentTop + m.geometry.rowHeight / 4;
        const int rows = m.geometry.itemsPerPage / std::max(m.geometry.itemsPerRow, 1);
        for (int row = 0; row < rows; ++row)
            lines_.push_back(QString::fromStdString(
                FormatDumpRow(bench.data, kBenchDumpStyle, m.geometry.itemsPerRow, kBenchNonPrintable, row)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int ascent = fontMetrics().ascent();
        for (int i = 0; i < lines_.size(); ++i)
            p.drawText(0, top_ + i * rowHeight_ + ascent, lines_[i]);
    }

private:
    QStringList lines_;
    int rowHeight_ = 0;
    int top_ = 0;
};

void Interface_dump_ref(benchmark::State& state)
{
    App();
    BenchDump bench;
    bench.dump.hide();
    TextLinesWidget w(bench);
    w.resize(1280, 800);
    w.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        w.repaint();
}

QImage Picture()
{
    QImage image(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0x80000000u | uint32_t(x * 7 + y * 3) << 8 | uint32_t(x ^ y);
    }
    return image;
}

void Interface_image_ours(benchmark::State& state)
{
    App();
    static const QImage image = Picture();
    QWidget host;
    host.resize(1040, 1040);
    CImagePreviewStatic view;
    view.Create(QRect(0, 0, 1040, 1040), &host, 1000);
    view.SetImage(&image);
    host.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        view.repaint();
}

// One fill and one drawImage of the same picture over the same area.
class PlainImageWidget : public QWidget {
public:
    explicit PlainImageWidget(const QImage& image)
        : image_(image)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::gray);
        p.drawImage(0, 0, image_);
    }

private:
    const QImage& image_;
};

void Interface_image_ref(benchmark::State& state)
{
    App();
    static const QImage image = Picture();
    PlainImageWidget w(image);
    w.resize(1040, 1040);
    w.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        w.repaint();
}

BENCHMARK(Interface_progress_ours)
    ->Name("Interface/progress path 20k entries/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Interface_progress_noWindow)
    ->Name("Interface/progress path 20k entries/ref:scan without window")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Interface_dump_ours)
    ->Name("Interface/hex dump repaint 1280x800 all columns/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Interface_dump_ref)
    ->Name("Interface/hex dump repaint 1280x800 all columns/ref:drawText of the same lines")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Interface_image_ours)->Name("Interface/image view paint 1024x1024/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Interface_image_ref)
    ->Name("Interface/image view paint 1024x1024/ref:QPainter drawImage")
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vm::bench

#endif // VELLUMARK_BENCH_GUI
