// Writing a whole file as a careful save does: never a partial file, and an
// existing file saved over keeps what it is (its mode, its hard links, the
// link that names it, the device or FIFO it is).

#include "common/SafeFileWriter.h"
#include "common/Utf8Path.h"
#ifdef _WIN32
#include "common/Win32Text.h"
#endif
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vm;
using namespace vm::test;
namespace fs = std::filesystem;

namespace {

// Holds exactly the characters of the text, with no terminating zero, so Bytes("short") is 5 bytes
// and can be compared directly with what ReadFileBytes returns.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Lists the direct children of the folder, subfolders included, without descending into them.
// Tests compare the whole list, so a temporary file left behind shows up as an extra name.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(Utf8FromPath(entry.path().filename()));
    // directory_iterator promises no order, so the names are sorted to make the comparison
    // repeatable. Expected lists must be in the same byte order.
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
// Uses lstat, so a symbolic link is reported as a link and not as what it points to. If the call
// fails, the test records a failure and the zeroed structure gives mode 0.
mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode;
}

// Files may grow to `bytes` while alive; writing past it fails (EFBIG)
// instead of killing the process.
class FileSizeLimit {
public:
    // Both the limit and the signal handling belong to the whole process, so while this object
    // lives they also affect other threads and any other file being written. Keep its scope down
    // to the single write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit is lowered, because the default action of SIGXFSZ
        // ends the process. Once it is ignored, the write that crosses the limit returns EFBIG
        // instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit changes. The hard limit stays as it was, which lets the destructor
        // raise the soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse: the old limit returns first, so at no moment is the low limit active
        // together with the default signal action.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_ {};
    void (*previousHandler_)(int) = nullptr;
};
#endif

} // namespace

TEST(SafeFileWriter, NewAndReplacedFilesHoldExactlyTheBytesAndNothingElseIsLeft)
{
    TempDir dir;
    const fs::path target = dir.path() / "out.bin";
    std::vector<uint8_t> big(3 << 20);
    // The i * 31 part alone repeats every 256 bytes, which would hide swapped or repeated blocks.
    // Adding i / 4099 shifts the pattern at a distance that matches no power-of-two block: the
    // bytes at 0 and 4096 are both 0, but the one at 8192 is 1.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 + i / 4099);
    ASSERT_TRUE(WriteFileSafely(target.string(), big).ok());
    EXPECT_EQ(ReadFileBytes(target), big);
#ifdef _WIN32
    // Not hidden or temporary like the file it was written as.
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY), 0u);
#else
    // umask can only be read by setting it, so a throwaway value goes in and the next call puts
    // the real one back. With a mask of 022 the new file must have mode 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(ModeOf(target) & 0777, 0666u & ~mask);
#endif

    // Going from 3 MiB to 5 bytes and then to none shows that no tail of the longer content
    // survives, and that empty input gives an empty file instead of an error.
    ASSERT_TRUE(WriteFileSafely(target.string(), Bytes("short")).ok());
    EXPECT_EQ(ReadFileBytes(target), Bytes("short"));
    ASSERT_TRUE(WriteFileSafely(target.string(), {}).ok());
    EXPECT_TRUE(ReadFileBytes(target).empty());
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"out.bin"});
}

TEST(SafeFileWriter, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    TempDir dir;
    const std::string target = dir.Write("keep.bin", Bytes("old contents"));
#ifdef _WIN32
    // Windows has no file size limit of its own: the Windows test stage runs
    // this test again under the limit of the Wine process that hosts it.
    const char* limitText = std::getenv("VELLUMARK_TEST_FILE_SIZE_LIMIT");
    if (limitText == nullptr)
        GTEST_SKIP() << "on Windows this runs only under a file size limit (VELLUMARK_TEST_FILE_SIZE_LIMIT)";
    // One byte more than the limit is enough to make the write fail.
    const WriteOutcome outcome = WriteFileSafely(target, std::vector<uint8_t>(size_t(std::atoll(limitText)) + 1, 7));
    EXPECT_EQ(outcome.status, WriteStatus::Failed);
    EXPECT_FALSE(outcome.message.empty());
#else
    WriteOutcome outcome;
    {
        // The 100000 bytes cross the 4096 byte limit partway, so the failure comes after some data
        // has been accepted. The inner block ends the limit before the checks below run.
        FileSizeLimit limit(4096);
        outcome = WriteFileSafely(target, std::vector<uint8_t>(100000, 7));
    }
    EXPECT_EQ(outcome.status, WriteStatus::Failed);
    EXPECT_EQ(outcome.systemError, EFBIG);
    EXPECT_FALSE(outcome.message.empty());
#endif
    // The old bytes can only survive if the target is left untouched until the new content has
    // been written in full.
    EXPECT_EQ(ReadFileBytes(target), Bytes("old contents"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"keep.bin"});

    const WriteOutcome missing = WriteFileSafely((dir.path() / "nodir" / "x.bin").string(), Bytes("x"));
    EXPECT_EQ(missing.systemError, ENOENT);
#ifdef _WIN32
    // systemError holds an errno value on both platforms, while the message on Windows is the
    // system's text for its own error code. The two have to be checked separately.
    EXPECT_EQ(missing.message, win32::ErrorText(ERROR_PATH_NOT_FOUND));
#else
    EXPECT_EQ(missing.message, std::strerror(ENOENT));
#endif
    EXPECT_TRUE(IsFolderWideWriteError(missing.systemError));
}

