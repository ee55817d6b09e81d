// Writing a whole file as a careful save does: never a partial file, and an
// existing file saved over keeps what it is (its mode, its hard links, the
// link that names it, the device or FIFO it is); a save in place that cannot
// fit leaves the old bytes; the file being read is never a target; leftovers
// of killed writers are cleared.

#include "common/FileIdentity.h"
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
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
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

// Behaves for the rest of its scope as on a system without unnamed temporary
// files or without a way to reserve room, as asked.
class WriterSeams {
public:
    explicit WriterSeams(SafeFileWriterTestSeams seams) { SetSafeFileWriterTestSeams(seams); }
    ~WriterSeams() { SetSafeFileWriterTestSeams({}); }
};

// A file with data at its start and end and a hole between (where the file
// system keeps holes), and a second hard link to it, so that saving over it
// happens in place.
std::vector<uint8_t> MakeLinkedSparseFile(const fs::path& file, const fs::path& link, size_t size)
{
    std::vector<uint8_t> old(size, 0);
    for (size_t i = 0; i < 8192; ++i)
        old[i] = old[size - 1 - i] = uint8_t(1 + i % 251);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, old.data(), 8192, 0), 8192);
    EXPECT_EQ(::pwrite(fd, old.data() + size - 8192, 8192, off_t(size - 8192)), 8192);
    ::close(fd);
    EXPECT_EQ(::link(file.c_str(), link.c_str()), 0);
    return old;
}

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(0x80 | (i * 13 + i / 509));
    return bytes;
}

void MakeOld(const fs::path& path)
{
    // Two hours ago, links not followed.
    const timespec times[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}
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
    const WriteOutcome outcome = WriteFileSafely(target, std::vector<uint8_t>(size_t(std::atoll(limitText)) + 1, 7));
    EXPECT_EQ(outcome.status, WriteStatus::Failed);
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_EQ(ReadFileBytes(target), Bytes("old contents"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"keep.bin"});
#else
    // With an unnamed temporary file, and with a named one (where the system
    // has no unnamed ones), for a new name and over an existing file.
    for (const bool named : {false, true})
        for (const ExistingFile mode : {ExistingFile::Replace, ExistingFile::Keep}) {
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + (mode == ExistingFile::Keep ? ", new name" : ""));
            const WriterSeams seams({.noUnnamedTempFiles = named});
            const std::string path = mode == ExistingFile::Keep ? (dir.path() / "new.bin").string() : target;
            WriteOutcome outcome;
            {
                FileSizeLimit limit(4096);
                outcome = WriteFileSafely(path, std::vector<uint8_t>(100000, 7), {mode});
            }
            EXPECT_EQ(outcome.status, WriteStatus::Failed);
            EXPECT_EQ(outcome.systemError, EFBIG);
            EXPECT_FALSE(outcome.message.empty());
            EXPECT_EQ(ReadFileBytes(target), Bytes("old contents"));
            EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"keep.bin"});
        }
#endif

    const WriteOutcome missing = WriteFileSafely((dir.path() / "nodir" / "x.bin").string(), Bytes("x"));
    EXPECT_EQ(missing.systemError, ENOENT);
#ifdef _WIN32
    EXPECT_EQ(missing.message, win32::ErrorText(ERROR_PATH_NOT_FOUND));
#else
    EXPECT_EQ(missing.message, std::strerror(ENOENT));
#endif
    EXPECT_TRUE(IsFolderWideWriteError(missing.systemError));
}

// Where there are no unnamed temporary files a killed writer leaves its
// hidden temporary file behind; the next write in that folder removes it,
// and nothing that could be anyone else's.
TEST(SafeFileWriter, TheNextWriteInAFolderRemovesLeftoversOfKilledWritersOnly)
{
#ifdef _WIN32
    TempDir dir;
    auto make = [&](const std::string& name, bool old) {
        const std::string path = dir.Write(name, Bytes("partial"));
        if (old) {
            HANDLE file = CreateFileW(fs::path(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                nullptr, OPEN_EXISTING, 0, nullptr);
            FILETIME now {};
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER value {};
            value.LowPart = now.dwLowDateTime;
            value.HighPart = now.dwHighDateTime;
            value.QuadPart -= 7200ull * 10'000'000; // two hours ago
            const FILETIME then {value.LowPart, value.HighPart};
            EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &then));
            CloseHandle(file);
        }
        return path;
    };
    make(".vellumark-0123456789.tmp", true);
    make(".vellumark-012345678.tmp", true);   // not our pattern
    make(".vellumark-0123456789.bak", true);  // nor this
    make(".vellumark-abcdef0123.tmp", false); // too young
    // Held open by its (live) writer, without sharing.
    const std::string busy = make(".vellumark-fedcba9876.tmp", true);
    HANDLE held = CreateFileW(fs::path(busy).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteFileSafely((dir.path() / "out.bin").string(), Bytes("new")).ok());
    CloseHandle(held);
    EXPECT_EQ(Names(dir.path()),
        (std::vector<std::string> {".vellumark-012345678.tmp", ".vellumark-0123456789.bak", ".vellumark-abcdef0123.tmp",
            ".vellumark-fedcba9876.tmp", "out.bin"}));
