// Writing many entries into a folder, as the window's "Export all shown..."
// and extract-all do: names, raw and image forms, one decision about taken
// names for the whole run, cancelling between entries, and never a partial
// file or a write through a planted link.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/batch/BatchExport.h"
#include "preview/model/ExportRules.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace vm;
using namespace vm::test;
namespace fs = std::filesystem;

namespace {

// Each test builds on a five-entry archive that SetUp writes into a temporary directory, runs
// ExportEntries through Export, and then checks the output folder, the returned totals and the
// calls kept by the observer. The options and the observer are shared fixture state, so a test
// sets them before it calls Export and assigns a new observer where earlier calls would spoil a
// later check. File names begin with the entry's index, so the numbers passed to Export can be
// matched with the folder listing.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Sorted because directory iteration has no defined order. The whole listing is compared, so a
// leftover temporary or partial file fails a test as surely as a missing one.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecordingObserver : public BatchExportObserver {
public:
    bool Progress(uint32_t done, uint64_t) override
    {
        progress.push_back(done);
        // False asks the run to stop. With cancelAt 2 the reports 0 and 1 return true and 2
        // returns false, which leaves two entries finished; a negative value lets the run finish.
        return cancelAt < 0 || int(done) < cancelAt;
    }
    ExistingChoice OnFirstExisting(const std::string& path) override
    {
        // Recorded on every call, so the length of the list shows how often the run asked.
        asked.push_back(path);
        return choice;
    }
    void OnFailure(const std::string& message) override { failures.push_back(message); }

    int cancelAt = -1;
    ExistingChoice choice = ExistingChoice::Skip;
    std::vector<uint32_t> progress;
    std::vector<std::string> asked;
    std::vector<std::string> failures;
};

class BatchExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextureContainerOptions dxt1;
        dxt1.variant = '1';
        TextureContainerOptions dxta = dxt1;
        dxta.variant = 'A';
        std::vector<WriterEntry> entries(5);
        entries[0].stored = Bytes(";*** the first text");
        entries[1].stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 16, 16), 16, 16, dxt1);
        entries[2].stored = Bytes("ignored");
        entries[2].contentFlag = 0;                                                                  // no content
        entries[3].stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 8, 8), 8, 8, dxta); // not decodable
        entries[4].stored = Bytes("ffna model");
        // A fatal failure here also keeps the test body from running on a half-built fixture.
        ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), 5u);
        out = dir.path() / "out";
        // The export needs an existing folder; a missing one ends the run, as the last test shows.
        fs::create_directory(out);
        options.folder = out.string();
    }

    BatchExportTotals Export(std::vector<uint32_t> entries)
    {
        CapturedDiagnostics quiet; // the undecodable texture's message
        return ExportEntries(archive, entries, options, observer);
    }

    // Declared before the archive and so destroyed after it: the directory outlives the object
    // that opened a file in it.
    TempDir dir;
    DatArchive archive;
    fs::path out;
    BatchExportOptions options;
    RecordingObserver observer;
};

} // namespace

TEST_F(BatchExportTest, EveryEntryWithContentIsWrittenRawUnderItsName)
{
    const BatchExportTotals totals = Export({0, 1, 2, 3, 4});
    EXPECT_EQ(Names(out), (std::vector<std::string> {"0_Text.txt", "1_ATEXDXT1.raw", "3_ATEXDXTA.raw", "4_FFNA.raw"}));
    EXPECT_EQ(ReadFileBytes(out / "0_Text.txt"), Bytes(";*** the first text"));
    EXPECT_EQ(totals.written, 4u);
    EXPECT_EQ(totals.noContent, 1u);
    EXPECT_EQ(totals.failed, 0u);
    // Five entries give six reports, from 0 to the full count. Entry 2 writes nothing but still
    // advances the count.
    EXPECT_EQ(observer.progress, (std::vector<uint32_t> {0, 1, 2, 3, 4, 5}));
}