TEST(SafeFileWriter, ANameNearTheSystemLimitCanBeWritten)
{
    TempDir dir;
    // The name is 249 + 4 = 253 bytes, close to the 255 that common file systems allow. A
    // temporary name made by adding more than two characters to the target's name would be
    // refused.
    const fs::path target = dir.path() / (std::string(249, 'n') + ".raw");
    // The second write runs only if the assertion fails, to obtain a message for the output.
    ASSERT_TRUE(WriteFileSafely(target.string(), Bytes("long")).ok())
        << WriteFileSafely(target.string(), Bytes("x")).message;
    EXPECT_EQ(ReadFileBytes(target), Bytes("long"));
    ASSERT_TRUE(WriteFileSafely(target.string(), Bytes("again")).ok());
    EXPECT_EQ(ReadFileBytes(target), Bytes("again"));
}

TEST(SafeFileWriter, SavingOverAFileKeepsItsModeAndItsHardLinks)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: POSIX permission bits and hard links";
#else
    TempDir dir;
    const fs::path target = dir.path() / "private.txt";
    dir.Write("private.txt", Bytes("secret"));
    // 0600 differs from what a usual umask gives a new file, so a replacement that did not copy
    // the mode would be noticed. The check with 07777 also covers the set-id and sticky bits.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(WriteFileSafely(target.string(), Bytes("new secret")).ok());
    EXPECT_EQ(ModeOf(target) & 07777, 0600u);

    const fs::path other = dir.path() / "other-name.txt";
    // From here the file has two names. Renaming a new file over one of them would leave the other
    // with the old bytes and drop the link count to 1, so the save has to write into the existing
    // file.
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    ASSERT_TRUE(WriteFileSafely(target.string(), Bytes("shared")).ok());
    EXPECT_EQ(ReadFileBytes(other), Bytes("shared"));
    EXPECT_EQ(fs::hard_link_count(target), 2u);
#endif
}

TEST(SafeFileWriter, ALinkChosenByTheUserHasItsTargetWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: symbolic links need rights that a Windows user rarely has";
#else
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    const fs::path file = dir.path() / "real" / "picture.png";
    dir.Write("real/picture.png", Bytes("old"));
    const fs::path link = dir.path() / "link.png";
    fs::create_symlink("real/picture.png", link);
    // With the default options the link is followed: the link itself must remain and the file in
    // "real" must change, with no temporary file left beside it.
    ASSERT_TRUE(WriteFileSafely(link.string(), Bytes("new")).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(file), Bytes("new"));
    EXPECT_EQ(Names(dir.path() / "real"), std::vector<std::string> {"picture.png"});

    // A link that points nowhere yet creates the file it names.
    const fs::path dangling = dir.path() / "dangling.png";
    // The link's relative text counts from the folder that holds the link, not from the current
    // folder, so the new file must appear in "real".
    fs::create_symlink("real/fresh.png", dangling);
    ASSERT_TRUE(WriteFileSafely(dangling.string(), Bytes("fresh")).ok());
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadFileBytes(dir.path() / "real" / "fresh.png"), Bytes("fresh"));
#endif
}

