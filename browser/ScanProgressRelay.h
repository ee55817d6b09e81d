#pragma once
// Carries the scan thread's progress reports to the interface thread
// synchronously: Send returns once the handler has run there for that report.
//
// Reports that follow each other closely are handled in one visit of the
// interface thread (for up to a frame's time), so the window repaints once
// for many reports instead of once per report, while each report is still
// handled before the scan goes on. Close releases a sender that is waiting
// and turns later reports away, so the interface thread can stop and join
// the scan without serving it any more and without a deadlock.
//
// Both sides spin for a short while before they sleep: the report that
// follows, and the acknowledgement of a report, usually come within a few
// microseconds, and a sleep and wake-up of a thread costs far more than that.

#include <QObject>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vm {

class ScanProgressRelay : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint32_t row)>;
    explicit ScanProgressRelay(Handler handler, QObject* parent = nullptr);

    // Scan thread: hands the report over and waits until it was handled or
    // the relay was closed.
    void Send(uint32_t row);
    // Interface thread: a waiting Send returns without its report being
    // handled; every later Send returns at once.
    void Close();
    bool IsClosed() const;

    // How long one visit handles reports, and how long it waits for the next
    // one before giving the thread back to the event loop.
    static constexpr std::chrono::milliseconds kVisitTime {15};
    static constexpr std::chrono::microseconds kNextReportWait {1500};
    // How long either side waits actively for the other before it sleeps
    // (on a machine with more than one core).
    static constexpr std::chrono::microseconds kSpinTime {40};

private:
    void Serve();

    Handler handler_;
    mutable std::mutex mutex_;
    std::condition_variable reportReady_;   // the interface thread waits for the next report
    std::condition_variable reportHandled_; // the scan thread waits for its report to be handled
    // Written under the mutex; also read without it while spinning.
    std::atomic<bool> closed_ {false};
    std::atomic<bool> pending_ {false}; // a report waits to be handled
    bool scheduled_ = false; // a visit of the interface thread is posted or running
    uint32_t row_ = 0;
};

} // namespace vm
