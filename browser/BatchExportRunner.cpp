/*
 * Runs an export on a worker thread while a local event loop on the calling thread keeps the
 * window alive. The worker stores its progress in a SharedObserver and may block there on a
 * question about an existing file. A 50 ms timer polls the observer, updates the dialog, asks the
 * user and hands back the answer or a cancel. When the timer sees that the worker has finished it
 * ends the loop, and the worker is joined before the totals are returned.
 */
#include "browser/BatchExportRunner.h"

#include "browser/model/ExportAllPlan.h"
#include "common/ThreadName.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vm {
namespace {

// The worker's side: progress in atomics, and the one question handed to the
// interface thread, which answers it (the worker waits for the answer).
class SharedObserver : public BatchExportObserver {
public:
    // Called on the worker; false tells the export to stop. Relaxed order is enough for the two
    // numbers, since they are only shown and no other data is read on the strength of them.
    bool Progress(uint32_t done, uint64_t bytes) override
    {
        done_.store(done, std::memory_order_relaxed);
        bytes_.store(bytes, std::memory_order_relaxed);
        return !cancel_.load(std::memory_order_acquire);
    }

    // Blocks the worker until Answer or Cancel is called. The condition is tested under the lock
    // before sleeping, so a cancel that came first is not missed. If both are set the answer wins,
    // and the cancel takes effect at the next Progress call.
    ExistingChoice OnFirstExisting(const std::string& path) override
    {
        std::unique_lock lock(mutex_);
        question_ = path;
        answered_.wait(lock, [this] { return answer_.has_value() || cancel_.load(); });
        return answer_ ? *answer_ : ExistingChoice::Cancel;
    }

    void Cancel()
    {
        {
            // The flag is atomic, yet it is set under the mutex. Otherwise the store and the
            // notify could both fall between the worker's test of the condition and its sleep, and
            // the worker would miss the wake-up.
            std::lock_guard lock(mutex_);
            cancel_.store(true, std::memory_order_release);
        }
        answered_.notify_all();
    }

    // question_ stays set after the answer, and answer_ is what hides it from later polls. An
    // observer therefore serves one question and one run.
    std::optional<std::string> PendingQuestion()
    {
        std::lock_guard lock(mutex_);
        if (!question_ || answer_)
            return std::nullopt;
        return question_;
    }

    void Answer(ExistingChoice choice)
    {
        {
            std::lock_guard lock(mutex_);
            answer_ = choice;
        }
        answered_.notify_all();
    }

    uint32_t done() const { return done_.load(std::memory_order_relaxed); }
    uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> done_ {0};
    std::atomic<uint64_t> bytes_ {0};
    std::atomic<bool> cancel_ {false};
    // Guards question_ and answer_, and orders the setting of cancel_ against the wait.
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<std::string> question_;
    std::optional<ExistingChoice> answer_;
};

ExistingChoice AskWithMessageBox(QWidget* owner, const QString& path)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Export all shown"),
        QStringLiteral("%1 already exists.\nWhat should happen to this file and to every other one that exists?")
            .arg(path),
        QMessageBox::NoButton, owner);
    QPushButton* replace = box.addButton(QStringLiteral("Replace All"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("Skip Existing"), QMessageBox::RejectRole);
    box.addButton(QMessageBox::Cancel);
    // Enter picks Skip, which leaves existing files as they are.
    box.setDefaultButton(skip);
    box.exec();
    if (box.clickedButton() == replace)
        return ExistingChoice::Replace;
    if (box.clickedButton() == skip)
        return ExistingChoice::Skip;
    return ExistingChoice::Cancel;
}

} // namespace

BatchExportTotals RunBatchExport(QWidget* owner, DatArchive& archive, std::vector<uint32_t> entries,
    const BatchExportOptions& options, const BatchExportUi& ui)
{
    SharedObserver observer;
    BatchExportTotals totals;
    std::atomic<bool> finished {false};
    const uint32_t count = uint32_t(entries.size());

    QProgressDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Export all shown"));
    dialog.setWindowModality(Qt::WindowModal);
    // By default the dialog resets and hides itself when the value reaches the maximum, which can
    // happen while the worker is still ending.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setRange(0, int(std::min<uint32_t>(count, INT32_MAX)));
    dialog.setLabelText(QStringLiteral("Starting..."));

    // The worker uses this function's locals by reference, so no path may return before the join
    // below. It writes totals without a lock, and they are read only after that join.
    std::thread worker([&] {
        NameThisThread("vm-export");
        totals = ExportEntries(archive, entries, options, observer);
        finished.store(true, std::memory_order_release);
    });

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    // The question runs an event loop of its own, in which this timer keeps firing. Without the
    // flag each tick would open another box for the same question.
    bool asking = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (asking)
            return;
        // The question first: the progress read after it is at least as new
        // as the question, so the dialog behind it shows what is done.
        const std::optional<std::string> question = observer.PendingQuestion();
        const uint32_t done = observer.done();
        dialog.setValue(int(std::min<uint32_t>(done, INT32_MAX)));
        dialog.setLabelText(QStringLiteral("%1 of %2 entries, %3 written")
                                .arg(done)
                                .arg(count)
                                .arg(QString::fromStdString(ByteCountText(observer.bytes()))));
        if (ui.onProgress)
            ui.onProgress(dialog, done);
        // wasCanceled stays true, so this repeats at each tick; a repeat just sets the flag again.
        if (dialog.wasCanceled())
            observer.Cancel();
        if (question) {
            asking = true;
            const QString name = QString::fromStdString(*question);
            const ExistingChoice choice
                = ui.askExisting ? ui.askExisting(&dialog, name) : AskWithMessageBox(&dialog, name);
            // A cancel meanwhile is passed on before the answer, so the worker
            // stops at the next entry.
            if (dialog.wasCanceled())
                observer.Cancel();
            observer.Answer(choice);
            asking = false;
        }
        if (finished.load(std::memory_order_acquire))
            loop.quit();
    });
    timer.start();
    dialog.show();
    loop.exec();
    timer.stop();
    worker.join();
    dialog.hide();
    return totals;
}

} // namespace vm