TEST(SafeFileWriter, APlantedLinkIsNeverFollowed)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: symbolic links need rights that a Windows user rarely has";
#else
    TempDir outside;
    const std::string victim = outside.Write("victim.txt", Bytes("precious"));
    TempDir dir;
    const fs::path planted = dir.path() / "2_ATEXDXT1.bmp";
    fs::create_symlink(victim, planted);

    // Under Keep the link itself counts as the name being taken, whatever it points to, so nothing
    // is written on either side of it.
    const WriteOutcome kept
        = WriteFileSafely(planted.string(), Bytes("image"), {ExistingFile::Keep, LinkPolicy::DoNotFollow});
    EXPECT_EQ(kept.status, WriteStatus::AlreadyExists);
    EXPECT_EQ(ReadFileBytes(victim), Bytes("precious"));

    ASSERT_TRUE(
        WriteFileSafely(planted.string(), Bytes("image"), {ExistingFile::Replace, LinkPolicy::DoNotFollow}).ok());
    // Replace with DoNotFollow swaps the link for a regular file. The victim, which lives in
    // another folder, must keep its bytes.
    EXPECT_FALSE(fs::is_symlink(planted));
    EXPECT_EQ(ReadFileBytes(planted), Bytes("image"));
    EXPECT_EQ(ReadFileBytes(victim), Bytes("precious"));
#endif
}

TEST(SafeFileWriter, KeepNeverReplacesAnExistingName)
{
    TempDir dir;
    const std::string existing = dir.Write("a.raw", Bytes("first"));
    const WriteOutcome outcome
        = WriteFileSafely(existing, Bytes("second"), {ExistingFile::Keep, LinkPolicy::DoNotFollow});
    EXPECT_EQ(outcome.status, WriteStatus::AlreadyExists);
    EXPECT_EQ(ReadFileBytes(existing), Bytes("first"));
    fs::create_directory(dir.path() / "folder.raw");
    // A folder occupies the name just as a file does, so Keep gives the same answer. The default
    // options on the next check fail with EISDIR instead, since a folder cannot be replaced by a
    // file.
    EXPECT_EQ(WriteFileSafely((dir.path() / "folder.raw").string(), Bytes("x"), {ExistingFile::Keep}).status,
        WriteStatus::AlreadyExists);
    EXPECT_EQ(WriteFileSafely((dir.path() / "folder.raw").string(), Bytes("x")).systemError, EISDIR);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> {"a.raw", "folder.raw"}));
}

TEST(SafeFileWriter, SpecialFilesAreWrittenIntoNotReplaced)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: FIFOs and /dev are POSIX (NUL is tested below)";
#else
    TempDir dir;
    // A FIFO that nobody reads: an error at once, not a hang.
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // ENXIO is what POSIX gives for a non-blocking, write-only open of a FIFO without a reader. A
    // blocking open would wait here forever.
    const WriteOutcome noReader = WriteFileSafely(fifo.string(), Bytes("data"));
    EXPECT_EQ(noReader.status, WriteStatus::Failed);
    EXPECT_EQ(noReader.systemError, ENXIO);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

    // With a reader the bytes go through the FIFO.
    std::string received;
    // The open blocks until a writer arrives, and the loop ends when read returns 0 after the
    // writer has closed its end. "received" is looked at only after join, so it needs no lock.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[64];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, size_t(n));
        ::close(fd);
    });
    WriteOutcome withReader;
    // Until the thread has the FIFO open, each attempt fails with ENXIO and is repeated after 2
    // ms. Success or any other error ends the loop.
    for (int attempt = 0; attempt < 500; ++attempt) {
        withReader = WriteFileSafely(fifo.string(), Bytes("through the pipe"));
        if (withReader.systemError != ENXIO)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the reader is not there yet
    }
    reader.join();
    EXPECT_TRUE(withReader.ok()) << withReader.message;
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

    // A device stays a device, also behind a link.
    const fs::path nullLink = dir.path() / "null-link";
    fs::create_symlink("/dev/null", nullLink);
    // When the tests run as root, a save that renamed a new file over this name would turn the
    // system's null device into a plain file. The mode check below would show that.
    EXPECT_TRUE(WriteFileSafely("/dev/null", Bytes("gone")).ok());
    EXPECT_TRUE(WriteFileSafely(nullLink.string(), Bytes("gone")).ok());
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    EXPECT_TRUE(fs::is_symlink(nullLink));
#endif
}

