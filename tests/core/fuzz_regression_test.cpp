// Inputs the fuzz targets found faults with, replayed through the same
// operations (fuzz/regressions/<target>/<what went wrong>). Each one must
// end quickly, within its buffers, and with the memory it touches bounded by
// its size rather than by what it claims.

#include "archive/DatArchive.h"
#include "archive/Decode.h"
#include "archive/ScanThread.h"
#include "common/ByteReader.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vm;
using namespace vm::test;
namespace fs = std::filesystem;

namespace {

fs::path RegressionDir(const char* target)
{
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "regressions" / target;
}

std::vector<fs::path> Inputs(const char* target)
{
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(RegressionDir(target)))
        files.push_back(f.path());
    std::sort(files.begin(), files.end());
    return files;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

constexpr long kAllowedGrowthKiB = 128 * 1024;

TEST(FuzzRegression, StreamsDeclaringGibibytes)
{
    // declares-3-gib-from-260-bytes: a 260-byte stream whose blocks of
    // zero-bit matches would fill its declared 3 GiB; decoding took 19 s and
    // 3 GiB before the declared length was limited.
    const auto files = Inputs("decode");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> stored = ReadFileBytes(file);
        const long before = ResidentKiB();
        const DecodeResult r = Decode(stored);
        if (r.ok()) {
            EXPECT_EQ(r.content.size(), r.declaredLength);
        } else if (stored.size() >= 8) {
            EXPECT_EQ(r.declaredLength, LoadLE32(stored, stored.size() / 4 * 4 - 4));
        }
        if (before >= 0) {
            EXPECT_LT(ResidentKiB() - before, kAllowedGrowthKiB);
        }
    }
    const DecodeResult bomb = Decode(ReadFileBytes(RegressionDir("decode") / "declares-3-gib-from-260-bytes"));
    EXPECT_EQ(bomb.status, DecodeStatus::LengthRefused);
    EXPECT_EQ(bomb.declaredLength, 3269383809u);
}

TEST(FuzzRegression, ArchivesOpenScanAndReadByRow)
{
    // entries-declaring-gibibytes: compressed entries whose streams run out
    // early but declare gigabytes (each decoded byte by byte into memory).
    // entry-sizes-past-the-file: an entry of 1.7 GB stored size at the end
    // of a 6 KiB file (the missing bytes were zero-filled one by one).
    const auto files = Inputs("archive");
    ASSERT_FALSE(files.empty());
    CapturedDiagnostics quiet;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const long before = ResidentKiB();
        DatArchive archive;
        const uint32_t count = archive.Open(file.string());
        EXPECT_GT(count, 0u);
        std::atomic<bool> stop {false};
        uint32_t reports = 0;
        ScanThread(new ScanStartInfo {&archive, [&](uint32_t, uint32_t) { ++reports; }, &stop});
        EXPECT_EQ(reports, count);
        for (uint32_t row = 0; row < count; ++row) {
            (void)archive.ReadEntryAtRow(row);
        }
        if (before >= 0) {
            EXPECT_LT(ResidentKiB() - before, kAllowedGrowthKiB);
        }
    }
}

} // namespace

// The memory halves of these tests need /proc: without it they are not
// checked, and this says so in the output.
TEST(FuzzRegression, ResidentMemoryCanBeMeasured)
{
    if (ResidentKiB() < 0)
        GTEST_SKIP() << "memory growth not checked: /proc/self/status is not there";
}
