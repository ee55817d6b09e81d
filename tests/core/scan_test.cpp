// The background scan: order, progress reports, stopping, and its meeting
// with reads from the list.

#include "archive/ArchiveFile.h"
#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/ScanMemoryBudget.h"
#include "archive/ScanPipeline.h"
#include "archive/ScanThread.h"
#include "browser/model/StatusText.h"
#include "common/ByteReader.h"
#include "common/HardwareThreads.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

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

WriterEntry Compressed(const std::string& text)
{
    WriterEntry e;
    e.stored = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    e.compression = 8;
    return e;
}

// Every kind the scan meets: stored and compressed contents of each class,
// MFTBase, an undecodable stream, an unlisted texture tag, and records that
// repeat the position of a large content.
std::vector<WriterEntry> MixedEntries(int n)
{
    const std::vector<std::string> heads = {";*** text", "ffna....", "ID3.....", "AMP.....", "ATEXDXT5....",
        "ATTXDXT9....", "DDS ....", "\xFF\xFB\x90\x64....", "MZ......", ""};
    std::vector<WriterEntry> entries;
    for (int i = 0; i < n; ++i) {
        const std::string& head = heads[size_t(i) % heads.size()];
        WriterEntry e;
        if (i % 7 == 3) {
            e = Compressed(head + std::string(size_t(i % 5) * 40000, char('a' + i % 26)));
        } else {
            e.stored.assign(head.begin(), head.end());
            e.stored.resize(e.stored.size() + size_t(i % 4) * 30000, uint8_t(i));
        }
        if (i % 11 == 5)
            e.contentFlag = 0;
        if (i % 13 == 6) {
            e.stored = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // too short a stream
            e.compression = 8;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// The status line after each report.
std::vector<std::string> ScanStatusLines(DatArchive& archive, unsigned decoders)
{
    std::vector<std::string> lines;
    std::atomic<bool> stop {false};
    uint32_t expected = 0;
    ScanThread(new ScanStartInfo {&archive,
        [&](uint32_t, uint32_t index) {
            EXPECT_EQ(index, expected++);
            lines.push_back(FormatStatusText(archive.counters(), archive.EntryCount()));
        },
        &stop, decoders});
    return lines;
}

} // namespace

TEST(Scan, EveryStatusLineIsTheOneOfAScanOnOneThread)
{
    TempDir dir;
    std::vector<WriterEntry> entries = MixedEntries(300);
    const std::string path = dir.Write("a.dat", BuildArchiveBytes(entries));
    DatArchive reference;
    ASSERT_EQ(reference.Open(path), 300u);
    // The reference: each entry read in turn as the scan reads it.
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < 300; ++i) {
        (void)reference.ReadEntryForScan(i);
        expected.push_back(FormatStatusText(reference.counters(), 300));
    }
    ASSERT_EQ(expected.back(),
        "Files read: 300 (100.00%) | Textures: 76 | Text: 25 | Sounds: 76 | FFNA: 26 | MFTBase: 27 | Unknown: 49");
    for (unsigned decoders : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(decoders);
        DatArchive archive;
        ASSERT_EQ(archive.Open(path), 300u);
        EXPECT_EQ(ScanStatusLines(archive, decoders), expected);
        for (uint32_t i = 0; i < 300; ++i)
            EXPECT_EQ(archive.entries()[i].contentType, reference.entries()[i].contentType) << i;
    }
}

// The source of an archive whose reads are counted.
class CountingFile : public ArchiveSource {
public:
    explicit CountingFile(const std::string& path)
    {
        std::string error;
        EXPECT_TRUE(file_.Open(path, error)) << error;
    }
    uint64_t Size() const override { return file_.Size(); }
    size_t ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error) override
    {
        ++reads;
        return file_.ReadAt(position, buffer, n, error);
    }
    std::atomic<int> reads {0};

private:
    ArchiveFile file_;
};

