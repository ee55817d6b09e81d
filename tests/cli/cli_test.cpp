// vellumark-cli as a user runs it: outputs, exit codes and where messages go.

#include "common/Utf8Path.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/DdsWriter.h"
#include "writer/StreamEncoder.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace vm;
using namespace vm::test;

namespace {

// Runs the command-line program as a child process and checks standard output, standard error,
// exit status and the files written. Tests build small archives in a temporary folder, or let
// make-sample write a large one, and then pass it to one command after another. Throughout, 2
// stands for a wrong command line and 1 for a request that was understood but failed. Damaged
// archives are made on purpose by overriding what the file table says about an entry. Many
// expected texts contain byte counts and indexes that follow from the entries, so changing an
// entry means changing them too.
ProcessResult Cli(const std::vector<std::string>& args) { return RunProcess(VELLUMARK_CLI, args); }

std::vector<std::string> Lines(const std::string& text)
{
    // Each line comes without its line feed, and a final line feed adds no empty line. The line
    // counts expected below depend on this.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

WriterEntry Entry(std::string content, int32_t id, uint8_t contentFlag = 1)
{
    // The leading characters of the content decide which kind the program reports: ";***" gives
    // Text, "ffna" FFNA and "ID3" Sound. A content flag of 0 makes an entry without content,
    // listed as MFTBase.
    WriterEntry e;
    e.stored.assign(content.begin(), content.end());
    e.id = id;
    e.contentFlag = contentFlag;
    return e;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The IDs are out of order and one is negative, so sorting by ID differs from the order in
        // the file and shows whether the sign is respected. The indexes 0 to 3 follow this list.
        std::vector<WriterEntry> entries = {Entry(";*** a script", 30), Entry("ffna model data", 10),
            Entry("xxxxxxxx", 20, 0), Entry("ID3 sound bytes", -4)};
        archive = dir.Write("RV.dat", BuildArchiveBytes(entries, {.sectorSize = 16}));
    }
    TempDir dir;
    std::string archive;
};

} // namespace

TEST_F(CliTest, ListPrintsTheSevenColumnsInSortOrder)
{
    auto r = Cli({"list", archive});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = Lines(r.out);
    // One header line and four entries.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "#\tID\tPosition\tSection\tSize\tFlags\tType");
    // The "#" column counts from 1, while --index counts from 0: this row is the entry that
    // --index 0 selects. Its size is the 13 bytes of the script, and the type stays empty because
    // the list was made without --scan.
    EXPECT_EQ(lines[1], "1\t30\t32\t2\t13\t00 01 00\t");

    // Takes the text between the first and the second tab of each line and joins the pieces. In
    // "1\t30\t32" the tabs are at 1 and 4, so two characters from position 2 give "30"; the header
    // line gives "ID".
    auto ids = [](const std::string& out) {
        std::string s;
        for (const auto& line : Lines(out))
            s += line.substr(line.find('\t') + 1, line.find('\t', line.find('\t') + 1) - line.find('\t') - 1) + " ";
        return s;
    };
    EXPECT_EQ(ids(Cli({"list", archive, "--sort", "ID"}).out), "ID -4 10 20 30 ");
    // A column can be given by its number, counted from 0, so 1 is the ID column.
    EXPECT_EQ(ids(Cli({"list", archive, "--sort", "1", "--desc"}).out), "ID 30 20 10 -4 ");
    // A first click on "#" shows the last entry first.
    EXPECT_EQ(ids(Cli({"list", archive, "--sort", "#"}).out), "ID -4 20 10 30 ");

    // The kinds are known only after a scan. Sorted by name they are FFNA, MFTBase, Sound and
    // Text, so the first and the last row show the order.
    auto scanned = Lines(Cli({"list", archive, "--scan", "--sort", "Type"}).out);
    ASSERT_EQ(scanned.size(), 5u);
    EXPECT_EQ(scanned[1].substr(scanned[1].rfind('\t') + 1), "FFNA");
    EXPECT_EQ(scanned[4].substr(scanned[4].rfind('\t') + 1), "Text");

    EXPECT_EQ(Cli({"list", archive, "--sort", "Colour"}).exitCode, 2);
}

TEST_F(CliTest, ScanEndsWithTheStatusLine)
{
    // The number of threads must not change the result: without --jobs, with one and with three
    // threads the last line is the same.
    for (std::vector<std::string> args : {std::vector<std::string> {"scan", archive}, {"scan", archive, "--jobs", "1"},
             {"scan", archive, "--jobs", "3"}}) {
        auto r = Cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto lines = Lines(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
            "Files read: 4 (100.00%) | Textures: 0 | Text: 1 | Sounds: 1 | FFNA: 1 | MFTBase: 1 | Unknown: 0");
    }
    for (const char* jobs : {"0", "x", "-1"})
        EXPECT_EQ(Cli({"scan", archive, "--jobs", jobs}).exitCode, 2) << jobs;
}