#else
    TempDir dir;
    TempDir outside;
    const fs::path d = dir.path();
    auto make = [&](const std::string& name, bool old) {
        const std::string path = dir.Write(name, Bytes("partial"));
        if (old)
            MakeOld(path);
        return path;
    };
    make(".vellumark-Ab3xYz", true);     // a named temporary file
    make(".vellumark-0123456789", true); // an unnamed one given a name
    for (const char* other : {".vellumark-Ab3xY", ".vellumark-0123456789a", ".vellumark-Ab3xYz.bak", "vellumark-Ab3xYz",
             ".vellumark-Ab3-Yz"})
        make(other, true); // not our pattern
    make(".vellumark-Young1", false);
    make(".vellumark-Linkd1", true);
    ASSERT_EQ(::link((d / ".vellumark-Linkd1").c_str(), (d / "linked-name").c_str()), 0);
    const std::string victim = outside.Write("victim", Bytes("precious"));
    fs::create_symlink(victim, d / ".vellumark-Symln1");
    MakeOld(d / ".vellumark-Symln1");
    fs::create_directory(d / ".vellumark-Dir001");
    MakeOld(d / ".vellumark-Dir001");
    // A writer killed half-way, without unnamed temporary files: a limit on
    // file sizes kills it by a signal that no program handles.
    const std::vector<std::string> before = Names(d);
    const pid_t killed = ::fork();
    if (killed == 0) {
        SetSafeFileWriterTestSeams({.noUnnamedTempFiles = true});
        const rlimit noCore {0, 0}, small {4096, 4096};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &small);
        (void)WriteFileSafely((d / "big.bin").string(), std::vector<uint8_t>(100000, 7));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    std::vector<std::string> left;
    const std::vector<std::string> after = Names(d);
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".vellumark-")) << left[0];
    MakeOld(d / left[0]);

    // The file of a writer that is still alive: it holds the lock.
    const std::string live = make(".vellumark-Alive1", true);
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    ASSERT_TRUE(WriteFileSafely((d / "out.bin").string(), Bytes("new")).ok());
    ::close(liveFd);
    EXPECT_EQ(Names(d),
        (std::vector<std::string> {".vellumark-0123456789a", ".vellumark-Ab3-Yz", ".vellumark-Ab3xY",
            ".vellumark-Ab3xYz.bak", ".vellumark-Alive1", ".vellumark-Dir001", ".vellumark-Linkd1", ".vellumark-Symln1",
            ".vellumark-Young1", "linked-name", "out.bin", "vellumark-Ab3xYz"}));
    EXPECT_EQ(ReadFileBytes(victim), Bytes("precious"));
#endif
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