// Regression: 1,000 records pointing at one large stream were each decoded.
// Records that repeat (offset, size, compression) take the first result;
// counts and types are those of reading every record.
TEST(Scan, RecordsRepeatingOneLargeContentShareItsResult)
{
    TempDir dir;
    std::vector<WriterEntry> entries(4);
    entries[0].stored.assign(200000, 'x');
    std::copy_n(";*** big", 8, entries[0].stored.begin());
    entries[1] = Compressed("ffna" + std::string(300000, 'y'));
    entries[2].stored = {'A', 'M', 'P', 0};
    entries[3] = Compressed("ID3 small");
    const std::string first = dir.Write("one.dat", BuildArchiveBytes(entries));
    DatArchive probe;
    ASSERT_EQ(probe.Open(first), 4u);
    // 1,000 records: each repeats one of the four.
    std::vector<WriterEntry> repeats;
    for (int i = 0; i < 1000; ++i) {
        const ArchiveEntry& e = probe.entries()[size_t(i % 4)];
        WriterEntry r = entries[size_t(i % 4)];
        r.stored = {};
        r.offsetOverride = e.offset;
        r.sizeOverride = e.size;
        repeats.push_back(r);
    }
    // The archive: the four contents, then the table of 1,000 records.
    std::vector<uint8_t> bytes = ReadFileBytes(first);
    std::vector<uint8_t> table = BuildArchiveBytes(repeats);
    ASSERT_GE(table.size(), 32u);
    const uint64_t tableAt = LoadLE64(table, 16);
    std::vector<uint8_t> merged(bytes.begin(), bytes.end());
    const uint64_t newTableAt = merged.size();
    merged.insert(merged.end(), table.begin() + int64_t(tableAt), table.end());
    for (int b = 0; b < 8; ++b)
        merged[16 + size_t(b)] = uint8_t(newTableAt >> (8 * b));
    const std::string path = dir.Write("repeats.dat", merged);

    for (unsigned decoders : {1u, 2u, 4u}) {
        SCOPED_TRACE(decoders);
        auto source = std::make_unique<CountingFile>(path);
        CountingFile* counting = source.get();
        DatArchive archive;
        ASSERT_EQ(archive.Open(std::move(source), path), 1000u);
        const int openReads = counting->reads.load();
        const auto lines = ScanStatusLines(archive, decoders);
        ASSERT_EQ(lines.size(), 1000u);
        EXPECT_EQ(lines.back(),
            "Files read: 1000 (100.00%) | Textures: 0 | Text: 250 | Sounds: 500 | FFNA: 250 | MFTBase: 0 | Unknown: 0");
        for (uint32_t i = 0; i < 1000; ++i)
            ASSERT_EQ(archive.entries()[i].contentType, (std::array {Text, FFNA, Amp, Sound})[i % 4]) << i;
        // The large stored content is read once; the small ones and the
        // compressed streams (whose length is known only once read) each time.
        EXPECT_EQ(counting->reads.load() - openReads, 1 + 750);
    }
}

