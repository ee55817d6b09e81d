// What vellumark-cli writes, when writing goes wrong: a refused or failed
// image never destroys or truncates a file, links planted in an output
// folder are not followed, special files and links chosen by the user are
// written into, the archive being read is never an output, lost output is a
// failure with the system's reason, and an interrupted extraction leaves no
// temporary file.

#include "tests/support/RunProcess.h"
#include "tests/support/TestFiles.h"
#include "texture/TextureDecoder.h"
#include "writer/ArchiveWriter.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vm;
using namespace vm::test;
namespace fs = std::filesystem;

namespace {

// Runs the command-line program, and the window program where there is one, under conditions that
// make writing fail, and checks what is left on disk. ProcessOptions sets the conditions: a file
// size limit, another standard output, another user or a changed environment. The fixture gives
// each test its own folder and an archive of four entries, which the tests pick by index. Tests
// compare file bytes, exit status and parts of the messages, and look for hidden files left
// behind. Tests that rely on POSIX features are skipped or left out on Windows.
ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& options = {})
{
    return RunProcess(VELLUMARK_CLI, args, options);
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

WriterEntry Stored(std::vector<uint8_t> bytes)
{
    WriterEntry e;
    e.stored = std::move(bytes);
    return e;
}

// Hidden names: what a temporary file would be called.
std::vector<std::string> HiddenNames(const fs::path& folder)
{
    std::vector<std::string> names;
    // The iterator itself leaves out "." and "..", so a leading dot here belongs to a real file or
    // folder. Subfolders are not entered, so a test has to pass the very folder that the program
    // writes into.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            names.push_back(entry.path().filename().string());
    return names;
}

#ifndef _WIN32 // for the POSIX-only tests below
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
#endif

class CliWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextureContainerOptions dxt1;
        dxt1.variant = '1';
        // The order of the push_back calls sets the indexes, and the tests rely on them in
        // --index, in names such as 0_ATEXDXT1.bmp and in the expected number of files. A new
        // entry goes at the end, and the count of 7 in the full-disk test has to follow.
        std::vector<WriterEntry> entries;
        // 0: a small picture.
        entries.push_back(Stored(EncodeTexture(MakeSamplePicture(SamplePicture::Shapes, 64, 64), 64, 64, dxt1)));
        // 1: 65,535 pixels wide, more than the JPEG encoder takes.
        TextureContainerOptions runs = dxt1;
        runs.streamFlags = SolidColorRuns;
        entries.push_back(Stored(WriteTextureContainer(std::vector<uint8_t>(65535 * 16 / 16 * 8), 65535, 16, runs)));
        // 2: 1024 x 1024, 4 MiB as an uncompressed image.
        entries.push_back(
            Stored(EncodeTexture(MakeSamplePicture(SamplePicture::Gradient, 1024, 1024), 1024, 1024, dxt1)));
        // 3: a script.
        entries.push_back(Stored(Bytes(";*** a script\nline two\n")));
        archive = dir.Write("RV.dat", BuildArchiveBytes(entries, {.sectorSize = 16}));
    }

    // Builds the path and nothing more, so it also serves for files that the program has yet to
    // create.
    std::string In(const std::string& name) const { return (dir.path() / name).string(); }

    TempDir dir;
    std::string archive;
};

} // namespace

TEST_F(CliWriteTest, AnImageTheEncoderRefusesLeavesTheExistingFileAlone)
{
    // The old content is deliberately no image. If the program opened the file for writing before
    // encoding, the refusal would come too late and these eight bytes would be gone.
    const std::string keep = dir.Write("keep.jpg", Bytes("my photo"));
    auto r = Cli({"export", archive, "--index", "1", "-o", keep});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("entry 1: the JPG encoder refused the image"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(keep), Bytes("my photo"));
    EXPECT_TRUE(HiddenNames(dir.path()).empty());
    // The same picture as PNG is fine.
    EXPECT_EQ(Cli({"export", archive, "--index", "1", "-o", In("wide.png")}).exitCode, 0);
}

