// The scan thread and the interface thread on one archive, as the main window
// runs them: the scan reads and classifies while the interface thread handles
// its synchronous reports, reads entries by row, sorts the list and formats
// cells and the status text. Run under ThreadSanitizer (build-tsan) these
// tests prove that every field shared without the lock is accessed
// atomically; in every build they check the archive's invariants after the
// meeting, and that closing during a scan neither deadlocks nor leaves the
// thread using the archive.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "browser/model/EntryColumns.h"
#include "browser/model/EntrySort.h"
#include "browser/model/StatusText.h"
#include "tests/support/TestFiles.h"
#include "writer/SampleArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>

using namespace vm;
using namespace vm::test;

namespace {

// The synchronous report of the scan: the scan thread hands (row, index) over
// and waits until the interface thread has handled it, like a blocking
// queued call.
class ReportRelay {
public:
    void Send(uint32_t row, uint32_t index)
    {
        std::unique_lock lock(mutex_);
        pending_ = {row, index};
        changed_.notify_all();
        changed_.wait(lock, [&] { return !pending_; });
    }

    // Handles the pending report, if any, with `handle`; returns whether one
    // was handled. Waits a little for one to arrive.
    template <typename Handler>
    bool Serve(Handler handle)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::microseconds(200), [&] { return pending_.has_value(); });
        if (!pending_)
            return false;
        handle(pending_->first, pending_->second);
        pending_.reset();
        changed_.notify_all();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::pair<uint32_t, uint32_t>> pending_;
};

class ScanMeetsInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        path_ = (dir_.path() / "sample.dat").string();
        ASSERT_TRUE(WriteSampleArchive(path_, error)) << error;
        count_ = archive_.Open(path_);
        ASSERT_GT(count_, 0u);
    }

    // What the interface thread does between reports: one selection read by
    // row, the cells of a screenful of rows, the status text, and now and
    // then a click on a column heading.
    void InterfaceStep(uint32_t step)
    {
        const uint32_t row = (step * 37) % count_;
        (void)archive_.ReadEntryAtRow(row);
        for (uint32_t r = row; r < std::min(count_, row + 20); ++r)
            for (int column = 0; column < kEntryColumnCount; ++column)
                (void)EntryCellText(archive_.EntryAtRow(r), column, archive_.header().SectorSize());
        (void)FormatStatusText(archive_.counters(), count_);
        if (step % 5 == 0) {
            ApplyColumnClick(sort_, int32_t(step / 5 % kEntryColumnCount));
            SortDisplayOrder(archive_, sort_);
        }
    }

    // The list's invariants: displayOrder a permutation whose rows every
    // entry knows.
    void ExpectConsistentOrder()
    {
        std::vector<uint32_t> order = archive_.displayOrder();
        for (uint32_t r = 0; r < count_; ++r)
            EXPECT_EQ(LoadDisplayRow(archive_.entries()[order[r]]), int32_t(r));
        std::sort(order.begin(), order.end());
        std::vector<uint32_t> all(count_);
        std::iota(all.begin(), all.end(), 0u);
        EXPECT_EQ(order, all);
    }

    TempDir dir_;
    CapturedDiagnostics quiet_;
    std::string path_;
    DatArchive archive_;
    uint32_t count_ = 0;
    SortState sort_;
};

TEST_F(ScanMeetsInterface, ReadsSortsAndCellsWhileTheScanRuns)
{
    ReportRelay relay;
    std::atomic<bool> stop {false};
    BackgroundScan scan;
    scan.Start(
        archive_, [&](uint32_t row, uint32_t index) { relay.Send(row, index); }, &stop);

    std::vector<uint32_t> reported;
    uint32_t step = 0;
    while (!scan.Finished()) {
        relay.Serve([&](uint32_t row, uint32_t index) {
            // The progress handler: the row it names shows the entry (or a
            // sort has moved it since), and the status text is rebuilt.
            EXPECT_LT(row, count_);
            reported.push_back(index);
            (void)EntryCellText(archive_.entries()[index], 6, archive_.header().SectorSize());
            (void)FormatStatusText(archive_.counters(), count_);
        });
        InterfaceStep(step++);
    }
    scan.Join();

    // Every entry was reported once, in table order.
    std::vector<uint32_t> all(count_);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(reported, all);
    ExpectConsistentOrder();
    // Every entry was read at least once, and the counters add up to the
    // classifications.
    // Each entry was classified once, by whichever thread read it first.
    const ArchiveCounters& c = archive_.counters();
    EXPECT_EQ(c.filesRead.load(), count_);
    std::map<int32_t, uint32_t> types;
    for (const ArchiveEntry& e : archive_.entries())
        ++types[LoadContentType(e)];
    EXPECT_EQ(c.textCount.load(), types[Text]);
    EXPECT_EQ(c.soundCount.load(), types[Sound] + types[Amp]);
    EXPECT_EQ(c.ffnaCount.load(), types[FFNA]);
    EXPECT_EQ(c.unrecognizedCount.load(), types[Unknown]);
    EXPECT_EQ(c.mftBaseCount.load(), types[MFTBase]);
}

TEST_F(ScanMeetsInterface, ClosingDuringTheScanServesReportsUntilTheThreadEnds)
{
    // The close: set the stop flag while the scan may be waiting in a
    // report, keep serving reports until the thread says it has finished,
    // then join. Whatever the moment, this ends and the archive outlives the
    // thread.
    for (uint32_t closeAfter : {0u, 1u, 7u, 60u}) {
        SCOPED_TRACE(closeAfter);
        DatArchive archive;
        ASSERT_EQ(archive.Open(path_), count_);
        ReportRelay relay;
        std::atomic<bool> stop {false};
        uint32_t reports = 0;
        {
            BackgroundScan scan;
            scan.Start(
                archive, [&](uint32_t row, uint32_t index) { relay.Send(row, index); }, &stop);
            while (!scan.Finished()) {
                relay.Serve([&](uint32_t, uint32_t) { ++reports; });
                if (reports >= closeAfter)
                    stop = true;
                (void)archive.ReadEntryAtRow(reports % count_);
            }
            scan.Join();
        }
        // The stop is set once `closeAfter` reports are handled (after the
        // first one at the latest); one more may be on its way by then.
        EXPECT_LE(reports, std::max(closeAfter, 1u) + 1);
        EXPECT_LT(reports, count_);
    }
}

} // namespace
