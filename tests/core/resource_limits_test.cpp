// Damaged headers that claim far more than the file holds: a huge file
// table, a huge auxiliary list, a huge entry size and a huge declared content
// length. Each is answered with what the file really holds, and the memory
// that is touched stays in proportion to the file, not to the claim.

#include "archive/DatArchive.h"
#include "archive/Decode.h"
#include "tests/support/BitStreamBuilder.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>

using namespace vm;
using namespace vm::test;

namespace {

// Resident memory of this process in KiB (Linux), or -1 where unknown.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Far less than any of the claims below; far more than the files.
constexpr long kAllowedGrowthKiB = 128 * 1024;

std::vector<WriterEntry> SmallEntries()
{
    std::vector<WriterEntry> entries(4);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string text = ";*** entry " + std::to_string(i);
        entries[i].stored.assign(text.begin(), text.end());
    }
    return entries;
}

TEST(ResourceLimits, HugeTableAndAuxiliaryListLoadOnlyWhatTheFileHolds)
{
    TempDir dir;
    CapturedDiagnostics captured;
    struct Case {
        const char* name;
        std::optional<int32_t> recordCount;
        std::optional<int32_t> auxSize;
        uint32_t entries;
    } cases[] = {
        {"table claims INT32_MAX records", std::numeric_limits<int32_t>::max(), std::nullopt, 4},
        {"auxiliary list claims 512 Mi records", std::nullopt, int32_t(0xFFFFFFF8u), 4},
        {"both", std::numeric_limits<int32_t>::max(), -8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = SmallEntries();
        if (c.auxSize)
            entries[1].sizeOverride = c.auxSize;
        const std::string path = dir.Write("a.dat", BuildArchiveBytes(entries, {.recordCountOverride = c.recordCount}));
        const long before = ResidentKiB();
        DatArchive archive;
        EXPECT_EQ(archive.Open(path), c.entries);
        EXPECT_LE(archive.auxList().size(), archive.FileSize() / kAuxRecordSize);
        if (before >= 0) {
            EXPECT_LT(ResidentKiB() - before, kAllowedGrowthKiB);
        }
    }
}

TEST(ResourceLimits, HugeEntrySizeTouchesOnlyTheBytesInTheFile)
{
    TempDir dir;
    CapturedDiagnostics captured;
    for (uint16_t compression : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(compression);
        auto entries = SmallEntries();
        entries[3].sizeOverride = std::numeric_limits<int32_t>::max();
        entries[3].compression = compression;
        DatArchive archive;
        ASSERT_EQ(archive.Open(dir.Write("a.dat", BuildArchiveBytes(entries))), 4u);
        const long before = ResidentKiB();
        auto stored = archive.ReadStored(archive.entries()[3]);
        if (!stored) // a system that refuses the allocation: answered cleanly too
            continue;
        ASSERT_EQ(stored->size(), size_t(std::numeric_limits<int32_t>::max()));
        EXPECT_EQ((*stored)[0], ';');
        EXPECT_EQ((*stored)[stored->size() - 1], 0);
        if (before >= 0) {
            EXPECT_LT(ResidentKiB() - before, kAllowedGrowthKiB);
        }
        stored.reset();

        // The whole read: a stored entry hands the buffer on; a compressed
        // one declares 0 bytes (its last word lies past the end of the file).
        auto content = archive.ReadEntryAtRow(3);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->size(), compression ? 0u : uint32_t(std::numeric_limits<int32_t>::max()));
        if (before >= 0) {
            EXPECT_LT(ResidentKiB() - before, kAllowedGrowthKiB);
        }
    }
}

TEST(ResourceLimits, DeclaredLengthAboveTheLimitIsRefusedAndReported)
{
    // A block of zero-bit matches: legitimately a content of any length from
    // a few bytes of stream.
    BitStreamBuilder b;
    b.Header(2).Block(TestCode::Single(0), TestCode::Empty(), 0);
    for (uint32_t declared : {kMaxDeclaredLength + 1, 0xFFFFFFFFu}) {
        const DecodeResult r = Decode(b.Finish(declared));
        EXPECT_EQ(r.status, DecodeStatus::LengthRefused);
        EXPECT_EQ(r.declaredLength, declared);
    }
}