#ifndef _WIN32
// Runs `check` as an ordinary user: in a child process that drops root's
// rights when the tests run as root (root writes into read-only folders).
bool RunsUnprivileged(const std::function<bool()>& check, uid_t owner)
{
    if (::geteuid() != 0)
        return check();
    // The child works on a copy of the memory, so variables it sets and test failures it records
    // never reach the parent. Only the exit code does: 0 for true, 1 for false, 2 if the rights
    // could not be dropped.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        if (::setgid(owner) != 0 || ::setuid(owner) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and counts as false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST(SafeFileWriter, AWritableFileInAReadOnlyFolderIsSavedInPlace)
{
#ifdef _WIN32
    // The Windows test stage runs this again with a folder that takes no new
    // files (made so on the host), holding notes.txt with "before" in it.
    const char* lockedText = std::getenv("VELLUMARK_TEST_LOCKED_FOLDER");
    if (lockedText == nullptr)
        GTEST_SKIP() << "on Windows this runs only in a folder that takes no new files (VELLUMARK_TEST_LOCKED_FOLDER)";
    const fs::path folder = PathFromUtf8(lockedText);
    const std::string file = (folder / "notes.txt").string();
    ASSERT_EQ(ReadFileBytes(file), Bytes("before"));
    const WriteOutcome saved = WriteFileSafely(file, Bytes("after"));
    EXPECT_TRUE(saved.ok()) << saved.message;
    const WriteOutcome created = WriteFileSafely((folder / "new.txt").string(), Bytes("x"));
    EXPECT_EQ(created.status, WriteStatus::Failed);
    EXPECT_EQ(created.systemError, EACCES);
    EXPECT_EQ(created.message, win32::ErrorText(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsFolderWideWriteError(created.systemError));
    EXPECT_EQ(ReadFileBytes(file), Bytes("after"));
    EXPECT_EQ(Names(folder), std::vector<std::string> {"notes.txt"});
#else
    TempDir dir;
    const fs::path folder = dir.path() / "locked";
    fs::create_directory(folder);
    const std::string file = dir.Write("locked/notes.txt", Bytes("before"));
    // An ordinary user's folder and file (nobody's, when running as root).
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    // The parent folder changes owner as well, because the child must pass through it to reach
    // "locked".
    ASSERT_EQ(::chown(dir.path().c_str(), user, user), 0);
    ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    ASSERT_EQ(::chown(file.c_str(), user, user), 0);
    // Without write permission on the folder no name can be added, removed or renamed in it, yet
    // the file's own permission still allows writing its content. Saving therefore has to work
    // without a temporary file beside the target.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const bool behaved = RunsUnprivileged(
        [&] {
            const WriteOutcome saved = WriteFileSafely(file, Bytes("after"));
            const WriteOutcome created = WriteFileSafely((folder / "new.txt").string(), Bytes("x"));
            // All conditions are folded into one bool because that is all that comes back from the
            // child process.
            return saved.ok() && created.systemError == EACCES && IsFolderWideWriteError(created.systemError);
        },
        user);
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(behaved);
    EXPECT_EQ(ReadFileBytes(file), Bytes("after"));
    EXPECT_EQ(Names(folder), std::vector<std::string> {"notes.txt"});
#endif
}

TEST(SafeFileWriter, NamesOutsideAsciiAreWrittenAsGiven)
{
    TempDir dir;
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the "b" would be read as part of \x9C.
    const std::string name = "\xC3\x9C"
                             "bersicht \xE2\x9C\x93 \xF0\x9F\x8C\xB2.txt"; // "Übersicht ✓ 🌲.txt"
    // Built as UTF-8 text and not with path::string(), which on Windows converts to the active
    // code page and could lose these characters.
    const std::string target = Utf8FromPath(dir.path()) + "/" + name;
    ASSERT_TRUE(WriteFileSafely(target, Bytes("tree")).ok());
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {name});
    EXPECT_EQ(ReadFileBytes(PathFromUtf8(target)), Bytes("tree"));
    EXPECT_EQ(WriteFileSafely(target, Bytes("x"), {ExistingFile::Keep}).status, WriteStatus::AlreadyExists);
}

// Exclusive creation, as another program that takes the name would do it.
bool CreateExclusively(const fs::path& path, const std::string& text)
{
#ifdef _WIN32
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
#else
    // O_EXCL makes the check for the name and its creation one step, so of several programs trying
    // at once only one can succeed. CREATE_NEW does the same on Windows.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
#endif
    return true;
}