TEST_F(CliWriteTest, AFullDiskLeavesNoPartialImageAndIsAFailure)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: a file size limit needs POSIX resource limits";
#else
    ProcessOptions oneMiB;
    // 1 MiB is too little for entry 2 as an uncompressed image but enough for its compressed
    // texture data, so in extract-all some files succeed while images fail. The expected "File too
    // large" is the system's text for a write past this limit.
    oneMiB.fileSizeLimit = 1 << 20;
    for (const char* name : {"big.bmp", "big.tiff"}) {
        auto r = Cli({"export", archive, "--index", "2", "-o", In(name)}, oneMiB);
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_NE(r.err.find(std::string("cannot write \"") + In(name) + "\": File too large"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(In(name))) << name;
    }

    // A run that hits the limit writes whole files or none: a second run
    // that keeps what is there ends with the same files as a run with room.
    auto cut = Cli({"extract-all", archive, "-o", In("out"), "--images", "tiff"}, oneMiB);
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("File too large"), std::string::npos) << cut.err;
    auto again = Cli({"extract-all", archive, "-o", In("out"), "--images", "tiff"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    ASSERT_EQ(Cli({"extract-all", archive, "-o", In("reference"), "--images", "tiff"}).exitCode, 0);
    int compared = 0;
    for (const auto& file : fs::directory_iterator(In("reference"))) {
        EXPECT_EQ(ReadFileBytes(In("out") / file.path().filename()), ReadFileBytes(file.path()))
            << file.path().filename();
        // Counting makes sure that the comparison took place: an empty reference folder would
        // otherwise pass without a single check.
        ++compared;
    }
    EXPECT_EQ(compared, 7); // four contents and three images
    EXPECT_TRUE(HiddenNames(In("out")).empty());
#endif
}

TEST_F(CliWriteTest, ExtractAllNeverWritesThroughAPlantedLink)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: symbolic links need rights that a Windows user rarely has";
#else
    // A second temporary folder puts the link's target outside the output folder.
    TempDir outside;
    const std::string victim = outside.Write("victim", Bytes("precious"));
    fs::create_directory(In("out"));
    // The link names must be exactly those that extract-all gives to entries 0 and 3, made of
    // index, kind and extension. With other names the program would never meet the links and the
    // test would prove nothing.
    fs::create_symlink(victim, In("out/0_ATEXDXT1.bmp"));
    fs::create_symlink(victim, In("out/3_Text.txt"));

    auto kept = Cli({"extract-all", archive, "-o", In("out"), "--images", "bmp"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    // Both links count as files already there, so without --force they are neither followed nor
    // replaced.
    EXPECT_NE(kept.out.find("2 already there"), std::string::npos) << kept.out;
    EXPECT_EQ(ReadFileBytes(victim), Bytes("precious"));

    auto forced = Cli({"extract-all", archive, "-o", In("out"), "--images", "bmp", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(ReadFileBytes(victim), Bytes("precious"));
    // With --force the link itself gives way to a regular file. The 'B' is the first byte of a BMP
    // file, which shows that the picture was written in the link's place.
    EXPECT_FALSE(fs::is_symlink(In("out/0_ATEXDXT1.bmp")));
    EXPECT_EQ(ReadFileBytes(In("out/0_ATEXDXT1.bmp"))[0], 'B');
    EXPECT_EQ(ReadFileBytes(In("out/3_Text.txt")), Bytes(";*** a script\nline two\n"));
#endif
}

TEST_F(CliWriteTest, AFileChosenByTheUserIsSavedOverAsAnEditorWould)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: POSIX permission bits, symbolic links and /dev/null";
#else
    const std::vector<uint8_t> script = Bytes(";*** a script\nline two\n");
    // Its mode is kept.
    const std::string privateFile = dir.Write("private.txt", Bytes("old"));
    ::chmod(privateFile.c_str(), 0600);
    // The path given with -o is the user's own choice, so it is treated differently from the names
    // that extract-all makes up: an existing file keeps its mode and a link is followed.
    ASSERT_EQ(Cli({"extract", archive, "--index", "3", "-o", privateFile}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(privateFile), script);
    struct stat st {};
    ::stat(privateFile.c_str(), &st);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link's target is written; a link to a device leaves the device.
    fs::create_symlink(privateFile, In("link.txt"));
    fs::create_symlink("/dev/null", In("null"));
    EXPECT_EQ(Cli({"extract", archive, "--index", "3", "-o", In("link.txt")}).exitCode, 0);
    EXPECT_EQ(Cli({"extract", archive, "--index", "3", "-o", In("null")}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(In("link.txt")));
    EXPECT_TRUE(fs::is_symlink(In("null")));
    // If the program replaced the link's target with a new file instead of writing into it, a run
    // as root would turn the system's null device into a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A long name, and "-" for standard output.
    const std::string longName = In(std::string(249, 'n') + ".png");
    EXPECT_EQ(Cli({"export", archive, "--index", "0", "-o", longName}).exitCode, 0);
    // A PNG starts with a byte that is no letter, followed by "PNG", so the letters are looked for
    // from position 1.
    EXPECT_EQ(ReadFileBytes(longName).at(1), 'P');
    auto toStdout = Cli({"extract", archive, "--index", "3", "-o", "-"});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, ";*** a script\nline two\n");
    // The path is relative, so this looks in the working folder of the test itself.
    EXPECT_FALSE(fs::exists("-"));
    auto pngToStdout = Cli({"export", archive, "--index", "0", "-o", "-"});
    EXPECT_EQ(pngToStdout.exitCode, 0);
    EXPECT_EQ(pngToStdout.out.substr(1, 3), "PNG");
#endif
}

TEST_F(CliWriteTest, LostOutputIsAFailureWithTheSystemsReason)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: /dev/full and file size limits are POSIX";
#else
    ProcessOptions full;
    full.stdoutPath = "/dev/full";
    // The first list spells out its type because the compiler cannot deduce an element type from
    // braces alone. These commands report lost output with 1, while diff uses 2, since 1 already
    // means "different" there.
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {"list", archive}, {"extract", archive, "--index", "3"},
            {"dump", archive, "--index", "2"}, {"info", archive}, {"scan", archive}}) {
        auto r = Cli(args, full);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_NE(r.err.find("cannot write to standard output: No space left on device"), std::string::npos)
            << args[0] << ": " << r.err;
    }

    ProcessOptions small;
    small.stdoutPath = In("dump.txt");
    // Unlike /dev/full, a regular file takes the first 4096 bytes and fails after that, so this
    // covers output that is lost partway through.
    small.fileSizeLimit = 4096;
    auto dump = Cli({"dump", archive, "--index", "2"}, small);
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_NE(dump.err.find("File too large"), std::string::npos) << dump.err;
#endif
}

TEST_F(CliWriteTest, WriteErrorsGiveTheSystemsReasonAndStopAtTheFirstThatEveryFileWouldMeet)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: POSIX permission bits, user ids and error texts";
#else
    // export does not create the missing folder of its output path; the system's reason for the
    // failed open is passed on.
    auto r = Cli({"export", archive, "--index", "0", "-o", In("nodir/x.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\": No such file or directory"), std::string::npos) << r.err;

    // A read-only output folder (an ordinary user's; the tests may run as root).
    const int user = ::geteuid() == 0 ? 65534 : int(::geteuid());
    // The order counts: the folder is created first and then closed with mode 0555. The parent
    // folder and the archive are opened to others, because the other user must still reach and
    // read the archive for the refusal to come from the output folder.
    fs::create_directory(In("locked"));
    (void)!::chown(dir.path().c_str(), uid_t(user), gid_t(user));
    (void)!::chown(In("locked").c_str(), uid_t(user), gid_t(user));
    ::chmod(In("locked").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(archive.c_str(), 0644);
    ProcessOptions asUser;
    asUser.unprivilegedUser = user;
    auto locked = Cli({"extract-all", archive, "-o", In("locked"), "--images", "png"}, asUser);
    ::chmod(In("locked").c_str(), 0755);
    // 127 is the status by which shells report a command that could not be started. It says
    // something about the machine's folders and nothing about the program, so the test is skipped
    // and does not fail.
    if (locked.exitCode == 127)
        GTEST_SKIP() << "the unprivileged user cannot start " << VELLUMARK_CLI
                     << " (a folder on its path is closed to other users): " << locked.err;
    EXPECT_EQ(locked.exitCode, 1);
    // The archive would give four contents and three images. Exactly one message shows that the
    // run stopped at the first refusal and did not repeat it for each file.
    EXPECT_EQ(CountOf(locked.err, "cannot write"), 1) << locked.err;
    EXPECT_NE(locked.err.find("Permission denied"), std::string::npos) << locked.err;
    EXPECT_NE(locked.err.find("stopping"), std::string::npos) << locked.err;
#endif
}

// Regression: extract -o onto the archive being read replaced it. Every
// name that reaches the archive is refused, and it stays as it was.
TEST_F(CliWriteTest, TheArchiveBeingReadIsNeverTheOutput)
{
    const std::vector<uint8_t> before = ReadFileBytes(archive);
    fs::create_directory(In("out"));
    // A hard link is a second name of the same file, and no comparison of path texts can tell that
    // it is the archive. One link is named .png so that export accepts it, the other has the name
    // that extract-all gives to entry 3.
    fs::create_hard_link(archive, In("second-name.png"));
    fs::create_hard_link(archive, In("out/3_Text.txt"));
    std::vector<std::vector<std::string>> commands = {
        {"extract", archive, "--index", "3", "-o", archive},
        {"extract", archive, "--index", "3", "-o", In("second-name.png")},
        {"export", archive, "--index", "0", "-o", In("second-name.png")},
        {"extract", archive, "--index", "3", "-o", (dir.path() / "." / "RV.dat").string()},
    };
#ifndef _WIN32
    // A relative link target is resolved from the folder of the link, so this points at the
    // archive next to it.
    fs::create_symlink("RV.dat", In("link.dat"));
    commands.push_back({"extract", archive, "--index", "3", "-o", In("link.dat")});
#endif
    for (const auto& command : commands) {
        SCOPED_TRACE(command.back());
        auto r = Cli(command);
        EXPECT_EQ(r.exitCode, 1);
        // The message quotes the path as the user typed it, not the archive's main name. The last
        // argument of each command is its output, which is why back() serves here.
        EXPECT_NE(r.err.find("cannot write \"" + command.back() + "\": it is the archive being read"),
            std::string::npos)
            << r.err;
        // Checked after each command, so that damage is reported under the command that caused it.
        EXPECT_EQ(ReadFileBytes(archive), before);
    }

    // Into a folder where one name is the archive: that entry fails, the rest
    // are written.
    auto all = Cli({"extract-all", archive, "-o", In("out"), "--force"});
    // --force is needed to get this far: without it the existing name would simply be kept and
    // counted as already there.
    EXPECT_EQ(all.exitCode, 1);
    // Joined piece by piece to get the platform's separators; "out/3_Text.txt" in one string would
    // keep its slash on Windows, and the text would not match the message.
    const std::string taken = (dir.path() / "out" / "3_Text.txt").string();
    EXPECT_NE(all.err.find("cannot write \"" + taken + "\": it is the archive being read"), std::string::npos)
        << all.err;
    EXPECT_NE(all.out.find("1 failed"), std::string::npos) << all.out;
    EXPECT_TRUE(fs::exists(In("out/0_ATEXDXT1.raw")));
    EXPECT_EQ(ReadFileBytes(archive), before);

#ifndef _WIN32
    // Standard output sent to the archive (appending, as ">>" does).
    auto appended
        = RunProcess("/bin/sh", {"-c", "exec \"$0\" extract \"$1\" --index 3 -o - >>\"$1\"", VELLUMARK_CLI, archive});
    // With sh -c the first argument after the script is $0 and the next $1, so the paths need no
    // quoting of their own. exec puts the program in the shell's place, which makes this status
    // its own. Appending matters: with a single ">" the shell would empty the archive before the
    // program could refuse.
    EXPECT_EQ(appended.exitCode, 1);
    EXPECT_NE(appended.err.find("cannot write to standard output: it is the archive being read"), std::string::npos)
        << appended.err;
    EXPECT_EQ(ReadFileBytes(archive), before);
#endif
}

// Regression: make-sample wrote through a truncating stream: a full disk
// left a cut-short archive, a FIFO blocked it, and "-" made a file named "-".
TEST(CliSample, TheSampleIsWrittenWholeOrNotAtAllAndDashIsStandardOutput)
{
    TempDir dir;
    const std::string path = (dir.path() / "RV.dat").string();
    ASSERT_EQ(Cli({"make-sample", path}).exitCode, 0);
    // These bytes are the reference for the runs to standard output, so the sample must come out
    // the same on each run.
    const std::vector<uint8_t> sample = ReadFileBytes(path);
#ifdef _WIN32
    auto toStdout = Cli({"make-sample", "-"});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_TRUE(toStdout.out == std::string(sample.begin(), sample.end()));
    EXPECT_FALSE(fs::exists("-"));
#else
    // The program starts in an empty folder of its own, where a file named "-" would be noticed at
    // once. The script changes folder before it starts the program, so VELLUMARK_CLI must not be a
    // relative path.
    fs::create_directory(dir.path() / "cwd");
    auto toStdout = RunProcess("/bin/sh",
        {"-c", "cd \"$1\" && exec \"$0\" make-sample -", VELLUMARK_CLI, (dir.path() / "cwd").string()});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    // The comparison is made inside EXPECT_TRUE so that a difference does not print two whole
    // archives.
    EXPECT_TRUE(toStdout.out == std::string(sample.begin(), sample.end()));
    EXPECT_TRUE(fs::is_empty(dir.path() / "cwd"));

    // No room: an archive already there stays whole, and nothing is left.
    const std::string old = dir.Write("old.dat", Bytes("my archive"));
    ProcessOptions small;
    small.fileSizeLimit = 65536;
    auto full = Cli({"make-sample", old}, small);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write \"" + old + "\": File too large"), std::string::npos) << full.err;
    EXPECT_EQ(ReadFileBytes(old), Bytes("my archive"));
    EXPECT_TRUE(HiddenNames(dir.path()).empty());

    // A FIFO that nobody reads: an error at once (the time limit only ends a
    // program that would hang).
    const std::string fifo = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing normally waits for a reader. timeout ends with 124 when its time
    // is up, so a hanging program cannot be mistaken for the expected status of 1.
    auto blocked = RunProcess("/usr/bin/timeout", {"60", VELLUMARK_CLI, "make-sample", fifo});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("no program is reading from the FIFO"), std::string::npos) << blocked.err;