// A hard-linked file is saved over in place: when the new content cannot
// fit, the file keeps every old byte (the old writer cut it first and left
// it half new); when it fits, both names see exactly the new bytes.
TEST(SafeFileWriter, SavingOverALinkedFileThatCannotGrowKeepsItsOldBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: POSIX file size limits and hard links (the locked-folder run covers Windows)";
#else
    for (const bool byWriting : {false, true}) {
        SCOPED_TRACE(byWriting ? "room reserved by writing" : "room reserved by the file system");
        const WriterSeams seams({.noSpaceReservation = byWriting});
        TempDir dir;
        const fs::path file = dir.path() / "linked.bin";
        const fs::path link = dir.path() / "other-name.bin";
        const std::vector<uint8_t> old = MakeLinkedSparseFile(file, link, 600 << 10);
        WriteOutcome outcome;
        {
            FileSizeLimit limit(1 << 20);
            outcome = WriteFileSafely(file.string(), Pattern(2 << 20));
        }
        EXPECT_EQ(outcome.status, WriteStatus::Failed);
        EXPECT_EQ(outcome.systemError, EFBIG);
        EXPECT_NE(outcome.message.find("left as it was"), std::string::npos) << outcome.message;
        EXPECT_EQ(ReadFileBytes(file), old);
        EXPECT_EQ(fs::hard_link_count(file), 2u);

        // Room enough: longer, then shorter than before.
        for (const size_t size : {size_t(700 << 10), size_t(5)}) {
            ASSERT_TRUE(WriteFileSafely(file.string(), Pattern(size)).ok());
            EXPECT_EQ(ReadFileBytes(link), Pattern(size));
        }
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string> {"linked.bin", "other-name.bin"}));
    }
#endif
}

