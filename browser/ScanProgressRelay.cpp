#include "browser/ScanProgressRelay.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vm {
namespace {

using Clock = std::chrono::steady_clock;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waiting actively only pays when the other side runs on another core.
bool SpinningPays()
{
    static const bool pays = std::thread::hardware_concurrency() > 1;
    return pays;
}

// Waits actively until `done` holds or kSpinTime has passed; true when it
// holds. The core is not given up meanwhile: a yield can hand it to any other
// process until the next scheduler tick, which costs far more than the wait.
template <typename Done>
bool SpinUntil(Done done)
{
    if (!SpinningPays())
        return done();
    const auto end = Clock::now() + ScanProgressRelay::kSpinTime;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (done())
                return true;
            CpuRelax();
        }
        if (Clock::now() >= end)
            return done();
    }
}

} // namespace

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
        if (closed_.load(std::memory_order_relaxed))
            return;
        pending_.store(true, std::memory_order_relaxed);
        row_ = row;
        post = !scheduled_;
        scheduled_ = true;
    }
    // Notified without the lock held, so the woken thread does not block on it.
    if (post)
        QMetaObject::invokeMethod(this, &ScanProgressRelay::Serve, Qt::QueuedConnection);
    else
        reportReady_.notify_one();
    const auto handled = [this] {
        return !pending_.load(std::memory_order_acquire) || closed_.load(std::memory_order_acquire);
    };
    if (SpinUntil(handled))
        return;
    std::unique_lock lock(mutex_);
    reportHandled_.wait(lock, handled);
}

void ScanProgressRelay::Serve()
{
    const auto end = Clock::now() + kVisitTime;
    const auto ready = [this] {
        return pending_.load(std::memory_order_acquire) || closed_.load(std::memory_order_acquire);
    };
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_.load(std::memory_order_relaxed)) {
            scheduled_ = false;
            return;
        }
        if (pending_.load(std::memory_order_relaxed)) {
            const uint32_t row = row_;
            lock.unlock();
            handler_(row);
            lock.lock();
            pending_.store(false, std::memory_order_release);
            lock.unlock();
            reportHandled_.notify_one();
            lock.lock();
        }
        if (Clock::now() >= end) {
            // A report that came in meanwhile gets a visit of its own, after
            // the event loop has painted and taken input.
            if (pending_.load(std::memory_order_relaxed) && !closed_.load(std::memory_order_relaxed))
                QMetaObject::invokeMethod(this, &ScanProgressRelay::Serve, Qt::QueuedConnection);
            else
                scheduled_ = false;
            return;
        }
        if (!ready()) {
            lock.unlock();
            SpinUntil(ready);
            lock.lock();
        }
        if (!reportReady_.wait_for(lock, kNextReportWait, ready)) {
            scheduled_ = false;
            return;
        }
    }
}

void ScanProgressRelay::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_.store(true, std::memory_order_release);
        pending_.store(false, std::memory_order_release);
    }
    reportReady_.notify_all();
    reportHandled_.notify_all();
}

bool ScanProgressRelay::IsClosed() const { return closed_.load(std::memory_order_acquire); }

} // namespace vm