TEST(SafeFileWriter, KeepNeverReplacesAFileCreatedWhileTheBytesAreWritten)
{
    // The name is free when the write starts; another program may take it
    // before the new file gets it. Whoever takes the name first keeps it.
    TempDir dir;
    // 256 KiB makes the write last long enough for the other thread to step in before it ends.
    const std::vector<uint8_t> ours(256 << 10, 'o');
    int theirsWon = 0;
    for (int round = 0; round < 100; ++round) {
        const fs::path target = dir.path() / ("race" + std::to_string(round));
        // The thread is already started and spinning when the flag is set, so both sides begin at
        // nearly the same time instead of the writer leading by the cost of starting a thread.
        std::atomic<bool> go {false};
        bool theirsCreated = false;
        std::thread other([&] {
            while (!go.load())
                std::this_thread::yield();
            if (round % 2 == 1) // half the rounds give the writer a head start
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            theirsCreated = CreateExclusively(target, "theirs");
        });
        go.store(true);
        const WriteOutcome outcome = WriteFileSafely(Utf8FromPath(target), ours, {ExistingFile::Keep});
        other.join();
        SCOPED_TRACE(round);
        // Exactly one side may win. If the other thread created the file, its bytes must remain
        // and the writer must report AlreadyExists; if not, the writer must succeed with its
        // complete content. The flag can be read without a lock because the thread has been
        // joined.
        if (theirsCreated) {
            ++theirsWon;
            EXPECT_EQ(outcome.status, WriteStatus::AlreadyExists);
            EXPECT_EQ(ReadFileBytes(target), Bytes("theirs"));
        } else {
            EXPECT_TRUE(outcome.ok()) << outcome.message;
            EXPECT_EQ(ReadFileBytes(target), ours);
        }
    }
    std::vector<std::string> expected;
    for (int round = 0; round < 100; ++round)
        expected.push_back("race" + std::to_string(round));
    // Names sorts as text, which puts "race10" before "race2", so the numeric order built above
    // has to be sorted the same way.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected); // no temporary file left behind
    // The count depends on timing, so it is printed and not checked.
    std::printf("the other program took the name first in %d of 100 rounds\n", theirsWon);
}

#ifdef _WIN32
TEST(SafeFileWriter, TheNullDeviceIsWrittenIntoNotReplaced)
{
    EXPECT_TRUE(WriteFileSafely("NUL", Bytes("gone")).ok());
    EXPECT_TRUE(WriteFileSafely("nul", Bytes("gone")).ok());
}

TEST(SafeFileWriter, AFileOpenElsewhereWithoutSharingIsLeftAsItIs)
{
    TempDir dir;
    const std::string target = dir.Write("busy.txt", Bytes("in use"));
    // A share mode of 0 refuses other opens of the file for as long as this handle lives.
    HANDLE busy = CreateFileW(fs::path(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    const WriteOutcome outcome = WriteFileSafely(target, Bytes("new"));
    // Closed before the checks, since reading the file back would be refused as well.
    CloseHandle(busy);
    EXPECT_EQ(outcome.status, WriteStatus::Failed);
    EXPECT_EQ(outcome.systemError, EACCES) << outcome.message;
    EXPECT_EQ(ReadFileBytes(target), Bytes("in use"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"busy.txt"});
}

TEST(SafeFileWriter, AReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    const std::string target = dir.Write("locked.txt", Bytes("old"));
    const std::wstring wide = fs::path(target).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    const WriteOutcome outcome = WriteFileSafely(target, Bytes("new"));
    // The attribute is cleared before the checks because Windows refuses to delete a read-only
    // file, which would get in the way of removing the folder.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(outcome.status, WriteStatus::Failed);
    EXPECT_EQ(outcome.systemError, EACCES);
    EXPECT_EQ(outcome.message, win32::ErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(target), Bytes("old"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"locked.txt"});
}

TEST(SafeFileWriter, AReplacedFileKeepsItsAttributes)
{
    TempDir dir;
    const std::string target = dir.Write("hidden.txt", Bytes("old"));
    const std::wstring wide = fs::path(target).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteFileSafely(target, Bytes("new")).ok());
    EXPECT_EQ(ReadFileBytes(target), Bytes("new"));
    // Only the hidden bit is compared, as the system may set others, such as the archive bit, on
    // its own.
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD(FILE_ATTRIBUTE_HIDDEN));
}
#endif