// Entries within the budget share it; one that does not fit goes beyond it
// while no other does, else it waits; a release lets the next one on.
TEST(ScanMemoryBudget, OneReservationAtATimeGoesBeyondTheBudget)
{
    std::mutex mutex;
    std::condition_variable changed;
    int heldBack = 0;
    ScanMemoryBudget budget(100, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++heldBack;
        changed.notify_all();
    });
    // Reserves `bytes` on a thread of its own; `granted` tells when it has them.
    struct Waiter {
        std::atomic<bool> granted {false};
        ScanMemoryBudget::Reservation reservation;
        std::thread thread;
    };
    auto heldSoFar = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return heldBack;
    };
    auto reserveAside = [&](Waiter& w, uint64_t bytes) {
        const int before = heldSoFar();
        w.thread = std::thread([&w, &budget, bytes] {
            w.reservation = budget.Reserve(bytes);
            w.granted = true;
        });
        // Returns once the thread is held back (it cannot be granted).
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return heldBack > before; });
        EXPECT_FALSE(w.granted.load());
    };

    ScanMemoryBudget::Reservation a = budget.Reserve(60);
    ScanMemoryBudget::Reservation b = budget.Reserve(40);
    EXPECT_FALSE(a.beyondBudget() || b.beyondBudget());
    // 20 more do not fit: beyond the budget, since nothing else is.
    ScanMemoryBudget::Reservation c = budget.Reserve(20);
    EXPECT_TRUE(c.beyondBudget());
    // Neither does a fourth one now, nor one larger than the whole budget.
    Waiter d;
    reserveAside(d, 30);
    b.Release(); // room for d within the budget
    d.thread.join();
    EXPECT_TRUE(d.granted.load());
    EXPECT_FALSE(d.reservation.beyondBudget());
    Waiter e;
    reserveAside(e, 5000);
    c.Release(); // the place beyond the budget is free again
    e.thread.join();
    EXPECT_TRUE(e.reservation.beyondBudget());
    EXPECT_EQ(e.reservation.bytes(), 5000u);

    // A reservation that grows past what is left waits for that place; what
    // it held within the budget is free for others once it is there.
    Waiter f;
    const int before = heldSoFar();
    std::thread grow([&] {
        a.Resize(300);
        std::lock_guard<std::mutex> lock(mutex);
        f.granted = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return heldBack > before || f.granted; });
    }
    EXPECT_FALSE(f.granted.load());
    e.reservation.Release();
    grow.join();
    EXPECT_TRUE(a.beyondBudget());
    EXPECT_FALSE(budget.Reserve(70).beyondBudget()); // 30 (d) + 70
}

// A thread's pocket serves its small entries from steps of the budget (here
// 100 bytes) that count against it as long as the pocket keeps them.
TEST(ScanMemoryBudget, PocketsCountAgainstTheBudget)
{
    ScanMemoryBudget budget(6400);
    ScanMemoryBudget::Reservation big;
    {
        ScanMemoryBudget::Pocket pocket(budget);
        ScanMemoryBudget::Reservation small = budget.Reserve(30, &pocket); // takes a step
        big = budget.Reserve(6300);                                        // 100 + 6300
        EXPECT_FALSE(big.beyondBudget());
        small.Release(); // back into the pocket, which keeps it
        ScanMemoryBudget::Reservation more = budget.Reserve(1);
        EXPECT_TRUE(more.beyondBudget());
        more.Release();
        // No step to be had: the pocket gives back what it keeps and the
        // reservation goes beyond the budget.
        ScanMemoryBudget::Reservation grown = budget.Reserve(150, &pocket);
        EXPECT_TRUE(grown.beyondBudget());
        EXPECT_FALSE(budget.Reserve(100).beyondBudget());
    }
    big.Release();
    EXPECT_FALSE(budget.Reserve(6400).beyondBudget()); // every pocket is empty again
}

// An archive in memory that tells of each read before it is made and
// remembers the largest.
class MemorySource : public ArchiveSource {
public:
    MemorySource(std::vector<uint8_t> bytes, std::function<void(size_t n)> reading)
        : bytes_(std::move(bytes))
        , reading_(std::move(reading))
    {
    }
    uint64_t Size() const override { return bytes_.size(); }
    size_t ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error) override
    {
        error.clear();
        reading_(n);
        size_t largest = largestRead.load();
        while (n > largest && !largestRead.compare_exchange_weak(largest, n)) {}
        const size_t got = position < 0 || uint64_t(position) >= bytes_.size()
            ? 0
            : size_t(std::min<uint64_t>(n, bytes_.size() - uint64_t(position)));
        std::copy_n(bytes_.data() + std::max<int64_t>(position, 0), got, buffer);
        return got;
    }
    std::atomic<size_t> largestRead {0};

private:
    const std::vector<uint8_t> bytes_;
    const std::function<void(size_t)> reading_;
};

