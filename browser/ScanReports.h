#pragma once
// Brings the scan's progress to the window without ever making the scan
// wait: the scan thread leaves its newest report in a mailbox and posts one
// wake-up when none is pending; the interface thread handles the newest
// report at most once per frame (16 ms), and at once when the scan has
// finished, so the window works per frame, not per entry, and the last
// report always arrives.

#include "browser/model/ProgressMailbox.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

class QTimer;

namespace vm {

class ScanReports : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint32_t row)>;
    // `handler` takes the newest report; `over`, when given, is called once
    // after the last report was handled.
    explicit ScanReports(Handler handler, std::function<void()> over = {}, QObject* parent = nullptr);

    // Scan thread: the entry shown in list row `row` was processed.
    void Report(uint32_t row);
    // Scan thread: the scan is over (after its last report).
    void Finished();

    // Interface thread: no report is handled after this.
    void Close();
    // Interface thread: the scan finished, its last report was handled and
    // so was its end (or the reports were closed).
    bool AllHandled() const;

    static constexpr std::chrono::milliseconds kFrame {16};

private:
    void Wake();
    void Deliver();

    Handler handler_;
    std::function<void()> over_;
    bool overCalled_ = false;
    ProgressMailbox mailbox_;
    std::atomic<bool> closed_ {false};
    QElapsedTimer sinceLastHandled_;
    QTimer* nextFrame_ = nullptr;
};

} // namespace vm