TEST_F(CliTest, ExtractWritesContentOrFailsClearly)
{
    auto r = Cli({"extract", archive, "--index", "1"});
    EXPECT_EQ(r.exitCode, 0);
    // Standard output holds the content and nothing else, without even a line feed added, so it
    // can be piped on.
    EXPECT_EQ(r.out, "ffna model data");

    const std::string file = (dir.path() / "out.bin").string();
    EXPECT_EQ(Cli({"extract", archive, "--index", "0", "-o", file}).exitCode, 0);
    auto bytes = ReadFileBytes(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ";*** a script");

    auto mft = Cli({"extract", archive, "--index", "2"});
    EXPECT_EQ(mft.exitCode, 1);
    EXPECT_TRUE(mft.out.empty());
    EXPECT_NE(mft.err.find("no content"), std::string::npos);

    // Index 4 is a proper number just past the last entry, 3, so the request fails with 1. A
    // missing or unreadable number is a wrong command line and gives 2.
    EXPECT_EQ(Cli({"extract", archive, "--index", "4"}).exitCode, 1);
    EXPECT_EQ(Cli({"extract", archive}).exitCode, 2);
    EXPECT_EQ(Cli({"extract", archive, "--index", "x"}).exitCode, 2);
}

TEST_F(CliTest, ExtractAllNamesFilesByIndexAndKindAndKeepsExistingOnes)
{
    const auto out = dir.path() / "all";
    auto r = Cli({"extract-all", archive, "-o", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A name is made of the index, the kind and an extension: txt for text, mp3 for sound and raw
    // for FFNA. Index 2 has no content, so its number is skipped and the others keep theirs.
    EXPECT_TRUE(std::filesystem::exists(out / "0_Text.txt"));
    EXPECT_TRUE(std::filesystem::exists(out / "1_FFNA.raw"));
    EXPECT_TRUE(std::filesystem::exists(out / "3_Sound.mp3"));
    EXPECT_FALSE(std::filesystem::exists(out / "2_MFTBase.raw"));
    EXPECT_NE(r.out.find("Extracted 3 of 4 entries"), std::string::npos) << r.out;

    auto again = Cli({"extract-all", archive, "-o", out.string()});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("3 already there"), std::string::npos) << again.out;
    // With --force the three files count as extracted again and not as already there.
    auto forced = Cli({"extract-all", archive, "-o", out.string(), "--force"});
    EXPECT_NE(forced.out.find("Extracted 3 of 4"), std::string::npos) << forced.out;
}

// The sample archive's every kind, with images and the texture messages of
// its damaged entries: the same files, summary and messages on one thread
// as on eight.
TEST(CliExtractAllJobs, ThreadsChangeNeitherFilesNorMessages)
{
    TempDir dir;
    const std::string sample = (dir.path() / "sample.dat").string();
    ASSERT_EQ(Cli({"make-sample", sample}).exitCode, 0);
    std::map<std::string, std::vector<uint8_t>> first;
    std::string firstErr, firstOut;
    for (const char* jobs : {"1", "8"}) {
        const auto out = dir.path() / jobs;
        // The exit status is not checked here, because the sample's damaged entries make the run
        // fail by design. The point is that both runs say and write the same.
        auto r = Cli({"extract-all", sample, "-o", out.string(), "--images", "png", "--jobs", jobs});
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& e : std::filesystem::directory_iterator(out))
            files[e.path().filename().string()] = ReadFileBytes(e.path());
        // The summary names the folder, which differs.
        const std::string summary = r.out.substr(0, r.out.find(" to "));
        // The first round just stores its result, and the second is compared with it. An empty map
        // marks the first round, so the check for more than 100 files also guards against
        // comparing nothing with nothing.
        if (first.empty()) {
            EXPECT_GT(files.size(), 100u);
            first = files, firstErr = r.err, firstOut = summary;
            continue;
        }
        EXPECT_TRUE(files == first);
        // The messages are compared as one text, so their order counts too: eight threads have to
        // report in the same order as one.
        EXPECT_EQ(r.err, firstErr);
        EXPECT_EQ(summary, firstOut);
    }
    EXPECT_EQ(Cli({"extract-all", sample, "-o", (dir.path() / "x").string(), "--jobs", "0"}).exitCode, 2);
}