// Watches the memory the scan takes for entries: stored bytes as they are
// read, stored and decoded bytes together as an entry is decoded. The first
// time more than the budget is taken for one entry, that thread waits until
// another thread takes more than the budget too (two such entries in flight
// at once) or the scan holds a thread back for room.
class LargeEntries {
public:
    explicit LargeEntries(uint64_t budget)
        : budget_(budget)
    {
    }
    void Taking(uint64_t bytes)
    {
        if (bytes <= budget_)
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        if (waiting_)
            ++besideTheFirst;
        changed_.notify_all();
        if (first_) {
            first_ = false;
            waiting_ = true;
            changed_.wait(lock, [&] { return heldBack_ > 0 || besideTheFirst > 0; });
            waiting_ = false;
        }
    }
    void HeldBack()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++heldBack_;
        changed_.notify_all();
    }
    // Large entries taken while the first one was in flight.
    int besideTheFirst = 0;

private:
    const uint64_t budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int heldBack_ = 0;
    bool first_ = true;
    bool waiting_ = false;
};

// Regression: every thread held a whole entry, so 16 entries of 1 GiB took
// 1 GiB per thread. Compressed entries larger than the budget, as stored or
// once decoded, are in flight one at a time; stored contents of any size
// are read in pieces; and every status line is that of a scan on one thread.
TEST(Scan, EntriesBeyondTheMemoryBudgetAreInFlightOneAtATime)
{
    constexpr uint64_t kBudget = uint64_t(1) << 20;
    const size_t kLarge = size_t(5) << 18; // 1.25 MiB
    std::mt19937 rng(5);
    const std::vector<std::string> heads = {";*** big", "ATEXDXT1", "ffna....", "ID3....."};
    // Entry 1 holds no auxiliary list; then large and small ones in turn.
    std::vector<WriterEntry> entries(2);
    entries[0].stored = {';', '*', '*', '*'};
    for (int i = 2; i < 30; ++i) {
        const std::string& head = heads[size_t(i) % heads.size()];
        std::string content = head + std::string(kLarge, ' ');
        WriterEntry e;
        if (i % 4 == 1) {
            // Large as stored: noise, stored as literals.
            for (size_t k = head.size(); k < content.size(); ++k)
                content[k] = char(rng());
            e.stored = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
                {.literalsOnly = true});
            e.compression = 8;
        } else if (i % 4 == 3) {
            // Large once decoded: a few bytes of stream.
            e = Compressed(content);
        } else if (i == 6) {
            // Three times the budget, stored as it is.
            e.stored.assign(size_t(3) << 20, 'z');
            std::copy(head.begin(), head.end(), e.stored.begin());
        } else {
            e.stored.assign(head.begin(), head.end());
        }
        entries.push_back(std::move(e));
    }
    ASSERT_LT(entries[3].stored.size(), 4096u);
    const std::vector<uint8_t> bytes = BuildArchiveBytes(entries);
    TempDir dir;
    DatArchive reference;
    ASSERT_EQ(reference.Open(dir.Write("a.dat", bytes)), 30u);
    const std::vector<std::string> expected = ScanStatusLines(reference, 1);

    for (unsigned decoders : {2u, 4u}) {
        SCOPED_TRACE(decoders);
        LargeEntries watch(kBudget);
        auto owned = std::make_unique<MemorySource>(bytes, [&](size_t n) { watch.Taking(n); });
        MemorySource* source = owned.get();
        DatArchive archive;
        ASSERT_EQ(archive.Open(std::move(owned), "a.dat"), 30u);
        std::vector<std::string> lines;
        std::atomic<bool> stop {false};
        ScanPipeline(archive,
            [&](uint32_t, uint32_t) { lines.push_back(FormatStatusText(archive.counters(), archive.EntryCount())); },
            stop, decoders,
            {.budgetBytes = kBudget,
                .heldBack = [&] { watch.HeldBack(); },
                .decoding = [&](uint64_t entryBytes) { watch.Taking(entryBytes); }})
            .Run();
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(watch.besideTheFirst, 0);
        // The stored content of 3 MiB was not read in one piece.
        EXPECT_LE(source->largestRead.load(), entries[5].stored.size());
    }
}

