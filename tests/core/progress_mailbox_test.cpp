// The scan's newest report reaches the window without the scan waiting: a
// wake-up is asked for only when none is pending, the reader always ends with
// the newest report, and no report is left behind without a wake-up. Run
// under ThreadSanitizer by scripts/test.

#include "browser/model/ProgressMailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vm;

TEST(ProgressMailbox, AWakeUpIsAskedForOnlyWhenNoneIsPending)
{
    ProgressMailbox box;
    EXPECT_FALSE(box.Take());
    EXPECT_TRUE(box.Put(3));
    EXPECT_FALSE(box.Put(4));
    EXPECT_FALSE(box.Put(9));
    EXPECT_EQ(box.Take(), 9u); // the newest, once
    EXPECT_FALSE(box.Take());
    EXPECT_TRUE(box.Put(0));
    EXPECT_FALSE(box.ScanFinished());
    EXPECT_FALSE(box.Finish()); // the wake-up for row 0 is still pending
    EXPECT_TRUE(box.ScanFinished());
    EXPECT_FALSE(box.FinishedAndTaken());
    EXPECT_EQ(box.Take(), 0u);
    EXPECT_TRUE(box.FinishedAndTaken());
}

TEST(ProgressMailbox, TheReaderAlwaysEndsWithTheLastReportWhateverTheInterleaving)
{
    for (int run = 0; run < 20; ++run) {
        ProgressMailbox box;
        std::mutex mutex;
        std::condition_variable woken;
        int wakeups = 0;
        auto wake = [&] {
            std::lock_guard lock(mutex);
            ++wakeups;
            woken.notify_one();
        };
        constexpr uint32_t kReports = 20000;
        std::thread scan([&] {
            for (uint32_t row = 0; row < kReports; ++row)
                if (box.Put(row))
                    wake();
            if (box.Finish())
                wake();
        });

        // The reader sleeps until woken, as the window's event loop does.
        uint32_t newest = 0;
        int handled = 0;
        bool inOrder = true;
        bool stalled = false;
        while (!box.FinishedAndTaken()) {
            {
                std::unique_lock lock(mutex);
                if (!woken.wait_for(lock, std::chrono::seconds(20), [&] { return wakeups > 0; })) {
                    stalled = true; // a report was left without a wake-up
                    break;
                }
                --wakeups;
            }
            if (const auto row = box.Take()) {
                inOrder = inOrder && (handled == 0 || *row > newest);
                newest = *row;
                ++handled;
            }
        }
        scan.join();
        ASSERT_FALSE(stalled);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(newest, kReports - 1);
        EXPECT_LE(handled, int(kReports));
    }
}
