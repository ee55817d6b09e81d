// A failing disk: the archive read through a source whose reads fail, come
// back short or find the file shrunk at the k-th call, for every k, and a
// real file cut short while the scan runs. Nothing crashes or hangs, each
// failed read writes its one line, and what was read before stays.

#include "archive/ArchiveSource.h"
#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "tests/support/TestFiles.h"
#include "writer/SampleArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>

using namespace vm;
using namespace vm::test;

namespace {

enum class Fault { None, FailAt, ShortAt, ShrinkAfter };

// Read calls made and calls that returned fewer bytes than asked for; kept
// apart from the source, which the archive releases when Open fails.
struct Tally {
    std::mutex mutex;
    int calls = 0;
    int faulty = 0;
};

// The archive's bytes in memory, with one fault at read call k.
class ScriptedSource : public ArchiveSource {
public:
    ScriptedSource(const std::vector<uint8_t>& bytes, Fault fault, int k, std::shared_ptr<Tally> tally)
        : bytes_(bytes)
        , fault_(fault)
        , k_(k)
        , tally_(std::move(tally))
    {
    }

    uint64_t Size() const override { return bytes_.size(); }

    size_t ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error) override
    {
        std::lock_guard<std::mutex> lock(tally_->mutex);
        error.clear();
        const int call = ++tally_->calls;
        if (fault_ == Fault::FailAt && call == k_) {
            error = "Input/output error";
            ++tally_->faulty;
            return 0;
        }
        uint64_t end = bytes_.size();
        if (fault_ == Fault::ShrinkAfter && call >= k_)
            end /= 2;
        size_t got
            = position < 0 || uint64_t(position) >= end ? 0 : size_t(std::min<uint64_t>(n, end - uint64_t(position)));
        if (fault_ == Fault::ShortAt && call == k_)
            got = std::min(got, n / 2);
        if (got > 0)
            std::memcpy(buffer, bytes_.data() + position, got);
        if (got < n)
            ++tally_->faulty;
        return got;
    }

private:
    const std::vector<uint8_t>& bytes_;
    const Fault fault_;
    const int k_;
    std::shared_ptr<Tally> tally_;
};

struct RunResult {
    uint32_t count = 0;
    uint32_t reports = 0;
    std::vector<int32_t> types;
    int openCalls = 0;
    int calls = 0;
    int faulty = 0;
    int lines = 0;
};

// Open, scan to the end, then select a few rows.
RunResult OpenScanAndRead(const std::vector<uint8_t>& bytes, Fault fault, int k)
{
    CapturedDiagnostics diagnostics;
    RunResult r;
    auto tally = std::make_shared<Tally>();
    {
        CapturingMessageSink messages;
        DatArchive archive(&messages);
        r.count = archive.Open(std::make_unique<ScriptedSource>(bytes, fault, k, tally), "scripted.dat");
        r.openCalls = tally->calls;
        std::atomic<bool> stop {false};
        ScanThread(new ScanStartInfo {&archive, [&](uint32_t, uint32_t) { ++r.reports; }, &stop});
        for (uint32_t row = 0; row < r.count; row += 37)
            (void)archive.ReadEntryAtRow(row);
        for (const ArchiveEntry& e : archive.entries())
            r.types.push_back(LoadContentType(e));
        r.calls = tally->calls;
        r.faulty = tally->faulty;
    }
    r.lines = diagnostics.LineCount();
    return r;
}

std::vector<uint8_t> SampleBytes(const TempDir& dir)
{
    const std::string path = (dir.path() / "sample.dat").string();
    std::string error;
    EXPECT_TRUE(WriteSampleArchive(path, error)) << error;
    return ReadFileBytes(path);
}

} // namespace

TEST(FailingDisk, EveryReadCallFailingShortOrShrunkInTurn)
{
    TempDir dir;
    const std::vector<uint8_t> bytes = SampleBytes(dir);
    const RunResult clean = OpenScanAndRead(bytes, Fault::None, 0);
    ASSERT_GT(clean.count, 100u);
    ASSERT_EQ(clean.faulty, 0);
    ASSERT_EQ(clean.lines, 0);

    for (Fault fault : {Fault::FailAt, Fault::ShortAt, Fault::ShrinkAfter}) {
        for (int k = 1; k <= clean.calls; ++k) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at call " << k);
            const RunResult r = OpenScanAndRead(bytes, fault, k);
            // One line per read that came back short or failed.
            ASSERT_EQ(r.lines, r.faulty);
            if (fault != Fault::ShrinkAfter) {
                ASSERT_EQ(r.faulty, 1);
            }
            if (r.count == 0)
                continue; // the header itself was lost: not an archive
            ASSERT_EQ(r.reports, r.count);
            if (k <= clean.openCalls)
                continue; // the header, table or list was cut: other records
            // Entries whose reads all went well keep the types of a clean run.
            int changed = 0;
            for (uint32_t i = 0; i < r.count; ++i)
                changed += r.types[i] != clean.types[i];
            ASSERT_LE(changed, r.faulty);
        }
    }
}

TEST(FailingDisk, FileCutShortWhileTheScanRuns)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not let a file open for reading be cut short";
#endif
    TempDir dir;
    const std::vector<uint8_t> bytes = SampleBytes(dir);
    const RunResult clean = OpenScanAndRead(bytes, Fault::None, 0);
    const std::string path = dir.Write("cut.dat", bytes);

    CapturedDiagnostics diagnostics;
    DatArchive archive;
    ASSERT_EQ(archive.Open(path), clean.count);
    std::atomic<bool> stop {false};
    uint32_t reports = 0;
    const uint32_t cutAfter = 20;
    // One thread: workers reading ahead could have read every entry before
    // the cut.
    ScanThread(new ScanStartInfo {&archive,
        [&](uint32_t, uint32_t) {
            if (++reports == cutAfter)
                std::filesystem::resize_file(path, bytes.size() / 2);
        },
        &stop, 1});
    EXPECT_EQ(reports, clean.count);
    EXPECT_EQ(archive.counters().filesRead.load(), clean.count);
    // What was read before the cut stays; later entries lie partly or wholly
    // past the new end, and each of their reads says so in one line.
    for (uint32_t i = 0; i < cutAfter; ++i)
        EXPECT_EQ(LoadContentType(archive.entries()[i]), clean.types[i]) << i;
    EXPECT_GT(diagnostics.LineCount(), 0);
    std::istringstream lines(diagnostics.text());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("Read past the end of the file", 0), 0u) << line;
}