// Stored contents read in pieces say what a whole read says of bytes that
// are not there, and are classified alike.
TEST(Scan, PiecewiseReadsReportWhatAWholeReadReports)
{
    std::vector<WriterEntry> entries(5);
    entries[0].stored = {';', '*', '*', '*'};
    entries[2].stored.assign(size_t(3) << 20, 'f'); // runs past the end: see below
    std::copy_n("ffna", 4, entries[2].stored.begin());
    entries[2].sizeOverride = int32_t((size_t(5) << 20) + 7);
    entries[3].stored = {'I', 'D', '3'};
    entries[3].sizeOverride = -5;
    entries[4].stored = {'A', 'M', 'P'};
    entries[4].offsetOverride = int64_t(1) << 40;
    TempDir dir;
    const std::string path = dir.Write("a.dat", BuildArchiveBytes(entries));
    std::string wholeLines;
    std::string wholeStatus;
    {
        CapturedDiagnostics diagnostics;
        DatArchive whole;
        ASSERT_EQ(whole.Open(path), 5u);
        for (uint32_t i = 0; i < 5; ++i)
            (void)whole.ReadEntryForScan(i);
        wholeLines = diagnostics.text();
        wholeStatus = FormatStatusText(whole.counters(), 5);
    }
    EXPECT_NE(wholeLines.find("Read past the end of the file: "), std::string::npos) << wholeLines;
    for (unsigned decoders : {1u, 3u}) {
        CapturedDiagnostics diagnostics;
        DatArchive archive;
        ASSERT_EQ(archive.Open(path), 5u);
        const auto lines = ScanStatusLines(archive, decoders);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines.back(), wholeStatus);
        // The lines come in the order the threads meet the entries.
        std::vector<std::string> got, want;
        std::istringstream a(diagnostics.text()), b(wholeLines);
        for (std::string line; std::getline(a, line);)
            got.push_back(line);
        for (std::string line; std::getline(b, line);)
            want.push_back(line);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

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
    ScanThread(new ScanStartInfo {&archive,
        [&](uint32_t row, uint32_t index) {
            reports.push_back({row, index});
        },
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
    scan.Start(
        archive, [&](uint32_t, uint32_t) { ++reports; }, &stop);
    // Meanwhile the interface thread reads entries by row.
    for (uint32_t r = 0; r < uint32_t(n); r += 7)
        (void)archive.ReadEntryAtRow(r);
    scan.Join();
    EXPECT_TRUE(scan.Finished());
    EXPECT_EQ(reports.load(), n);
    EXPECT_EQ(archive.counters().textCount.load(), uint32_t(n));
    // Entries read by both at the same moment are still counted once.
    EXPECT_EQ(archive.counters().filesRead.load(), uint32_t(n));
    for (const ArchiveEntry& e : archive.entries())
        EXPECT_EQ(e.contentType, Text);
}

#if defined(__linux__)
// The default number of decoding threads follows the processors the
// program may run on (taskset, a container's CPU set), not every processor
// of the machine, and keeps at least one worker beside the scan thread.
TEST(Scan, DefaultDecodersFollowTheCpuAffinity)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE && cpus.size() < 3; ++c)
        if (CPU_ISSET(c, &saved))
            cpus.push_back(c);
    for (size_t allowed = 1; allowed <= cpus.size(); ++allowed) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t k = 0; k < allowed; ++k)
            CPU_SET(cpus[k], &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        EXPECT_EQ(UsableHardwareThreads(), unsigned(allowed));
        EXPECT_EQ(ScanPipeline::DecoderCount(0), std::max(2u, unsigned(allowed)));
        EXPECT_EQ(ScanPipeline::DecoderCount(5), 5u);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
#endif
