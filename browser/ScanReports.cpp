#include "browser/ScanReports.h"

#include <QTimer>

namespace vm {

ScanReports::ScanReports(Handler handler, std::function<void()> over, QObject* parent)
    : QObject(parent)
    , handler_(std::move(handler))
    , over_(std::move(over))
    , nextFrame_(new QTimer(this))
{
    nextFrame_->setSingleShot(true);
    nextFrame_->setTimerType(Qt::PreciseTimer);
    connect(nextFrame_, &QTimer::timeout, this, &ScanReports::Deliver);
}

void ScanReports::Report(uint32_t row)
{
    if (mailbox_.Put(row))
        Wake();
}

void ScanReports::Finished()
{
    mailbox_.Finish();
    // Always woken: the last report is handled at once, not at the next frame.
    Wake();
}

void ScanReports::Wake()
{
    if (!closed_.load(std::memory_order_acquire))
        QMetaObject::invokeMethod(this, &ScanReports::Deliver, Qt::QueuedConnection);
}

void ScanReports::Deliver()
{
    if (closed_.load(std::memory_order_acquire))
        return;
    if (!mailbox_.ScanFinished() && sinceLastHandled_.isValid()) {
        const std::chrono::milliseconds elapsed(sinceLastHandled_.elapsed());
        if (elapsed < kFrame) {
            // Handled at the next frame; the wake-up stays pending meanwhile,
            // so the scan posts nothing more.
            if (!nextFrame_->isActive())
                nextFrame_->start(kFrame - elapsed);
            return;
        }
    }
    nextFrame_->stop();
    if (const std::optional<uint32_t> row = mailbox_.Take()) {
        handler_(*row);
        sinceLastHandled_.restart();
    }
    if (!overCalled_ && mailbox_.FinishedAndTaken() && !closed_.load(std::memory_order_acquire)) {
        overCalled_ = true;
        if (over_)
            over_();
    }
}

void ScanReports::Close()
{
    closed_.store(true, std::memory_order_release);
    nextFrame_->stop();
}

bool ScanReports::AllHandled() const
{
    // Not the mailbox's "finished and taken": that holds as soon as the scan
    // finishes after its last report was taken, before the end is handled.
    return closed_.load(std::memory_order_acquire) || overCalled_;
}

} // namespace vm