// extract-all's selection: exactly the entries of the kinds asked for, or of
// the ID asked for (several entries share one).
TEST(CliExtractAllSelection, KindsAndAnIdWriteExactlyTheirEntries)
{
    TempDir dir;
    // Kinds and IDs overlap on purpose: ID 7 is shared by four entries of different kinds. Texts
    // and FFNA entries are 6 bytes long, sounds 5 and the entry without content 4, which the size
    // terms below rely on.
    const std::vector<WriterEntry> entries = {Entry(";*** a", 7), Entry("ffna b", 7), Entry("ID3 c", 8),
        Entry(";*** d", 9), Entry("ffna e", 9), Entry("ID3 f", 7), Entry("xxxx", 7, 0)};
    const std::string archive = dir.Write("kinds.dat", BuildArchiveBytes(entries));
    // Runs one selection into its own folder and returns the names found there. Each call needs a
    // new folder name, or files of an earlier selection would be counted again.
    auto written = [&](const std::string& name, const std::vector<std::string>& selection) {
        const auto out = dir.path() / name;
        std::vector<std::string> args {"extract-all", archive, "-o", out.string()};
        args.insert(args.end(), selection.begin(), selection.end());
        auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out))
            names.insert(e.path().filename().string());
        return names;
    };
    using Names = std::set<std::string>;
    // Several --kind options add up.
    EXPECT_EQ(written("kinds", {"--kind", "Text", "--kind", "Sound"}),
        (Names {"0_Text.txt", "2_Sound.mp3", "3_Text.txt", "5_Sound.mp3"}));
    // Index 6 also has ID 7, but it has no content and so writes no file.
    EXPECT_EQ(written("id", {"--id", "7"}), (Names {"0_Text.txt", "1_FFNA.raw", "5_Sound.mp3"}));
    // A kind and an ID narrow each other: ID 9 belongs to indexes 3 and 4, and 4 is the FFNA
    // entry. The ID may be written in hexadecimal.
    EXPECT_EQ(written("both", {"--kind", "FFNA", "--id", "0x9"}), (Names {"4_FFNA.raw"}));
    // The find bar's groups and terms, with its names.
    EXPECT_EQ(written("group", {"--kind", "All sounds and text"}),
        (Names {"0_Text.txt", "2_Sound.mp3", "3_Text.txt", "5_Sound.mp3"}));
    // Group names ignore case, and terms in one --id must all hold. Of the sounds and texts, 7*
    // leaves indexes 0 and 5; size<6 then drops index 0 with its 6 bytes.
    EXPECT_EQ(written("terms", {"--kind", "all sounds and text", "--id", "7* size<6"}), (Names {"5_Sound.mp3"}));
    EXPECT_EQ(written("size", {"--id", "size>=6"}), (Names {"0_Text.txt", "1_FFNA.raw", "3_Text.txt", "4_FFNA.raw"}));
    // A term without its number, two different IDs at once and a bare star are wrong command
    // lines, not selections that happen to match nothing.
    for (const char* bad : {"size>", "7 8", "*"}) {
        auto r = Cli({"extract-all", archive, "-o", (dir.path() / "bad").string(), "--id", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
    }
    EXPECT_EQ(Cli({"extract-all", archive, "-o", (dir.path() / "bad").string(), "--kind", "All images"}).exitCode, 2);
}

// Regression: raw entries that claimed gigabytes past the end of the file
// were extracted as zeros and reported as success.
TEST(CliDamaged, EntryCutShortByTheEndOfTheFileFailsItsExtraction)
{
    TempDir dir;
    std::vector<WriterEntry> entries = {Entry(";*** whole", 1), Entry("ffna cut short", 2)};
    // The table claims 100 MiB for an entry of 14 bytes, while the file itself stays small.
    entries[1].sizeOverride = 100 << 20;
    const std::string archive = dir.Write("cut.dat", BuildArchiveBytes(entries));
    const std::string file = (dir.path() / "one.bin").string();
    const std::vector<std::vector<std::string>> commands = {
        {"extract", archive, "--index", "1"},
        {"extract", archive, "--index", "1", "-o", file},
        {"export", archive, "--index", "1", "-o", (dir.path() / "one.png").string()},
        {"dump", archive, "--index", "1"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        auto r = Cli(command);
        EXPECT_EQ(r.exitCode, 1);
        // Nothing may have been printed before the failure, since a reader at the other end of a
        // pipe would take the beginning for the whole content.
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("entry 1: its stored bytes run past the end of the file"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "one.png"));

    const auto out = dir.path() / "all";
    auto all = Cli({"extract-all", archive, "-o", out.string()});
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_NE(all.err.find("entry 1:"), std::string::npos) << all.err;
    EXPECT_TRUE(std::filesystem::exists(out / "0_Text.txt"));
    // Exactly one file: the failed entry leaves neither an empty file nor one filled up with
    // zeros, and its failure does not keep the whole entry from being written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 1);
    EXPECT_NE(all.out.find("1 failed"), std::string::npos) << all.out;
}

// Regression: entries whose content cannot be read or decompressed were
// counted as "without content", so an archive of damaged streams extracted
// with exit 0 and "0 failed". Only an entry with no content at all is that.
TEST(CliDamaged, ContentThatCannotBeReadOrDecompressedIsAFailure)
{
    TempDir dir;
    // 20,005 bytes, mostly one letter. This intact stream at index 1 shows that packed entries do
    // extract, so the failures below come from the damage alone.
    const std::string text = ";*** " + std::string(20000, 'q');
    const std::vector<uint8_t> stream
        = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // Marks bytes as packed without checking them, so damaged streams can be put into the archive
    // in the same way as the good one.
    auto compressed = [](std::vector<uint8_t> stored) {
        WriterEntry e;
        e.stored = std::move(stored);
        e.compression = 8;
        return e;
    };
    std::vector<WriterEntry> entries = {Entry(";*** whole", 1), compressed(stream)};
    // 2: too short to be a stream.
    entries.push_back(compressed({1, 2, 3}));
    // 3: a length word that claims more than any entry may hold.
    std::vector<uint8_t> huge = stream;
    // The last four bytes of a stream hold its unpacked length, low byte first. All 0xFF claims
    // 4,294,967,295 bytes; in the next entry 00 E1 F5 05 is 0x05F5E100, which is 100,000,000.
    std::fill(huge.end() - 4, huge.end(), 0xFF);
    entries.push_back(compressed(huge));
    // 4: a few bytes that claim 100 MB, more than their bits can hold.
    entries.push_back(compressed({0x10, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xE1, 0xF5, 0x05}));
    // 5: stored bytes outside the file.
    entries.push_back(Entry("ffna", 5));
    // An offset of 1 TiB lies far past the end of the file and needs more than 32 bits.
    entries.back().offsetOverride = int64_t(1) << 40;
    // 6: no content at all.
    entries.push_back(Entry("xxxx", 6, 0));
    const std::string archive = dir.Write("damaged.dat", BuildArchiveBytes(entries));

    const auto out = dir.path() / "all";
    auto r = Cli({"extract-all", archive, "-o", out.string()});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* failure :
        {"entry 2: its content cannot be decompressed", "entry 3: its content cannot be decompressed",
            "entry 4: its content cannot be decompressed", "entry 5: its stored bytes"})
        EXPECT_NE(r.err.find(failure), std::string::npos) << failure << "\n" << r.err;
    // The numbers add up to the seven entries: 0 and 1 extracted, 6 without content, and 2 to 5
    // failed.
    EXPECT_NE(r.out.find("Extracted 2 of 7 entries"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 without content, 0 already there, 4 failed"), std::string::npos) << r.out;
    // The unpacked file equals the original text byte for byte, so the damaged neighbours did not
    // disturb it.
    EXPECT_EQ(ReadFileBytes(out / "1_Text.txt"), std::vector<uint8_t>(text.begin(), text.end()));

    // One entry at a time, the same: a failure that says why.
    auto one = Cli({"extract", archive, "--index", "4"});
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_NE(one.err.find("cannot be read or decoded"), std::string::npos) << one.err;
}

// Regression: a sparse file whose table claims 100 million records ended in
// an uncaught std::bad_alloc when memory was limited.
TEST(CliDamaged, TableTooLargeForMemoryIsReported)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under ulimit -v";
#elif defined(_WIN32)
    GTEST_SKIP() << "the memory limit is set by a POSIX shell";
#endif
    TempDir dir;
    // 32 bytes for the header and 24 for the first record of the table. What follows is never
    // written and comes from enlarging the file.
    std::vector<uint8_t> head(32 + 24, 0);
    const uint8_t magic[] = {0x33, 0x41, 0x4E, 0x1A};
    std::copy(std::begin(magic), std::end(magic), head.begin());
    head[16] = 32; // file table right after the header
    const uint32_t records = 100000000;
    // Stores the count low byte first at offset 44, inside the first record: 100,000,000 becomes
    // 00 E1 F5 05.
    for (int i = 0; i < 4; ++i)
        head[32 + 12 + i] = uint8_t(records >> (8 * i));
    const std::string path = dir.Write("sparse.dat", head);
    // The file must really be as long as the table claims, 32 + 100,000,000 * 24 = 2,400,000,032
    // bytes, so that memory and not the file's length is what runs short. The new part reads as
    // zeros and takes little disk space where the file system supports holes.
    std::filesystem::resize_file(path, 32 + uint64_t(records) * 24);
    // ulimit -v counts in KiB, so the program gets about 3 GB of address space. The limit is set
    // in a shell of its own and does not touch the test, and exec makes the exit status the
    // program's own.
    auto r = RunProcess("/bin/sh", {"-c", "ulimit -v 3000000 && exec \"$0\" info \"$1\"", VELLUMARK_CLI, path});
    // A program that ended by an uncaught exception would be killed by a signal and give another
    // status. The message names 99,999,999 entries, one fewer than the records, the count itself
    // being kept in the first record.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(
        r.err.find("Error while opening \"" + path + "\": not enough memory for its file table of 99999999 entries"),
        std::string::npos)
        << r.err;
}

TEST_F(CliTest, MessagesGoToStandardErrorWithTheirTexts)
{
    // 64 bytes are more than the 32 of a header, so the file is refused for what it holds and not
    // for being too short.
    std::vector<uint8_t> junk(64, 0x41);
    const std::string bad = dir.Write("bad.dat", junk);
    auto r = Cli({"info", bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("The input file \"" + bad + "\"is not a Rhunevale datafile!"), std::string::npos);

    auto missing = Cli({"scan", (dir.path() / "nope.dat").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Error while opening"), std::string::npos);

    // An entry that runs past the end of the file: the short read is
    // reported on stderr and the extraction fails, naming the entry.
    std::vector<WriterEntry> entries = {Entry("abc", 1)};
    // The archive is built once just to learn its length. The second build places the entry 3
    // bytes before the end and claims 8, which gives the "3 of 8 bytes" in the message.
    const int64_t fileSize = int64_t(BuildArchiveBytes(entries).size());
    entries[0].offsetOverride = fileSize - 3;
    entries[0].sizeOverride = 8;
    const std::string cut = dir.Write("cut.dat", BuildArchiveBytes(entries));
    auto extracted = Cli({"extract", cut, "--index", "0"});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_TRUE(extracted.out.empty());
    EXPECT_NE(extracted.err.find("Read past the end of the file: 3 of 8 bytes"), std::string::npos) << extracted.err;
    EXPECT_NE(extracted.err.find("entry 0:"), std::string::npos) << extracted.err;
}

TEST_F(CliTest, DdsEntriesExportAsImagesInTheFormatsThatAreDecoded)
{
    auto dds = [](std::vector<uint8_t> bytes, int32_t id) {
        WriterEntry e;
        e.stored = std::move(bytes);
        e.id = id;
        return e;
    };
    const std::vector<uint8_t> picture = MakeSamplePicture(SamplePicture::Logo, 20, 12);
    // 20 x 12 pixels are 5 x 3 blocks of 8 bytes in DXT1, which makes 120. Taking off one block
    // leaves the 112 that the message reports.
    std::vector<uint8_t> cut = EncodeDds(picture, 20, 12, DdsFourCc("DXT1"));
    cut.resize(cut.size() - 8);
    // The ATI2 file has its full 64 bytes for four blocks of 16, so its refusal can only be about
    // the format.
    const std::vector<WriterEntry> entries
        = {dds(EncodeDds(picture, 20, 12, DdsFourCc("DXT5")), 1), dds(EncodeDds(picture, 20, 12, DdsR8G8B8()), 2),
            dds(WriteDdsFile(8, 8, DdsFourCc("ATI2"), std::vector<uint8_t>(64)), 3), dds(cut, 4)};
    const std::string file = dir.Write("dds.dat", BuildArchiveBytes(entries, {.sectorSize = 16}));

    // A PNG of the picture's size for both decoded formats.
    for (const char* index : {"0", "1"}) {
        const std::string png = (dir.path() / (std::string(index) + ".png")).string();
        auto r = Cli({"export", file, "--index", index, "-o", png});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<uint8_t> bytes = ReadFileBytes(png);
        // The bytes up to 23 are read below, so a shorter file has to end the test here.
        ASSERT_GT(bytes.size(), 24u);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
        // A PNG has 8 bytes of signature, then 4 of length and 4 of chunk name, so the width is at
        // 16 to 19 and the height at 20 to 23. Looking at the lowest byte is enough for sizes
        // below 256.
        EXPECT_EQ(bytes[19], 20); // IHDR width and height, big-endian
        EXPECT_EQ(bytes[23], 12);
    }
    // A format that stays raw, and a file cut short: refused with the reason.
    auto raw = Cli({"export", file, "--index", "2", "-o", (dir.path() / "2.png").string()});
    EXPECT_EQ(raw.exitCode, 1);
    EXPECT_NE(raw.err.find("entry 2: DDS pixel format ATI2 cannot be decoded"), std::string::npos) << raw.err;
    auto short_ = Cli({"export", file, "--index", "3", "-o", (dir.path() / "3.png").string()});
    EXPECT_EQ(short_.exitCode, 1);
    EXPECT_NE(short_.err.find("DDS image data cut short: 112 of 120 bytes"), std::string::npos) << short_.err;
    // A refused export leaves no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "2.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "3.png"));

    // extract-all: every raw file, and an image of each decoded one.
    const auto out = dir.path() / "all";
    auto all = Cli({"extract-all", file, "-o", out.string(), "--images", "bmp"});
    // The two entries without an image do not make this run fail, unlike an export of the same
    // entries, because their raw files were written.
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("Extracted 4 of 4 entries"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("and 2 images"), std::string::npos) << all.out;
    for (const char* name : {"0_DDS.dds", "1_DDS.dds", "2_DDS.dds", "3_DDS.dds", "0_DDS.bmp", "1_DDS.bmp"})
        EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(out / "2_DDS.bmp"));
    EXPECT_FALSE(std::filesystem::exists(out / "3_DDS.bmp"));
}

// thumbnails: every decodable texture as a PNG that fits the square, named
// as the exports name it; the rest of the archive writes nothing.
TEST_F(CliTest, ThumbnailsWriteEveryTextureReducedToFitTheSquare)
{
    auto entry = [](std::vector<uint8_t> bytes) {
        WriterEntry e;
        e.stored = std::move(bytes);
        return e;
    };
    TextureContainerOptions dxt5;
    // One picture is larger than the square of 32 and one is smaller, to cover both reducing and
    // leaving alone.
    const std::vector<uint8_t> wide = MakeSamplePicture(SamplePicture::Logo, 96, 48);
    const std::vector<uint8_t> small = MakeSamplePicture(SamplePicture::Logo, 20, 12);
    std::vector<uint8_t> cut = EncodeDds(small, 20, 12, DdsFourCc("DXT1"));
    cut.resize(cut.size() - 8);
    const std::vector<WriterEntry> entries = {entry(EncodeTexture(wide, 96, 48, dxt5)),
        entry({';', '*', '*', '*', ' ', 't'}), entry(EncodeDds(small, 20, 12, DdsFourCc("DXT5"))),
        entry(WriteDdsFile(8, 8, DdsFourCc("ATI2"), std::vector<uint8_t>(64))), entry(cut)};
    const std::string file = dir.Write("tex.dat", BuildArchiveBytes(entries, {.sectorSize = 16}));
    const auto out = dir.path() / "thumbs";

    auto r = Cli({"thumbnails", file, "-o", out.string(), "--size", "32"});
    // The status is 1 because of index 4 alone. The ATI2 file at index 3 is counted in the summary
    // as a format not decoded and is no failure.
    EXPECT_EQ(r.exitCode, 1) << r.err; // the DDS file cut short
    EXPECT_NE(r.err.find("entry 4: the texture cannot be decoded"), std::string::npos) << r.err;
    // The four textures are indexes 0, 2, 3 and 4; the text at index 1 is not counted.
    EXPECT_NE(r.out.find("Wrote 2 thumbnails of 4 textures"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 DDS files in a format not decoded"), std::string::npos) << r.out;
    std::set<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(out))
        names.insert(f.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string> {"0_ATEXDXT5.png", "2_DDS.png"}));
    // Reads width and height from the low bytes of the PNG header, which is enough because no side
    // here exceeds 128. A file too short for a header gives 0 x 0 and fails the comparison instead
    // of being read past its end.
    auto size = [&](const char* name) {
        const std::vector<uint8_t> png = ReadFileBytes(out / name);
        return png.size() < 24 ? std::pair(0, 0) : std::pair(int(png[19]), int(png[23]));
    };
    // Both sides shrink by the same factor: 96 to 32 is a third, and so 48 becomes 16.
    EXPECT_EQ(size("0_ATEXDXT5.png"), std::pair(32, 16)); // 96 x 48 into 32 x 32
    EXPECT_EQ(size("2_DDS.png"), std::pair(20, 12));      // fits: not enlarged

    // Taken names are kept unless --force; the default square is 128.
    auto again = Cli({"thumbnails", file, "-o", out.string(), "-q"});
    EXPECT_EQ(again.out, "");
    // This run used the larger default square, so an unchanged 32 x 16 proves that the existing
    // file was kept.
    EXPECT_EQ(size("0_ATEXDXT5.png"), std::pair(32, 16));
    EXPECT_EQ(Cli({"thumbnails", file, "-o", out.string(), "--force", "-q"}).exitCode, 1);
    // Now rewritten: 96 x 48 fits into 128 x 128 and keeps its size. The status stays 1 because
    // the damaged file fails again.
    EXPECT_EQ(size("0_ATEXDXT5.png"), std::pair(96, 48));

    for (const char* bad : {"0", "4097", "x", "-3"})
        EXPECT_EQ(Cli({"thumbnails", file, "-o", out.string(), "--size", bad}).exitCode, 2) << bad;
    EXPECT_EQ(Cli({"thumbnails", file}).exitCode, 2);
}

TEST(CliHelp, EveryCommandHasHelp)
{
    for (const char* command :
        {"info", "list", "scan", "extract", "extract-all", "export", "thumbnails", "dump", "make-sample"}) {
        auto r = Cli({command, "--help"});
        // Help that was asked for is a success and goes to standard output. An unknown command or
        // none at all is a usage error.
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_NE(r.out.find("Usage: vellumark-cli"), std::string::npos) << command;
    }
    EXPECT_EQ(Cli({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(Cli({}).exitCode, 2);
}

TEST(CliSample, SampleArchiveHoldsEveryKindAndExportsItsTextures)
{
    TempDir dir;
    const std::string sample = (dir.path() / "RV.dat").string();
    ASSERT_EQ(Cli({"make-sample", sample}).exitCode, 0);

    auto list = Cli({"list", sample, "--scan"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::map<std::string, int> kinds;
    std::vector<std::string> typeOf;
    for (const auto& line : Lines(list.out)) {
        // The kind is the last column, after the last tab. The header line is stored too, so
        // typeOf[0] is "Type" and typeOf[row] belongs to the row numbered from 1.
        kinds[line.substr(line.rfind('\t') + 1)]++;
        typeOf.push_back(line.substr(line.rfind('\t') + 1));
    }
    // The empty name stands for rows whose type column is blank even after a scan. A kind that
    // does not occur is created by the map with a count of 0 and fails the check.
    for (const char* kind : {"Amp", "ATEXDXT1", "ATEXDXT2", "ATEXDXT3", "ATEXDXT4", "ATEXDXT5", "ATEXDXTN", "ATEXDXTA",
             "ATEXDXTL", "ATTXDXT1", "ATTXDXT3", "ATTXDXT5", "ATTXDXTN", "ATTXDXTA", "ATTXDXTL", "DDS", "FFNA",
             "MFTBase", "", "Sound", "Text", "Unknown"})
        EXPECT_GT(kinds[kind], 0) << "no entry of kind '" << kind << "'";

    // Every decodable texture exports as a PNG of the container's size.
    int exported = 0;
    for (size_t row = 1; row < typeOf.size(); ++row) {
        const std::string& t = typeOf[row];
        // Keeps kinds that begin with "AT" and do not end in 'A'. The order of the two tests
        // matters: a blank kind already fails the first, so back() is never called on an empty
        // string.
        if (t.rfind("AT", 0) != 0 || t.back() == 'A')
            continue;
        std::string name = "t";
        name += std::to_string(row) + ".png";
        const std::string png = (dir.path() / name).string();
        // Rows count from 1 because of the header, --index from 0.
        auto r = Cli({"export", sample, "--index", std::to_string(row - 1), "-o", png});
        ASSERT_EQ(r.exitCode, 0) << t << ": " << r.err;
        auto bytes = ReadFileBytes(png);
        ASSERT_GT(bytes.size(), 24u);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
        ++exported;
    }
    // Guards against a loop that skipped everything, for example after the kinds had been renamed.
    EXPECT_GE(exported, 15);

    // DXTA is refused with the decoder's message; a non-texture is refused too.
    for (size_t row = 1; row < typeOf.size(); ++row) {
        if (typeOf[row] != "ATEXDXTA")
            continue;
        auto r = Cli({"export", sample, "--index", std::to_string(row - 1), "-o", (dir.path() / "a.png").string()});
        EXPECT_EQ(r.exitCode, 1);
        // Named after the entry on standard error.
        EXPECT_NE(r.err.find("entry " + std::to_string(row - 1) + ": Unsupported compression format! (A)"),
            std::string::npos)
            << r.err;
    }
    // The entry at index 0 is no texture, so the PNG fails with 1. With .gif the command line
    // itself is wrong, because the extension chooses the image format, and the status is 2.
    EXPECT_EQ(Cli({"export", sample, "--index", "0", "-o", (dir.path() / "text.png").string()}).exitCode, 1);
    EXPECT_EQ(Cli({"export", sample, "--index", "0", "-o", (dir.path() / "text.gif").string()}).exitCode, 2);
}

TEST_F(CliTest, DumpShowsTheControlsColumnsAndTooltip)
{
    auto r = Cli({"dump", archive, "--index", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = Lines(r.out);
    // All 13 bytes fit into one row of the default width.
    ASSERT_EQ(lines.size(), 1u);
    // 3B is the semicolon and 2A the star of ";***". The row starts with the offset of its first
    // byte in hexadecimal.
    EXPECT_EQ(lines[0].substr(0, 18), " 0000  3B 2A 2A 2A");
    EXPECT_NE(lines[0].find(";*** a script"), std::string::npos);

    // Offset 4 is the blank after ";***": 20 in hexadecimal, 32 in decimal, 40 in octal. It also
    // stands at the end of the Ascii line, so the blanks there are not padding to be trimmed.
    auto inspect = Cli({"dump", archive, "--index", "0", "--inspect", "4"});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
    EXPECT_EQ(inspect.out,
        "Address: 0004 Hex\n------ Data -------\nHex:    20\nDec:    32\nOct:    40\n"
        "Bin:    00100000\nAscii:   \n");
    // A count of 2 takes two bytes from the address on, and the minus sign reverses their order:
    // 3B 2A becomes 2A3B.
    auto custom = Cli({"dump", archive, "--index", "0", "--inspect", "0", "--format", "%2H|%-2H"});
    EXPECT_EQ(custom.out, "3B2A|2A3B\n");
    // Offset 99 is a valid number but outside the 13 bytes, so it gives 1, while an unknown column
    // name gives 2.
    EXPECT_EQ(Cli({"dump", archive, "--index", "0", "--inspect", "99"}).exitCode, 1);
    EXPECT_EQ(Cli({"dump", archive, "--index", "0", "--columns", "hex,foo"}).exitCode, 2);

    auto decimal = Lines(Cli({"dump", archive, "--index", "0", "--columns", "dec", "--per-row", "4"}).out);
    // 13 bytes at 4 in a row make three full rows and one with a single byte.
    ASSERT_EQ(decimal.size(), 4u);
    EXPECT_EQ(decimal[0], "  59  42  42  42 ");
}

TEST(CliPaths, NamesWithBlanksAndOutsideAsciiReachTheFiles)
{
    // On Windows these come through the wide command line, not the ANSI argv.
    TempDir dir;
    // The escapes are UTF-8 sequences of two, three and four bytes. The longest lies outside the
    // range of a single UTF-16 unit, so on Windows it needs a pair of them, which a simple
    // conversion would break.
    const std::string folder = Utf8FromPath(dir.path()) + "/Ordner mit \xC3\x9C \xE2\x9C\x93 \xF0\x9F\x8C\xB2";
    // The text goes through PathFromUtf8 because on Windows a path made from a plain string is
    // read in the system's code page, and the folder would get another name.
    std::filesystem::create_directories(PathFromUtf8(folder));
    // A hexadecimal escape swallows each hex digit that follows it. The letter t is none, so it
    // ends the escape here; a name going on with a to f would have to be split into two strings.
    const std::string sample = folder + "/R\xC3\xA4tsel 1.dat";
    ASSERT_EQ(Cli({"make-sample", sample}).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(PathFromUtf8(sample)));

    auto info = Cli({"info", sample});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The path comes back in the same bytes as it went in, so neither the arguments nor the output
    // changed the encoding.
    EXPECT_NE(info.out.find("Archive:          " + sample + "\n"), std::string::npos) << info.out;

    const std::string single = folder + "/Eintrag \xC3\xA9.bin";
    ASSERT_EQ(Cli({"extract", sample, "--index", "1", "-o", single}).exitCode, 0);
    // The lengths of the file and of standard output are compared, which would differ if either
    // way had added or dropped bytes.
    EXPECT_EQ(ReadFileBytes(PathFromUtf8(single)).size(), Cli({"extract", sample, "--index", "1"}).out.size());

    const std::string all = folder + "/alle \xC3\xBC";
    auto r = Cli({"extract-all", sample, "-o", all});
    // The sample's damaged streams fail; every file is written.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The status of 1 could also come from names that could not be created, so this rules out
    // write errors as its cause.
    EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
    // The semicolon after the folder shows that its name was printed to the end and not cut at a
    // blank or a byte outside ASCII.
    EXPECT_NE(r.out.find(" to " + all + ";"), std::string::npos) << r.out;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(all)))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_GT(files, 100u);
}
