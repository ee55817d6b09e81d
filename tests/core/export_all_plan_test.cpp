// "Export all shown..." without its dialogs: the folder a typed text stands
// for, the entries and options of the run, the folder made, and the summary.

#include "archive/DatArchive.h"
#include "browser/model/EntryListRows.h"
#include "browser/model/EntrySort.h"
#include "browser/model/ExportAllPlan.h"
#include "preview/model/ExportRules.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vm;
using namespace vm::test;

namespace {

// Regression: "~/out" was written into "<working folder>/~/out".
TEST(ExportAllPlan, ATypedFolderIsTakenFromTheHomeFolderUnlessItIsAbsolute)
{
    // Each row is joined to the home folder /home/u unless it starts with a slash, then tidied:
    // "~/a/../b/" becomes /home/u/a/../b/, the ".." takes "a" away and the last slash goes,
    // leaving /home/u/b. Only a "~" alone or before a slash means home, so "~x" is an ordinary
    // name. Empty text stays empty rather than becoming the home folder.
    const struct {
        const char* typed;
        const char* folder;
    } posix[] = {
        {"", ""}, {"~", "/home/u"}, {"~/out", "/home/u/out"}, {"out/x", "/home/u/out/x"}, {"~/a/../b/", "/home/u/b"},
        {"/abs/./y", "/abs/y"}, {"~x", "/home/u/~x"}, {"//abs//y//", "/abs/y"}, {"../shared", "/home/shared"},
        {"/a/../..", "/.."},                                // a step above the root stays, as the system reads it
        {":out", "/home/u/:out"}, {"a\\b", "/home/u/a\\b"}, // a backslash is part of a POSIX name
    };
    for (const auto& c : posix)
        EXPECT_EQ(AbsoluteExportFolder(c.typed, "/home/u", PathStyle::Posix), c.folder) << c.typed;

    // Both separators are accepted and come out as backslashes, while the drive letter keeps its
    // case: d:/x/./y gives d:\x\y. A path with one leading backslash names no drive, yet it is not
    // put below the home folder.
    const struct {
        const char* typed;
        const char* folder;
    } windows[] = {
        {"~", "C:\\Users\\u"},
        {"~\\out", "C:\\Users\\u\\out"},
        {"out/x", "C:\\Users\\u\\out\\x"},
        {"D:\\a\\..\\b\\", "D:\\b"},
        {"d:/x/./y", "d:\\x\\y"},
        {"\\\\server\\share\\x", "\\\\server\\share\\x"},
        {"\\top", "\\top"},
        {"C:", "C:"},
        {"C:\\..", "C:\\.."},
    };
    for (const auto& c : windows)
        EXPECT_EQ(AbsoluteExportFolder(c.typed, "C:\\Users\\u", PathStyle::Windows), c.folder) << c.typed;

    // What the dialog hands on is absolute already and stays as it is.
    for (const char* folder : {"/home/u/out", "/abs/y"})
        EXPECT_EQ(AbsoluteExportFolder(folder, "/elsewhere", PathStyle::Posix), folder);
    // The home folder is on another drive here, so a result that took anything from it would show.
    EXPECT_EQ(AbsoluteExportFolder("C:\\Users\\u\\out", "D:\\", PathStyle::Windows), "C:\\Users\\u\\out");
}

TEST(ExportAllPlan, TheEntriesShownInListOrderWithImagesInTheFormatChosen)
{
    TempDir dir;
    // Stored sizes are 10, 9, 8, 7 and 6 bytes for entries 0 to 4, so sorting by size reverses the
    // archive's order and a plan that ignored the sort would be caught.
    std::vector<WriterEntry> entries(5);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].stored.assign(10 - i, 'x'); // sizes fall with the index
    DatArchive archive;
    ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), 5u);
    SortState bySize;
    ApplyColumnClick(bySize, 4);
    SortDisplayOrder(archive, bySize);
    EntryListRows rows(archive);
    rows.SetItemCount(5);
    // The filter holds row positions in the sorted list, not entry numbers. The rows show entries
    // 4, 3, 2, 1, 0, so positions 0, 2 and 3 pick entries 4, 2 and 1, the order expected below.
    rows.SetFilter(std::vector<uint32_t> {0, 2, 3});

    const std::string folder = (dir.path() / "out").string();
    ExportAllPlan plan = PlanExportAll(rows, folder, "/nowhere", 2);
    EXPECT_EQ(plan.entries, (std::vector<uint32_t> {4, 2, 1}));
    EXPECT_EQ(plan.folder, AbsoluteExportFolder(folder, "/nowhere"));
    EXPECT_EQ(plan.options.folder, plan.folder);
    EXPECT_EQ(plan.options.imageFormat, &kImageExportFormats[2]);
    EXPECT_FALSE(plan.options.rawForImages); // textures only as images
    // A choice outside the format list is brought to its nearer end: -3 gives format 0 and 9 gives
    // format 3.
    for (const auto& [chosen, format] : {std::pair {-3, 0}, std::pair {9, 3}})
        EXPECT_EQ(PlanExportAll(rows, folder, "/nowhere", chosen).options.imageFormat, &kImageExportFormats[format]);

    // The folder is made with those above it; below a file it cannot be.
    plan.folder = (dir.path() / "made" / "deeper").string();
    // An empty result means success; a value is the error text.
    EXPECT_FALSE(MakeExportFolder(plan));
    EXPECT_TRUE(std::filesystem::is_directory(plan.folder));
    // RV.dat is the archive file written above, so no folder can be made beneath it.
    plan.folder = (dir.path() / "RV.dat" / "below").string();
    const std::optional<std::string> error = MakeExportFolder(plan);
    ASSERT_TRUE(error);
    // rfind from position 0 tests for a prefix only, which leaves the reason after the colon open.
    EXPECT_EQ(error->rfind("Cannot create " + plan.folder + ": ", 0), 0u) << *error;
}