#ifndef _WIN32
// Runs `check` in a child process with a fresh 1 MiB tmpfs mounted at
// `folder`; nullopt when this system lets no test mount one (no private
// mount namespace for this user).
std::optional<bool> OnSmallFileSystem(const fs::path& folder, const std::function<bool()>& check)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        auto writeFile = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        bool isolated = false;
        if (uid == 0) {
            isolated = ::unshare(CLONE_NEWNS) == 0;
        } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            isolated = writeFile("/proc/self/setgroups", "deny")
                && writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1")
                && writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        }
        // The mount stays in this process's own namespace.
        if (!isolated || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST(SafeFileWriter, SavingOverALinkedFileOnAFullDiskKeepsItsOldBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: mount namespaces and hard links";
#else
    for (const bool byWriting : {false, true}) {
        SCOPED_TRACE(byWriting ? "room reserved by writing" : "room reserved by the file system");
        TempDir dir;
        const fs::path mount = dir.path() / "small";
        fs::create_directory(mount);
        const std::optional<bool> behaved = OnSmallFileSystem(mount, [&] {
            const WriterSeams seams({.noSpaceReservation = byWriting});
            const fs::path file = mount / "linked.bin";
            const fs::path link = mount / "other-name.bin";
            const std::vector<uint8_t> old = MakeLinkedSparseFile(file, link, 600 << 10);
            const WriteOutcome outcome = WriteFileSafely(file.string(), Pattern(2 << 20));
            const bool kept = ReadFileBytes(file) == old && fs::file_size(link) == old.size();
            std::fprintf(stderr, "%s; old bytes %s\n", outcome.message.c_str(), kept ? "kept" : "lost");
            return outcome.systemError == ENOSPC && kept
                && Names(mount) == std::vector<std::string> {"linked.bin", "other-name.bin"};
        });
        if (!behaved)
            GTEST_SKIP() << "this system lets no test mount a small file system (no private mount namespace)";
        EXPECT_TRUE(*behaved);
    }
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

// The file the program reads from is never written, by whatever name it is
// reached; a planted link to it is replaced, not followed.
TEST(SafeFileWriter, TheFileBeingReadIsNeverReplaced)
{
    TempDir dir;
    const std::string archive = dir.Write("RV.dat", Bytes("the archive"));
    const std::optional<FileIdentity> identity = IdentityOfPath(archive);
    ASSERT_TRUE(identity);
    WriteOptions guarded;
    guarded.protectedFile = identity;
    std::vector<std::string> names {archive};
#ifndef _WIN32
    const fs::path hardLink = dir.path() / "second-name.dat";
    ASSERT_EQ(::link(archive.c_str(), hardLink.c_str()), 0);
    const fs::path symLink = dir.path() / "link.dat";
    fs::create_symlink("RV.dat", symLink);
    names.push_back(hardLink.string());
    names.push_back(symLink.string());
    names.push_back((dir.path() / "." / "RV.dat").string());
#endif
    for (const std::string& name : names)
        for (const ExistingFile mode : {ExistingFile::Replace, ExistingFile::Keep}) {
            SCOPED_TRACE(name);
            if (mode == ExistingFile::Keep && fs::is_symlink(name))
                continue; // a link is kept without being followed
            guarded.existing = mode;
            const WriteOutcome outcome = WriteFileSafely(name, Bytes("extracted"), guarded);
            EXPECT_EQ(outcome.status, WriteStatus::Failed);
            EXPECT_EQ(outcome.message, "it is the archive being read");
            EXPECT_FALSE(IsFolderWideWriteError(outcome.systemError));
            EXPECT_EQ(ReadFileBytes(archive), Bytes("the archive"));
        }
#ifndef _WIN32
    guarded.existing = ExistingFile::Replace;
    guarded.links = LinkPolicy::DoNotFollow;
    ASSERT_TRUE(WriteFileSafely(symLink.string(), Bytes("extracted"), guarded).ok());
    EXPECT_FALSE(fs::is_symlink(symLink));
    EXPECT_EQ(ReadFileBytes(archive), Bytes("the archive"));
#endif
    // Any other file is written as usual.
    EXPECT_TRUE(WriteFileSafely((dir.path() / "other.raw").string(), Bytes("x"), guarded).ok());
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

// A batch export creates its new files under their own names at once; what
// is taken is kept or replaced exactly as with a file made beside its name.
TEST(SafeFileWriter, FilesCreatedInPlaceAreWholeOrAbsent)
{
    TempDir dir;
    const WriteOptions keep {ExistingFile::Keep, LinkPolicy::DoNotFollow, std::nullopt, NewFile::InPlace};
    const WriteOptions replace {ExistingFile::Replace, LinkPolicy::DoNotFollow, std::nullopt, NewFile::InPlace};
    const fs::path fresh = dir.path() / "0_Text.txt";
    ASSERT_TRUE(WriteFileSafely(fresh.string(), Bytes("new"), keep).ok());
    EXPECT_EQ(ReadFileBytes(fresh), Bytes("new"));
#ifndef _WIN32
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(ModeOf(fresh) & 0777, 0666u & ~mask);
#endif
    EXPECT_EQ(WriteFileSafely(fresh.string(), Bytes("other"), keep).status, WriteStatus::AlreadyExists);
    EXPECT_EQ(ReadFileBytes(fresh), Bytes("new"));
    ASSERT_TRUE(WriteFileSafely(fresh.string(), Bytes("replaced"), replace).ok());
    EXPECT_EQ(ReadFileBytes(fresh), Bytes("replaced"));
    fs::create_directory(dir.path() / "folder.raw");
    EXPECT_EQ(WriteFileSafely((dir.path() / "folder.raw").string(), Bytes("x"), keep).status,
        WriteStatus::AlreadyExists);
    EXPECT_EQ(WriteFileSafely((dir.path() / "nodir" / "x.raw").string(), Bytes("x"), keep).systemError, ENOENT);
#ifndef _WIN32
    // Links planted at the name, dangling or not, are never written through.
    TempDir outside;
    const std::string victim = outside.Write("victim", Bytes("precious"));
    fs::create_symlink(victim, dir.path() / "1.raw");
    fs::create_symlink(outside.path() / "absent", dir.path() / "2.raw");
    for (const char* name : {"1.raw", "2.raw"})
        EXPECT_EQ(WriteFileSafely((dir.path() / name).string(), Bytes("x"), keep).status, WriteStatus::AlreadyExists);
    EXPECT_FALSE(fs::exists(outside.path() / "absent"));
    ASSERT_TRUE(WriteFileSafely((dir.path() / "1.raw").string(), Bytes("image"), replace).ok());
    EXPECT_FALSE(fs::is_symlink(dir.path() / "1.raw"));
    EXPECT_EQ(ReadFileBytes(victim), Bytes("precious"));

    // A write that fails takes its partial file with it.
    WriteOutcome failed;
    {
        FileSizeLimit limit(4096);
        failed = WriteFileSafely((dir.path() / "big.raw").string(), std::vector<uint8_t>(100000, 7), keep);
    }
    EXPECT_EQ(failed.systemError, EFBIG);
    EXPECT_FALSE(fs::exists(dir.path() / "big.raw"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> {"0_Text.txt", "1.raw", "2.raw", "folder.raw"}));
#else
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> {"0_Text.txt", "folder.raw"}));
#endif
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
    const WriteOutcome noReader = WriteFileSafely(fifo.string(), Bytes("data"));
    EXPECT_EQ(noReader.status, WriteStatus::Failed);
    EXPECT_EQ(noReader.systemError, ENXIO);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));

    // With a reader the bytes go through the FIFO.
    std::string received;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[64];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, size_t(n));
        ::close(fd);
    });
    WriteOutcome withReader;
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
    EXPECT_TRUE(WriteFileSafely("/dev/null", Bytes("gone")).ok());
    EXPECT_TRUE(WriteFileSafely(nullLink.string(), Bytes("gone")).ok());
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    EXPECT_TRUE(fs::is_symlink(nullLink));
#endif
}