TEST_F(BatchExportTest, TexturesAsImagesOnlyOrBesideTheirContent)
{
    if (!ImageEncodingAvailable())
        GTEST_SKIP() << "skipped: this build has no image encoders";
    options.imageFormat = ImageExportFormatByName("png");
    options.rawForImages = false; // the window: the image instead of the raw content
    BatchExportTotals totals = Export({0, 1, 3});
    // The texture that cannot be decoded is written raw rather than lost.
    EXPECT_EQ(Names(out), (std::vector<std::string> {"0_Text.txt", "1_ATEXDXT1.png", "3_ATEXDXTA.raw"}));
    // Images are counted apart from raw files: one PNG and two raw files make the three names
    // above.
    EXPECT_EQ(totals.images, 1u);
    EXPECT_EQ(totals.written, 2u);
    // A PNG signature has the letter P as its second byte.
    EXPECT_EQ(ReadFileBytes(out / "1_ATEXDXT1.png").at(1), 'P');

    // Without an empty folder the PNG from the first run would count as a taken name.
    fs::remove_all(out);
    fs::create_directory(out);
    options.rawForImages = true; // extract-all --images: both
    totals = Export({1});
    EXPECT_EQ(Names(out), (std::vector<std::string> {"1_ATEXDXT1.png", "1_ATEXDXT1.raw"}));
}

TEST_F(BatchExportTest, TakenNamesAreDecidedOnceForTheWholeRun)
{
    const std::vector<uint8_t> mine = Bytes("my own file");
    dir.Write("out/0_Text.txt", mine);
    dir.Write("out/4_FFNA.raw", mine);

    observer.choice = ExistingChoice::Skip;
    BatchExportTotals totals = Export({0, 1, 4});
    // Only the first collision is asked about; the same answer then covers 4_FFNA.raw, which makes
    // two existing.
    EXPECT_EQ(observer.asked, std::vector<std::string> {(out / "0_Text.txt").string()});
    EXPECT_EQ(totals.existing, 2u);
    EXPECT_EQ(totals.written, 1u);
    EXPECT_EQ(ReadFileBytes(out / "4_FFNA.raw"), mine);

    observer = RecordingObserver();
    observer.choice = ExistingChoice::Replace;
    // The first run left 1_ATEXDXT1.raw behind, so all three names are taken now, yet there is
    // still one question.
    totals = Export({0, 1, 4});
    EXPECT_EQ(observer.asked.size(), 1u);
    EXPECT_EQ(totals.written, 3u);
    EXPECT_EQ(ReadFileBytes(out / "4_FFNA.raw"), Bytes("ffna model"));

    // The Replace run overwrote this file, so it is put back to show that Cancel leaves it alone.
    dir.Write("out/0_Text.txt", mine);
    observer = RecordingObserver();
    observer.choice = ExistingChoice::Cancel;
    totals = Export({0, 1, 4});
    EXPECT_TRUE(totals.cancelled);
    EXPECT_EQ(totals.written, 0u);
    EXPECT_EQ(ReadFileBytes(out / "0_Text.txt"), mine);
}

TEST_F(BatchExportTest, CancellingStopsBetweenEntriesWithWholeFilesOnly)
{
    observer.cancelAt = 2;
    const BatchExportTotals totals = Export({0, 1, 3, 4});
    EXPECT_TRUE(totals.cancelled);
    EXPECT_EQ(Names(out), (std::vector<std::string> {"0_Text.txt", "1_ATEXDXT1.raw"}));
    const ByteBuffer texture = *archive.ReadEntryAtIndex(1).content;
    EXPECT_EQ(ReadFileBytes(out / "1_ATEXDXT1.raw"),
        std::vector<uint8_t>(texture.span().begin(), texture.span().end()));
}

TEST_F(BatchExportTest, APlantedLinkIsNotFollowedAndAFolderWideErrorStopsTheRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need privileges on Windows";
#endif
    TempDir outside;
    const std::string victim = outside.Write("victim", Bytes("precious"));
    // The link bears the very name that entry 4 is exported under.
    fs::create_symlink(victim, out / "4_FFNA.raw");
    observer.choice = ExistingChoice::Replace;
    BatchExportTotals totals = Export({4});
    EXPECT_EQ(ReadFileBytes(victim), Bytes("precious"));
    // Replace puts a regular file where the link was, and the link's target keeps its bytes.
    EXPECT_FALSE(fs::is_symlink(out / "4_FFNA.raw"));
    EXPECT_EQ(totals.written, 1u);

    options.folder = (dir.path() / "missing").string();
    observer = RecordingObserver();
    totals = Export({0, 1, 4});
    EXPECT_TRUE(totals.stopped);
    EXPECT_FALSE(totals.cancelled);
    // Three entries were requested but one failure is reported: the run ends at the first, and
    // this counts as stopped, not cancelled.
    EXPECT_EQ(totals.failed, 1u);
    ASSERT_EQ(observer.failures.size(), 1u);
    EXPECT_NE(observer.failures[0].find("No such file or directory"), std::string::npos) << observer.failures[0];
}
