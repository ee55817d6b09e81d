// The scan's progress reports reach the interface thread one by one, each
// handled before the scan goes on, and closing frees a waiting scan thread.

#include "browser/ScanProgressRelay.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace vm;

class BrowserRelayTest : public QObject {
    Q_OBJECT
private slots:
    void eachReportIsHandledOnTheInterfaceThreadBeforeSendReturns()
    {
        std::vector<uint32_t> handled;
        bool onInterfaceThread = true;
        ScanProgressRelay relay([&](uint32_t row) {
            onInterfaceThread = onInterfaceThread && QThread::currentThread() == qApp->thread();
            handled.push_back(row);
        });
        constexpr uint32_t kReports = 3000;
        std::atomic<bool> inOrder {true};
        std::atomic<bool> done {false};
        std::thread scan([&] {
            for (uint32_t i = 0; i < kReports; ++i) {
                relay.Send(i);
                // handled is written only by the interface thread, which is
                // waiting for the next report now.
                if (handled.size() != i + 1 || handled.back() != i)
                    inOrder = false;
            }
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 60000);
        scan.join();
        QVERIFY(inOrder.load());
        QVERIFY(onInterfaceThread);
        QCOMPARE(handled.size(), size_t(kReports));
    }

    void closeReleasesAWaitingSenderAndTurnsLaterReportsAway()
    {
        int handled = 0;
        ScanProgressRelay relay([&](uint32_t) { ++handled; });
        std::atomic<int> sent {0};
        std::thread scan([&] {
            relay.Send(1); // waits: this thread serves no events
            ++sent;
            relay.Send(2); // returns at once
            ++sent;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // no events served
        QCOMPARE(sent.load(), 0);
        relay.Close(); // without serving the event loop
        scan.join();
        QCOMPARE(sent.load(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(handled, 0);
    }
};

QTEST_MAIN(BrowserRelayTest)
#include "browser_relay_test.moc"