#ifndef _WIN32
enum class AsUser { Passed, Failed, CannotReachFolder };

// Runs `check` as an ordinary user: in a child process that drops root's
// rights when the tests run as root (root writes into read-only folders).
// That user may be unable to reach `folder` at all, where a folder above it
// is closed to other users (a root file system or temporary folder of mode
// 0700, as in some containers); then the check cannot run.
AsUser RunAsOrdinaryUser(const std::function<bool()>& check, uid_t owner, const fs::path& folder)
{
    if (::geteuid() != 0)
        return check() ? AsUser::Passed : AsUser::Failed;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(owner) != 0 || ::setuid(owner) != 0)
            ::_exit(2);
        if (::access(folder.c_str(), X_OK) != 0)
            ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return AsUser::CannotReachFolder;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? AsUser::Passed : AsUser::Failed;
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
    ASSERT_EQ(::chown(dir.path().c_str(), user, user), 0);
    ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    ASSERT_EQ(::chown(file.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const AsUser ran = RunAsOrdinaryUser(
        [&] {
            const WriteOutcome saved = WriteFileSafely(file, Bytes("after"));
            const WriteOutcome created = WriteFileSafely((folder / "new.txt").string(), Bytes("x"));
            return saved.ok() && created.systemError == EACCES && IsFolderWideWriteError(created.systemError);
        },
        user, folder);
    ::chmod(folder.c_str(), 0755);
    if (ran == AsUser::CannotReachFolder)
        GTEST_SKIP() << "user " << user << " cannot reach " << folder
                     << " (a folder above it is closed to other users), so a folder it may not write to cannot "
                        "be made";
    EXPECT_EQ(ran, AsUser::Passed);
    EXPECT_EQ(ReadFileBytes(file), Bytes("after"));
    EXPECT_EQ(Names(folder), std::vector<std::string> {"notes.txt"});
#endif
}

#ifdef _WIN32
// Saved over in place (the folder takes no new files) with too little room:
// the old bytes stay. The Windows test stage runs this in such a folder
// under a file size limit.
TEST(SafeFileWriter, ASaveInPlaceThatCannotGrowKeepsTheOldBytes)
{
    const char* lockedText = std::getenv("VELLUMARK_TEST_LOCKED_FOLDER");
    const char* limitText = std::getenv("VELLUMARK_TEST_FILE_SIZE_LIMIT");
    if (lockedText == nullptr || limitText == nullptr)
        GTEST_SKIP() << "runs only in a folder that takes no new files, under a file size limit "
                        "(VELLUMARK_TEST_LOCKED_FOLDER, VELLUMARK_TEST_FILE_SIZE_LIMIT)";
    const std::string file = (PathFromUtf8(lockedText) / "notes.txt").string();
    const WriteOutcome outcome = WriteFileSafely(file, std::vector<uint8_t>(size_t(std::atoll(limitText)) * 2, 7));
    EXPECT_EQ(outcome.status, WriteStatus::Failed);
    EXPECT_NE(outcome.message.find("left as it was"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFileBytes(file), Bytes("before"));
    // Room enough: written, and cut to its length.
    ASSERT_TRUE(WriteFileSafely(file, Bytes("after")).ok());
    EXPECT_EQ(ReadFileBytes(file), Bytes("after"));
}
#endif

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
    const std::vector<uint8_t> ours(256 << 10, 'o');
    int theirsWon = 0;
    for (int round = 0; round < 100; ++round) {
        const fs::path target = dir.path() / ("race" + std::to_string(round));
        std::atomic<bool> go {false};
        bool theirsCreated = false;
        std::thread other([&] {
            go.wait(false);
            if (round % 2 == 1) // half the rounds give the writer a head start
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            theirsCreated = CreateExclusively(target, "theirs");
        });
        go.store(true);
        go.notify_one();
        const WriteOutcome outcome = WriteFileSafely(Utf8FromPath(target), ours, {ExistingFile::Keep});
        other.join();
        SCOPED_TRACE(round);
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
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected); // no temporary file left behind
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