TEST(ExportAllPlan, TheSummarySaysWhatWasWrittenSkippedAndWhyFilesFailed)
{
    // The same totals are changed step by step, so each later summary still carries the earlier
    // counts. Images are counted apart from the raw files in "written": 3 + 2 gives the 5 files.
    BatchExportTotals totals;
    totals.written = 3;
    totals.images = 2;
    totals.bytes = 1536;
    totals.existing = 1;
    totals.noContent = 4;
    ExportAllSummary summary = SummarizeExportAll(totals, "/out");
    EXPECT_EQ(summary.text,
        "Exported into /out.\n\nWritten: 5 files (2 images, 3 raw), 1.50 KiB\n"
        "Skipped: 1 already there, 4 without content\nFailed: 0");
    EXPECT_FALSE(summary.failed);

    // Five failures but only two messages kept: the summary lists those two and counts the other 5
    // - 2 = 3.
    totals.failed = 5;
    totals.failures = {"entry 1: its content cannot be decompressed", "cannot write \"/out/2_Text.txt\": No space"};
    totals.stopped = true;
    summary = SummarizeExportAll(totals, "/out");
    EXPECT_EQ(summary.text.substr(0, summary.text.find('\n')),
        "The export into /out stopped at an error that every later file would meet.");
    EXPECT_NE(summary.text.find("\nFailed: 5\n  entry 1: its content cannot be decompressed\n  cannot write "
                                "\"/out/2_Text.txt\": No space\n  ... and 3 more"),
        std::string::npos)
        << summary.text;
    EXPECT_TRUE(summary.failed);

    // "stopped" is still set, so this also checks that cancelling takes precedence in the first
    // line.
    totals.cancelled = true;
    EXPECT_EQ(SummarizeExportAll(totals, "/out").text.rfind("The export into /out was cancelled.\n\n", 0), 0u);
}

TEST(ExportAllPlan, ByteCountsInPowersOf1024WithTwoDecimals)
{
    // The unit is chosen from the exact count before rounding: 1048575 / 1024 is 1023.999, printed
    // as 1024.00 KiB and not moved up to MiB. Below 1024 the count is whole, without decimals.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KiB"},
        {1536, "1.50 KiB"},
        {1048575, "1024.00 KiB"}, // below the next power, however it rounds
        {1048576, "1.00 MiB"},
        {123456789, "117.74 MiB"},
        {5000000000, "4.66 GiB"},
        {uint64_t(1) << 40, "1.00 TiB"},
        {uint64_t(1) << 50, "1.00 PiB"},
        {uint64_t(INT64_MAX), "8.00 EiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteCountText(c.bytes), c.text) << c.bytes;
}

} // namespace