#endif
}

TEST(CliInterrupt, AnInterruptedExtractionLeavesNoTemporaryFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: POSIX signals";
#else
    TempDir dir;
    // Six entries of 32 MiB make 192 MiB, enough to keep the extraction busy while the test
    // notices the first file and sends its signal.
    constexpr size_t kEntryBytes = size_t(32) << 20;
    constexpr int kEntries = 6;
    const std::string archive = (dir.path() / "RV.dat").string();
    {
        // The writer lives in a block of its own, so it is finished and destroyed before the
        // program opens the archive.
        ArchiveWriter writer({.sectorSize = 16});
        std::string error;
        ASSERT_TRUE(writer.Create(archive, error)) << error;
        for (int i = 0; i < kEntries; ++i)
            ASSERT_TRUE(writer.Add(Stored(std::vector<uint8_t>(kEntryBytes, uint8_t('a' + i))), error)) << error;
        ASSERT_TRUE(writer.Finish(error)) << error;
    }
    const fs::path out = dir.path() / "out";
    // Created beforehand because the waiting loop asks whether the folder is empty, which throws
    // for a folder that does not exist.
    fs::create_directory(out);
    const int pid = StartProcess(VELLUMARK_CLI, {"extract-all", archive, "-o", out.string()});
    // This has to end the test: kill with 0 would signal the test's own process group, and with -1
    // each process it may signal. The wait below is bounded by 4000 rounds, after which the signal
    // is sent in any case.
    ASSERT_GT(pid, 0);
    // Interrupted as soon as the first file is there, while the next is written.
    for (int wait = 0; wait < 4000 && fs::is_empty(out); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGTERM);
    // 128 plus the signal number is how shells report a program ended by a signal; SIGTERM is 15,
    // so 143 is expected.
    EXPECT_EQ(WaitProcess(pid), 128 + SIGTERM);
    EXPECT_TRUE(HiddenNames(out).empty());
    int files = 0;
    for (const auto& file : fs::directory_iterator(out)) {
        // A file under its final name must be complete. One that is shorter would have been
        // written in place and cut off by the signal.
        EXPECT_EQ(fs::file_size(file.path()), kEntryBytes) << file.path();
        ++files;
    }
    // Six files would mean that the signal came after the last write, and the checks above would
    // say nothing about an unfinished one.
    EXPECT_LT(files, kEntries) << "the extraction ended before it could be interrupted";
#endif
}

