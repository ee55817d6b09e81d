#include "browser/ScanProgressRelay.h"

namespace vm {

ScanProgressRelay::ScanProgressRelay(Handler handler, QObject* parent)
    : QObject(parent)
    , handler_(std::move(handler))
{
}

void ScanProgressRelay::Send(uint32_t row)
{
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        pending_ = true;
        row_ = row;
        post = !scheduled_;
        scheduled_ = true;
    }
    // Notified without the lock held, so the woken thread does not block on it.
    if (post)
        QMetaObject::invokeMethod(this, &ScanProgressRelay::Serve, Qt::QueuedConnection);
    else
        reportReady_.notify_one();
    std::unique_lock lock(mutex_);
    reportHandled_.wait(lock, [this] { return !pending_ || closed_; });
}

void ScanProgressRelay::Serve()
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + kVisitTime;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) {
            scheduled_ = false;
            return;
        }
        if (pending_) {
            const uint32_t row = row_;
            lock.unlock();
            handler_(row);
            lock.lock();
            pending_ = false;
            lock.unlock();
            reportHandled_.notify_one();
            lock.lock();
        }
        if (Clock::now() >= end) {
            // A report that came in meanwhile gets a visit of its own, after
            // the event loop has painted and taken input.
            if (pending_ && !closed_)
                QMetaObject::invokeMethod(this, &ScanProgressRelay::Serve, Qt::QueuedConnection);
            else
                scheduled_ = false;
            return;
        }
        if (!reportReady_.wait_for(lock, kNextReportWait, [this] { return pending_ || closed_; })) {
            scheduled_ = false;
            return;
        }
    }
}

void ScanProgressRelay::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        pending_ = false;
    }
    reportReady_.notify_all();
    reportHandled_.notify_all();
}

bool ScanProgressRelay::IsClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace vm
