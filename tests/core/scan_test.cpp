// The background scan: order, progress reports, stopping, and its meeting
// with reads from the list.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vm;
using namespace vm::test;

namespace {

struct Report {
    uint32_t row;
    uint32_t index;
};

std::vector<WriterEntry> TextEntries(int n)
{
    std::vector<WriterEntry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string text = ";*** entry " + std::to_string(i);
        entries[size_t(i)].stored.assign(text.begin(), text.end());
    }
    return entries;
}

} // namespace

TEST(Scan, ReadsEveryEntryOnceInTableOrderAndReportsItsCurrentRow)
{
    TempDir dir;
    DatArchive archive;
    ASSERT_EQ(archive.Open(dir.Write("a.dat", BuildArchiveBytes(TextEntries(5)))), 5u);
    // The list is sorted in reverse; the scan still walks the table order.
    archive.displayOrder() = {4, 3, 2, 1, 0};
    for (uint32_t r = 0; r < 5; ++r)
        archive.entries()[archive.displayOrder()[r]].displayRow = int32_t(r);
    // The user selected entry 2 before the scan got there.
    ASSERT_TRUE(archive.ReadEntryAtRow(2));

    std::vector<Report> reports;
    std::atomic<bool> stop {false};
    ScanThread(new ScanStartInfo {&archive, [&](uint32_t row, uint32_t index) { reports.push_back({row, index}); },
        &stop});
    ASSERT_EQ(reports.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reports[i].index, i);
        EXPECT_EQ(reports[i].row, 4 - i);
    }
    EXPECT_EQ(archive.counters().filesRead.load(), 5u); // entry 2 is not counted twice
    EXPECT_EQ(archive.counters().textCount.load(), 5u);
}

TEST(Scan, StopsAfterTheCurrentEntryWithoutReportingIt)
{
    TempDir dir;
    DatArchive archive;
    ASSERT_EQ(archive.Open(dir.Write("a.dat", BuildArchiveBytes(TextEntries(10)))), 10u);
    std::atomic<bool> stop {false};
    std::vector<uint32_t> reported;
    ScanThread(new ScanStartInfo {&archive,
        [&](uint32_t, uint32_t index) {
            reported.push_back(index);
            if (index == 3)
                stop = true;
        },
        &stop});
    EXPECT_EQ(reported, (std::vector<uint32_t> {0, 1, 2, 3}));
    // Entry 4 was read and classified, but not reported.
    EXPECT_EQ(archive.counters().filesRead.load(), 5u);
}

TEST(Scan, AnEmptyArchiveEndsAtOnce)
{
    DatArchive archive; // never opened: no entries
    int reports = 0;
    std::atomic<bool> stop {false};
    EXPECT_EQ(ScanThread(new ScanStartInfo {&archive, [&](uint32_t, uint32_t) { ++reports; }, &stop}), 0);
    EXPECT_EQ(reports, 0);
}

TEST(Scan, RunsBesideListReadsAndSortsWithoutLosingCounts)
{
    TempDir dir;
    DatArchive archive;
    const int n = 2000;
    ASSERT_EQ(archive.Open(dir.Write("a.dat", BuildArchiveBytes(TextEntries(n)))), uint32_t(n));
    std::atomic<bool> stop {false};
    std::atomic<int> reports {0};
    BackgroundScan scan;
    scan.Start(archive, [&](uint32_t, uint32_t) { ++reports; }, &stop);
    // Meanwhile the interface thread reads entries by row.
    for (uint32_t r = 0; r < uint32_t(n); r += 7)
        archive.ReadEntryAtRow(r);
    while (!scan.Finished())
        std::this_thread::yield();
    scan.Join();
    EXPECT_EQ(reports.load(), n);
    EXPECT_EQ(archive.counters().textCount.load(), uint32_t(n));
    // Entries read by both at the same moment are still counted once.
    EXPECT_EQ(archive.counters().filesRead.load(), uint32_t(n));
    for (const ArchiveEntry& e : archive.entries())
        EXPECT_EQ(e.contentType, Text);
}
