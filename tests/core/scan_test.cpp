// The background scan: order, progress reports, stopping, and its meeting
// with reads from the list.

#include "archive/ArchiveFile.h"
#include "archive/ContentType.h"
#include "archive/DatArchive.h"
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
