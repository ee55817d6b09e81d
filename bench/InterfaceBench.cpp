// The interface's hot paths, painted on whichever Qt platform the run uses
// (scripts/bench picks "offscreen"; under Xvfb use QT_QPA_PLATFORM=xcb):
// - the main window during a scan: every report updates the bar, the status
//   text and the row; against the same scan with no window at all;
// - a full repaint of the hex dump, against drawing the same lines of text
//   with one drawText each;
// - a paint of the image view holding a 1024 x 1024 picture, against one
//   drawImage of the same area.
#ifdef VELLUMARK_BENCH_GUI

#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "bench/BenchArchives.h"
#include "browser/CVellumarkDlg.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/MessageBoxService.h"
#include "preview/CImagePreviewStatic.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

namespace vm::bench {
namespace {

constexpr uint32_t kScanEntries = 20'000;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "vellumark-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Message boxes would block the run: they are dropped.
class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override { }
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
    state.counters["per_entry"] = benchmark::Counter(
        double(kScanEntries) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

void Interface_dump_ours(benchmark::State& state)
{
    App();
    static const std::vector<uint8_t> bytes = DumpBytes();
    CDumpCtrl dump;
    dump.resize(1280, 800);
    dump.SetData(bytes.data(), int32_t(bytes.size()));
    dump.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        dump.repaint();
}

// Lines of text as many and as long as the dump shows, one drawText each,
// on an opaque widget of the same size and font.
class TextLinesWidget : public QWidget {
public:
    explicit TextLinesWidget(const QFont& font)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(font);
        for (int i = 0; i < 80; ++i)
            lines_.push_back(QStringLiteral("%1  ").arg(i * 16, 8, 16, QChar('0'))
                + QStringLiteral("3F A0 11 7C 00 FF 12 34 56 78 9A BC DE F0 01 02  ")
                + QStringLiteral("063 160 017 124 000 255 018 052  ") + QStringLiteral("?..|....4Vx....."));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int h = fontMetrics().height();
        for (int i = 0; i < lines_.size() && i * h < height(); ++i)
            p.drawText(2, (i + 1) * h, lines_[i]);
    }

private:
    QStringList lines_;
};

void Interface_dump_ref(benchmark::State& state)
{
    App();
    CDumpCtrl dump; // for its font
    TextLinesWidget w(dump.font());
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
BENCHMARK(Interface_dump_ours)->Name("Interface/hex dump repaint 1280x800/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Interface_dump_ref)
    ->Name("Interface/hex dump repaint 1280x800/ref:QPainter text lines")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Interface_image_ours)->Name("Interface/image view paint 1024x1024/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Interface_image_ref)
    ->Name("Interface/image view paint 1024x1024/ref:QPainter drawImage")
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vm::bench

#endif // VELLUMARK_BENCH_GUI