TEST(CliVersion, BothProgramsTellTheirVersionWithoutADisplay)
{
    auto cli = RunProcess(VELLUMARK_CLI, {"--version"});
    EXPECT_EQ(cli.exitCode, 0);
    // rfind with position 0 tests just the beginning of the text. The blank after each name keeps
    // "vellumark-cli" from passing as "vellumark" in the check of the window program.
    EXPECT_EQ(cli.out.rfind("vellumark-cli ", 0), 0u) << cli.out;
#ifdef VELLUMARK_GUI_PROGRAM
    auto gui = RunProcess(VELLUMARK_GUI_PROGRAM, {"--version"});
    EXPECT_EQ(gui.exitCode, 0) << gui.err;
    EXPECT_EQ(gui.out.rfind("vellumark ", 0), 0u) << gui.out;
#endif
}

#if defined(VELLUMARK_GUI_PROGRAM) && !defined(_WIN32)
// Without a display, and without a platform chosen for Qt, the window system
// cannot start: what needs no window is answered before it would.
TEST(WindowProgramCommandLine, HelpAndUsageErrorsAreAnsweredWithoutADisplay)
{
    ProcessOptions noDisplay;
    // The platform variable is removed too, since a test environment may use it to let Qt start
    // without a display.
    noDisplay.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const std::string usage = std::string("Usage: ") + VELLUMARK_GUI_PROGRAM + " [options] [ARCHIVE]\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool helpOnStdout;
        bool helpOnStderr;
    };
    // Help is given even when an archive is named as well. After "--" the word "--help" is a file
    // name, so the fourth case has two archives and is a usage error, like the third.
    const Case cases[] = {
        {{"--help"}, 0, true, false},
        {{"-h", "RV.dat"}, 0, true, false},
        {{"one.dat", "two.dat"}, 2, false, true},
        {{"--", "-one.dat", "--help"}, 2, false, true},
        {{"--version"}, 0, false, false},
    };
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.args);
        auto r = RunProcess(VELLUMARK_GUI_PROGRAM, c.args, noDisplay);
        EXPECT_EQ(r.exitCode, c.exitCode) << label << "\n" << r.err;
        // Each check compares two truth values, so it also fails when the usage text turns up on a
        // stream where it is not expected.
        EXPECT_EQ(r.out.rfind(usage, 0) == 0, c.helpOnStdout) << label << "\n" << r.out;
        EXPECT_EQ(r.err.rfind(usage, 0) == 0, c.helpOnStderr) << label << "\n" << r.err;
        if (c.helpOnStdout || c.helpOnStderr) {
            EXPECT_NE((r.out + r.err).find("--quit-after-scan"), std::string::npos) << label;
        }
    }
}
#endif
