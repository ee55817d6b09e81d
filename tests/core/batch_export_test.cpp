// Writing many entries into a folder, as the window's "Export all shown..."
// and extract-all do: names, raw and image forms, one decision about taken
// names for the whole run, cancelling between entries, and never a partial
// file or a write through a planted link; on several threads, the same
// files, totals and messages in the same order as on one.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/batch/BatchExport.h"
#include "preview/model/ExportRules.h"
#include "tests/support/TestFiles.h"
#include "texture/TextureDecoder.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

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

    BatchExportTotals Export(std::vector<uint32_t> entries) { return ExportFrom(archive, entries); }
    BatchExportTotals ExportFrom(DatArchive& from, std::vector<uint32_t> entries)
    {
        CapturedDiagnostics quiet; // the undecodable texture's message
        return ExportEntries(from, entries, options, observer);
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
    // From none to all, rising: on several threads entries finish in any
    // order, and the progress counts those finished in a row.
    ASSERT_FALSE(observer.progress.empty());
    EXPECT_EQ(observer.progress.front(), 0u);
    EXPECT_EQ(observer.progress.back(), 5u);
    EXPECT_TRUE(std::ranges::adjacent_find(observer.progress, std::greater_equal<>()) == observer.progress.end());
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

// vellumark-cli thumbnails: only images, each reduced to fit the square;
// an entry that is no image writes nothing, a texture that cannot be
// decoded is a failure rather than a raw file.
TEST_F(BatchExportTest, ThumbnailsAreReducedImagesAndNothingElse)
{
    if (!ImageEncodingAvailable())
        GTEST_SKIP() << "skipped: this build has no image encoders";
    options.imageFormat = ImageExportFormatByName("png");
    options.rawForImages = false;
    options.imagesOnly = true;
    options.thumbnailSize = 4;
    const BatchExportTotals totals = Export({0, 1, 3, 4});
    EXPECT_EQ(Names(out), (std::vector<std::string> {"1_ATEXDXT1.png"}));
    EXPECT_EQ(totals.images, 1u);
    EXPECT_EQ(totals.written, 0u);
    EXPECT_EQ(totals.noImage, 2u);
    EXPECT_EQ(totals.failed, 1u);
    EXPECT_EQ(observer.failures, (std::vector<std::string> {"entry 3: the texture cannot be decoded"}));
    // The PNG header's width and height (big-endian, after the signature
    // and the IHDR chunk's length and type): 16 x 16 reduced to 4 x 4.
    const std::vector<uint8_t> png = ReadFileBytes(out / "1_ATEXDXT1.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin() + 16, png.begin() + 24),
        (std::vector<uint8_t> {0, 0, 0, 4, 0, 0, 0, 4}));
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
    options.jobs = 1; // on one thread, exactly before the entry it is told at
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

namespace {

// Many entries of every outcome: texts, textures (DXT1 and DXT5, some
// compressed), an undecodable texture, entries without content, and an entry
// whose bytes run past the end of the file (it comes last in the file).
std::vector<WriterEntry> ManyEntries(uint32_t count)
{
    std::vector<WriterEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        WriterEntry& e = entries[i];
        TextureContainerOptions texture;
        texture.variant = i % 2 ? '1' : '5';
        const uint16_t side = uint16_t(8 << (i % 4));
        switch (i % 7) {
        case 0:
        case 3:
            e.stored = EncodeTexture(MakeSamplePicture(SamplePicture::Shapes, side, side), side, side, texture);
            break;
        case 1:
            e.stored = EncodeStream(Bytes(";*** text " + std::string(i * 13 % 700, char('a' + i % 26))), {});
            e.compression = 8;
            break;
        case 2:
            e.contentFlag = 0;
            e.stored = Bytes("none");
            break;
        case 4:
            texture.variant = 'A';
            e.stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 8, 8), 8, 8, texture);
            break;
        case 5:
            if (i % 3 == 0) {
                // Wider than a JPEG may be: its image fails.
                TextureContainerOptions wide;
                wide.variant = '1';
                wide.streamFlags = SolidColorRuns;
                e.stored = WriteTextureContainer(std::vector<uint8_t>(65535 / 4 * 8), 65535, 4, wide);
                break;
            }
            [[fallthrough]];
        default:
            e.stored = Bytes("ffna " + std::to_string(i));
            break;
        }
    }
    entries.back().stored = Bytes("cut short");
    entries.back().contentFlag = 1;
    entries.back().sizeOverride = int32_t(1) << 30;
    return entries;
}