TEST(ResourceLimits, StreamThatRunsOutCompletesTheDeclaredLengthWithoutTouchingIt)
{
    // A stream cut short after a few literals while its length word still
    // claims the largest content accepted: the rest reads as zero bits, whose
    // blocks write zero bytes, so the content is complete at once and the
    // untouched zero pages stay unmapped.
    const TestCode litLen({2, 2, 2, 2});
    BitStreamBuilder b;
    b.Header(2).Block(litLen, TestCode::Empty(), 0).Literals(litLen, {1, 2, 3, 1});
    const size_t declared = MaxDecodableLength(b.Finish(0).size());
    ASSERT_GT(declared, size_t(16) << 20);
    const long before = ResidentKiB();
    const DecodeResult r = Decode(b.Finish(uint32_t(declared)));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.content.size(), declared);
    // The rest of that first block of 4096 symbols decodes from the padding
    // and the length word; every later block only writes zeros.
    EXPECT_EQ(r.content[0], 1);
    EXPECT_EQ(r.content[3], 1);
    EXPECT_EQ(r.content[4096], 0);
    EXPECT_EQ(r.content[size_t(1) << 20], 0);
    EXPECT_EQ(r.content[declared - 1], 0);
    if (before >= 0) {
        EXPECT_LT(ResidentKiB() - before, kAllowedGrowthKiB);
    }
}

// A stream cannot write more than its bits allow; the most it can write per
// bit comes from blocks whose only literal/length code is a match of length 0
// (no bits per symbol). A declared length beyond that bound is refused.
TEST(ResourceLimits, DeclaredLengthBeyondWhatTheBitsCanEncodeIsRefused)
{
    // M = 15: symbol 284 is a match of 258 - 2 + 15 = 271 bytes.
    // Block 1: symbol 7 alone, a length-0 code: 4096 literals 7 for no bits.
    // Block 2: symbol 284 alone (285 lengths sent as 0), distance symbol 0
    // alone (N = 0, distance 1), c = 15: 65536 matches of 271 bytes.
    BitStreamBuilder b;
    b.Header(15).Block(TestCode::Single(7), TestCode::Empty(), 0);
    b.Block(TestCode::Single(284), TestCode::Empty(), 15);
    const uint32_t produced = 4096 + 65536 * 271;
    const size_t streamBytes = b.Finish(0).size();
    ASSERT_LE(streamBytes, 64u);

    // The whole expansion decodes.
    DecodeResult r = Decode(b.Finish(produced));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.content.size(), produced);
    for (size_t at : {size_t(0), size_t(4095), size_t(4096), size_t(produced) / 2, size_t(produced) - 1})
        EXPECT_EQ(r.content[at], 7) << at;
    r = {};

    // The bound leaves room for it and refuses one byte more.
    const uint64_t limit = MaxDecodableLength(streamBytes);
    EXPECT_GE(limit, produced);
    EXPECT_LT(limit, uint64_t(produced) * 4); // and is not far above what the bits can do
    r = Decode(b.Finish(uint32_t(limit)));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.content.size(), limit);
    r = Decode(b.Finish(uint32_t(limit + 1)));
    EXPECT_EQ(r.status, DecodeStatus::LengthRefused);
    EXPECT_EQ(r.declaredLength, uint32_t(limit + 1));
}

} // namespace

// The memory halves of these tests need /proc: without it they are not
// checked, and this says so in the output.
TEST(ResourceLimits, ResidentMemoryCanBeMeasured)
{
    if (ResidentKiB() < 0)
        GTEST_SKIP() << "memory growth not checked: /proc/self/status is not there";
}
