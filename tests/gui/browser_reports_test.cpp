// The scan's progress reaches the window without the scan ever waiting: the
// window handles the newest report at most once per frame, the last report
// always, and nothing after it closed the reports.

#include "browser/ScanReports.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace vm;

class BrowserReportsTest : public QObject {
    Q_OBJECT
private slots:
    void theScanNeverWaitsAndTheNewestReportArrives()
    {
        std::vector<uint32_t> handled;
        ScanReports reports([&](uint32_t row) { handled.push_back(row); }, [&] { handled.push_back(uint32_t(-1)); });
        constexpr uint32_t kReports = 200000;
        // The interface thread serves no events while the scan runs: the
        // scan finishes all the same.
        std::thread scan([&] {
            for (uint32_t i = 0; i < kReports; ++i)
                reports.Report(i);
            reports.Finished();
        });
        scan.join();
        QVERIFY(handled.empty());
        QVERIFY(!reports.AllHandled());
        QTRY_VERIFY(reports.AllHandled());
        QCOMPARE(handled, (std::vector<uint32_t> {kReports - 1, uint32_t(-1)})); // the newest, then "over"
    }

    void reportsAreHandledAtMostOncePerFrameWithTheNewest()
    {
        std::vector<uint32_t> handled;
        QElapsedTimer clock;
        std::vector<qint64> at;
        ScanReports reports([&](uint32_t row) {
            handled.push_back(row);
            at.push_back(clock.elapsed());
        });
        std::atomic<bool> stop {false};
        clock.start();
        std::thread scan([&] {
            for (uint32_t i = 0; !stop.load(); ++i) {
                reports.Report(i);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            reports.Finished();
        });
        QTest::qWait(300);
        stop = true;
        scan.join();
        QTRY_VERIFY(reports.AllHandled());
        QVERIFY(handled.size() >= 3);
        QVERIFY2(handled.size() <= 300 / 16 + 3, qPrintable(QString::number(handled.size())));
        for (size_t i = 1; i < handled.size(); ++i) {
            QVERIFY(handled[i] > handled[i - 1]);
            if (i + 1 < handled.size()) // the last one comes at once
                QVERIFY2(at[i] - at[i - 1] >= 14, qPrintable(QString::number(at[i] - at[i - 1])));
        }
    }

    void theEndIsHandledEvenWhenTheLastReportWasTakenBeforeIt()
    {
        // A scan whose last report was handled before it finished: it is over
        // for the window only once the end was handled too (a kind filter is
        // refreshed there), not as soon as the scan thread says so.
        int over = 0;
        std::vector<uint32_t> handled;
        ScanReports reports([&](uint32_t row) { handled.push_back(row); }, [&] { ++over; });
        reports.Report(7);
        QTRY_COMPARE(handled.size(), size_t(1));
        std::thread([&] { reports.Finished(); }).join();
        QVERIFY(!reports.AllHandled());
        QTRY_VERIFY(reports.AllHandled());
        QCOMPARE(over, 1);
        QCOMPARE(handled, std::vector<uint32_t> {7});
    }

    void nothingIsHandledAfterClose()
    {
        int handled = 0;
        ScanReports reports([&](uint32_t) { ++handled; });
        reports.Report(1);
        reports.Finished();
        reports.Close();
        QTest::qWait(50);
        QCOMPARE(handled, 0);
        QVERIFY(reports.AllHandled());
    }
};

QTEST_MAIN(BrowserReportsTest)
#include "browser_reports_test.moc"