std::map<std::string, std::vector<uint8_t>> Files(const fs::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = ReadFileBytes(e.path());
    return files;
}

} // namespace

TEST_F(BatchExportTest, ManyThreadsWriteWhatOneThreadWritesAndTellItInTheSameOrder)
{
    constexpr uint32_t kCount = 150;
    DatArchive many;
    ASSERT_EQ(many.Open(dir.Write("many.dat", BuildArchiveBytes(ManyEntries(kCount)))), kCount);
    std::vector<uint32_t> order(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        order[i] = (i * 37) % kCount; // not the file's order
    const bool images = ImageEncodingAvailable();
    if (images)
        options.imageFormat = ImageExportFormatByName("jpg");

    struct Run {
        unsigned jobs;
        size_t budget;
    };
    std::map<std::string, std::vector<uint8_t>> oneThread;
    BatchExportTotals first;
    std::vector<std::string> firstFailures;
    std::string firstMessages;
    // One thread; eight; eight held to a budget so small that only the first
    // unfinished entry may go on beside one other.
    for (const Run& run : {Run {1, size_t(512) << 20}, Run {8, size_t(512) << 20}, Run {8, 1}}) {
        fs::remove_all(out);
        fs::create_directory(out);
        options.jobs = run.jobs;
        options.memoryBudget = run.budget;
        observer = RecordingObserver();
        // The decoders' messages (the undecodable textures'), with the entry
        // each names.
        std::string messages;
        const DiagnosticSink previous = SetDiagnosticSink([&](std::string_view text) {
            messages += std::to_string(CurrentDiagnosticEntry()) + ": " + std::string(text);
        });
        const BatchExportTotals totals = ExportEntries(many, order, options, observer);
        SetDiagnosticSink(previous);
        EXPECT_FALSE(totals.stopped);
        EXPECT_EQ(observer.progress.back(), kCount);
        EXPECT_TRUE(std::ranges::adjacent_find(observer.progress, std::greater_equal<>()) == observer.progress.end());
        if (run.jobs == 1) {
            oneThread = Files(out);
            first = totals;
            firstFailures = observer.failures;
            firstMessages = messages;
            EXPECT_GT(std::ranges::count(messages, '\n'), 10);
            EXPECT_GT(totals.noContent, 0u);
            if (images) {
                EXPECT_GT(totals.images, 0u);
                EXPECT_EQ(totals.failed, 8u) << "the entry cut short and the images too wide";
            }
            continue;
        }
        EXPECT_EQ(Files(out), oneThread) << run.jobs << " threads, budget " << run.budget;
        EXPECT_EQ(totals.written, first.written);
        EXPECT_EQ(totals.images, first.images);
        EXPECT_EQ(totals.noContent, first.noContent);
        EXPECT_EQ(totals.bytes, first.bytes);
        EXPECT_EQ(totals.failures, first.failures);
        EXPECT_EQ(observer.failures, firstFailures);
        EXPECT_EQ(messages, firstMessages);
    }
}

TEST_F(BatchExportTest, OnManyThreadsTheQuestionNamesTheFirstTakenNameInTheOrder)
{
    if (!ImageEncodingAvailable())
        GTEST_SKIP() << "skipped: this build has no image encoders";
    // Entry 10 is a large texture whose image takes long to make; the other
    // threads meet the later taken names of small entries meanwhile.
    constexpr uint32_t kCount = 100;
    std::vector<WriterEntry> entries(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        entries[i].stored = Bytes("ffna " + std::to_string(i));
    TextureContainerOptions dxt5;
    dxt5.variant = '5';
    entries[10].stored = EncodeTexture(MakeSamplePicture(SamplePicture::Shapes, 1024, 1024), 1024, 1024, dxt5);
    DatArchive many;
    ASSERT_EQ(many.Open(dir.Write("many.dat", BuildArchiveBytes(entries))), kCount);
    std::vector<uint32_t> all(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        all[i] = i;
    options.jobs = 8;
    options.imageFormat = ImageExportFormatByName("png");
    const std::vector<uint8_t> mine = Bytes("mine");
    const std::vector<std::string> taken {"10_ATEXDXT5.png", "50_FFNA.raw", "90_FFNA.raw"};
    for (ExistingChoice choice : {ExistingChoice::Skip, ExistingChoice::Replace}) {
        fs::remove_all(out);
        fs::create_directory(out);
        for (const std::string& name : taken)
            dir.Write("out/" + name, mine);
        observer = RecordingObserver();
        observer.choice = choice;
        const BatchExportTotals totals = ExportFrom(many, all);
        EXPECT_EQ(observer.asked, std::vector<std::string> {(out / taken[0]).string()});
        EXPECT_EQ(totals.existing, choice == ExistingChoice::Skip ? 3u : 0u);
        for (const std::string& name : taken)
            EXPECT_EQ(ReadFileBytes(out / name) == mine, choice == ExistingChoice::Skip) << name;
    }
}

TEST_F(BatchExportTest, OnManyThreadsCancellingStartsNoLaterEntryAndLeavesWholeFiles)
{
    constexpr uint32_t kCount = 200;
    std::vector<WriterEntry> entries(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        entries[i].stored = std::vector<uint8_t>(20000 + i, uint8_t(i));
    DatArchive many;
    ASSERT_EQ(many.Open(dir.Write("many.dat", BuildArchiveBytes(entries))), kCount);
    std::vector<uint32_t> all(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        all[i] = i;
    options.jobs = 4;
    // Cancelled at the first count of 8 or more; the files there as it
    // cancels are noted.
    class CancellingObserver : public RecordingObserver {
    public:
        explicit CancellingObserver(fs::path folder)
            : folder_(std::move(folder))
        {
        }
        bool Progress(uint32_t done, uint64_t bytes) override
        {
            RecordingObserver::Progress(done, bytes);
            if (done < 8)
                return true;
            for (const auto& e : fs::directory_iterator(folder_))
                atCancel.insert(e.path().filename().string());
            return false;
        }
        std::set<std::string> atCancel;

    private:
        fs::path folder_;
    } cancelling(out);
    CapturedDiagnostics quiet;
    const BatchExportTotals totals = ExportEntries(many, all, options, cancelling);
    EXPECT_TRUE(totals.cancelled);
    const uint32_t cancelledAt = cancelling.progress.back();
    ASSERT_GE(cancelledAt, 8u);
    ASSERT_EQ(std::ranges::count_if(cancelling.progress, [](uint32_t done) { return done >= 8; }), 1)
        << "no progress after the cancel";
    const auto files = Files(out);
    EXPECT_EQ(totals.written, files.size());
    // Every entry counted is there, each file whole; after the cancel only
    // the entries the threads were writing were finished.
    for (uint32_t i = 0; i < cancelledAt; ++i)
        EXPECT_TRUE(files.count(std::to_string(i) + "_Unknown.raw")) << i;
    size_t after = 0;
    for (const auto& [name, bytes] : files) {
        const uint32_t index = uint32_t(std::stoul(name));
        EXPECT_EQ(bytes, std::vector<uint8_t>(20000 + index, uint8_t(index))) << name;
        after += cancelling.atCancel.count(name) ? 0 : 1;
    }
    EXPECT_LE(after, options.jobs) << "entries started after the cancel";
}

TEST_F(BatchExportTest, TheDecodersMessagesAreToldInTheEntriesOrder)
{
    // Entry 0 takes long to read (32 MiB) before its decoder refuses it; the
    // small entries after it are refused at once on the other threads.
    TextureContainerOptions dxta;
    dxta.variant = 'A';
    std::vector<WriterEntry> entries(12);
    for (WriterEntry& e : entries)
        e.stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 8, 8), 8, 8, dxta);
    entries[0].stored.resize(size_t(32) << 20);
    DatArchive many;
    ASSERT_EQ(many.Open(dir.Write("many.dat", BuildArchiveBytes(entries))), 12u);
    std::vector<uint32_t> all(12);
    for (uint32_t i = 0; i < 12; ++i)
        all[i] = i;
    options.jobs = 4;
    options.imageFormat = ImageExportFormatByName("png");
    std::vector<int64_t> named;
    const DiagnosticSink previous
        = SetDiagnosticSink([&](std::string_view) { named.push_back(CurrentDiagnosticEntry()); });
    ExportEntries(many, all, options, observer);
    SetDiagnosticSink(previous);
    EXPECT_EQ(named, (std::vector<int64_t> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}
