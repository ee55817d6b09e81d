#include "common/SafeFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "common/Win32Text.h"

#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#endif

namespace vm {

bool IsFolderWideWriteError(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return true;
    default:
        return false;
    }
}

namespace {

std::atomic<bool> gNoUnnamedTempFiles {false};
std::atomic<bool> gNoSpaceReservation {false};

WriteOutcome Failed(int error, std::string message = {})
{
    WriteOutcome outcome;
    outcome.status = WriteStatus::Failed;
    outcome.systemError = error;
    outcome.message = message.empty() ? std::string(std::strerror(error)) : std::move(message);
    return outcome;
}

WriteOutcome Written()
{
    WriteOutcome outcome;
    outcome.status = WriteStatus::Written;
    return outcome;
}

WriteOutcome AlreadyExists()
{
    WriteOutcome outcome;
    outcome.status = WriteStatus::AlreadyExists;
    outcome.systemError = EEXIST;
    outcome.message = std::strerror(EEXIST);
    return outcome;
}

// The destination is the file being read: refused whatever the mode, since
// replacing it would lose it.
WriteOutcome RefusedProtected() { return Failed(EBUSY, "it is the archive being read"); }

// A failure that found no room for the new content before anything was
// changed.
WriteOutcome FailedUntouched(int error, std::string message)
{
    return Failed(error, std::move(message) + " (the file was left as it was)");
}

// --- Leftovers of killed writers ---------------------------------------------

constexpr std::string_view kTempPrefix = ".vellumark-";

// A leftover is only removed once nothing has written to it for this long. A
// live writer keeps its file's time fresh (and on POSIX holds a lock on it,
// on Windows keeps it open without sharing), so this only has to outlast a
// writer that stalls between two writes.
constexpr int64_t kLeftoverAgeSeconds = 60 * 60;

bool AllOf(std::string_view text, bool (*accepted)(char))
{
    for (char c : text)
        if (!accepted(c))
            return false;
    return true;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
#ifndef _WIN32
bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
#endif

// Exactly the names this writer gives its temporary files: the prefix and
// ten lowercase hexadecimal digits (".tmp" after them on Windows), or on
// POSIX the six letters and digits of mkostemp.
bool IsTempName(std::string_view name)
{
    if (!name.starts_with(kTempPrefix))
        return false;
    std::string_view suffix = name.substr(kTempPrefix.size());
#ifdef _WIN32
    if (!suffix.ends_with(".tmp"))
        return false;
    suffix.remove_suffix(4);
    return suffix.size() == 10 && AllOf(suffix, IsLowerHex);
#else
    return (suffix.size() == 10 && AllOf(suffix, IsLowerHex)) || (suffix.size() == 6 && AllOf(suffix, IsAsciiAlnum));
#endif
}

// Whether this process is about to write in `folder` for the first time:
// leftovers are looked for once per folder, not once per file.
bool FirstWriteIn(const std::string& folder)
{
    static std::mutex lock;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> guard(lock);
    return seen.insert(folder).second;
}

// A short random suffix: temporary names stay short, so that a destination
// whose own name is near the system's limit can still be written.
std::string RandomSuffix()
{
    static std::atomic<uint64_t> counter {0};
    thread_local std::mt19937_64 engine(
        std::random_device {}() ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    const uint64_t value = engine() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return std::string(text, 10);
}

#ifndef _WIN32

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// --- Removal of named temporary files when the process ends early ---------

constexpr int kTempSlots = 32;
std::atomic<char*> gTempNames[kTempSlots];
// Set once an interruption removes the files: no file is created after it.
std::atomic<bool> gInterrupted {false};
// Threads between creating a file in place and registering its name, and
// whether the calling thread is one of them.
std::atomic<int> gCreating {0};
thread_local std::atomic<bool> tCreating {false};

void RemoveRegisteredTempFiles()
{
    gInterrupted.store(true);
    // A file another thread is creating this moment is registered first
    // (a creation that hangs is not waited for long).
    for (int spins = 0; gCreating.load() > (tCreating ? 1 : 0) && spins < 100000; ++spins)
        sched_yield();
    for (auto& slot : gTempNames)
        if (char* name = slot.load())
            ::unlink(name);
}

extern "C" void RemoveTempFilesAndResignal(int signal)
{
    RemoveRegisteredTempFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void RemoveTempFilesAtExit() { RemoveRegisteredTempFiles(); }

void InstallInterruptCleanup()
{
    static const bool installed = [] {
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue; // the program handles it itself (or ignores it)
            struct sigaction action {};
            action.sa_handler = RemoveTempFilesAndResignal;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        // exit() while another thread writes: its temporary file goes too.
        std::atexit(RemoveTempFilesAtExit);
        return true;
    }();
    (void)installed;
}

// A temporary name that is ours while it exists: registered for removal if
// the process ends early, and removed when it goes out of scope unless it
// was handed on (it became the destination's name, or was removed).
class RegisteredTempName {
public:
    // `registerNow` false: the name is registered by Register(), so that
    // the string is made before a file that must not go unregistered is.
    explicit RegisteredTempName(std::string name, bool registerNow = true)
        : name_(std::move(name))
    {
        InstallInterruptCleanup();
        if (registerNow)
            Register();
    }
    void Register()
    {
        owned_ = true;
        for (int i = 0; i < kTempSlots && slot_ < 0; ++i) {
            char* expected = nullptr;
            if (gTempNames[i].compare_exchange_strong(expected, name_.data()))
                slot_ = i;
        }
    }
    ~RegisteredTempName()
    {
        if (owned_)
            Remove();
    }
    RegisteredTempName(const RegisteredTempName&) = delete;
    RegisteredTempName& operator=(const RegisteredTempName&) = delete;

    const std::string& name() const { return name_; }
    // The name has become the destination's, or was never made: no longer
    // ours to remove.
    void Forget()
    {
        owned_ = false;
        if (slot_ >= 0)
            gTempNames[slot_].store(nullptr);
        slot_ = -1;
    }
    void Remove()
    {
        Forget();
        ::unlink(name_.c_str());
    }

private:
    std::string name_;
    int slot_ = -1;
    bool owned_ = true;
};

// Removes the temporary files of writers that were killed (SIGKILL, a
// crash, a power cut) from `folder`: only names exactly of our pattern, only
// regular files of this user with no other link, untouched for an hour, and
// only when no live writer holds the lock that every writer takes on its
// temporary file.
void RemoveLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    const int64_t now = int64_t(std::time(nullptr));
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
            && int64_t(st.st_mtime) <= now - kLeftoverAgeSeconds;
        if (stale && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// ---------------------------------------------------------------------------

mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        // From /proc where it can be read without changing it; otherwise
        // set and restore it once, before any file is written.
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            unsigned value = 0;
            bool found = false;
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    found = true;
                    break;
                }
            std::fclose(status);
            if (found)
                return mode_t(value);
        }
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

int WriteAll(int fd, std::span<const uint8_t> bytes)
{
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const size_t chunk = std::min<size_t>(left, size_t(1) << 30);
        const ssize_t n = ::write(fd, p, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        left -= size_t(n);
    }
    return 0;
}

// Closes and reports the error a close can carry (a network file system
// reports failed writes there).
int CloseChecked(int fd)
{
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

bool ProcFdAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// One byte at `position`; the number of bytes moved, or -1 with errno set.
ssize_t ReadByteAt(int fd, uint8_t& byte, uint64_t position)
{
    ssize_t n;
    do
        n = ::pread(fd, &byte, 1, off_t(position));
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t WriteByteAt(int fd, uint8_t byte, uint64_t position)
{
    ssize_t n;
    do
        n = ::pwrite(fd, &byte, 1, off_t(position));
    while (n < 0 && errno == EINTR);
    return n;
}

// Makes the file's first `newSize` bytes take their room on the disk by
// writing, for a file system that has no call for it: in every block one byte
// is written, the byte that is there already where the old content reaches
// (so a hole gets its room and the content stays as it was; a block whose
// byte is not zero holds data already), and a zero past the old end, so the
// file ends up `newSize` long. `readable`: the file was opened for reading
// too; otherwise the old blocks are taken as they are. A failure can leave
// the file longer than it was; the caller cuts it back.
int ReserveByWriting(int fd, bool readable, const struct stat& st, uint64_t newSize)
{
    const uint64_t block = st.st_blksize > 0 ? uint64_t(st.st_blksize) : 4096;
    const uint64_t oldSize = uint64_t(st.st_size);
    for (uint64_t start = 0; start < newSize; start += block) {
        // The last byte of the block, or of the new length.
        const uint64_t position = std::min(start + block, newSize) - 1;
        uint8_t byte = 0;
        if (position < oldSize) {
            if (!readable)
                continue;
            const ssize_t n = ReadByteAt(fd, byte, position);
            if (n < 0)
                return errno;
            if (n == 1 && byte != 0)
                continue;
        }
        if (WriteByteAt(fd, byte, position) != 1)
            return errno != 0 ? errno : EIO;
    }
    return 0;
}

// Reserves room for the file's first `newSize` bytes without changing what
// it holds (it may grow, with zeros): the file system's own call where it
// has one, writing otherwise.
int ReserveSpace(int fd, bool readable, const struct stat& st, uint64_t newSize)
{
    if (newSize == 0)
        return 0;
    if (newSize > uint64_t(std::numeric_limits<off_t>::max()))
        return EFBIG;
    if (!gNoSpaceReservation.load()) {
#if defined(__linux__)
        int result;
        do
            result = ::fallocate(fd, 0, 0, off_t(newSize));
        while (result != 0 && errno == EINTR);
        const int error = result == 0 ? 0 : errno;
#elif !defined(__APPLE__)
        const int error = ::posix_fallocate(fd, 0, off_t(newSize));
#else
        const int error = EOPNOTSUPP;
#endif
        if (error == 0)
            return 0;
        if (error != EOPNOTSUPP && error != ENOSYS && error != EINVAL)
            return error;
    }
    errno = 0;
    return ReserveByWriting(fd, readable, st, newSize);
}

// Writes all bytes from the start of the file.
int WriteAllFromStart(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t chunk = std::min<size_t>(bytes.size() - done, size_t(1) << 30);
        const ssize_t n = ::pwrite(fd, bytes.data() + done, chunk, off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        done += size_t(n);
    }
    return 0;
}

// Overwrites an existing file in place: for a file with other hard links
// (which a new file would split from) or in a folder where no temporary file
// can be made. The room for the new content is reserved first, without
// cutting the file, so that a disk or quota that cannot take it leaves the
// old content as it was; only then is it written, and the file cut to its
// new length. (A file system that copies on every write can still run out
// of room part way through; none of the usual ones for user files do so
// for an allocated block.)
WriteOutcome WriteInPlace(const std::string& path, std::span<const uint8_t> bytes)
{
    bool readable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES) {
        // A file that may be written but not read.
        readable = false;
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0)
        return Failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return Failed(error);
    }
    int error = ReserveSpace(fd, readable, st, bytes.size());
    if (error != 0) {
        // Whatever the reservation added past the old end goes again.
        struct stat now {};
        if (::fstat(fd, &now) == 0 && now.st_size != st.st_size)
            (void)::ftruncate(fd, st.st_size);
        ::close(fd);
        return FailedUntouched(error, std::strerror(error));
    }
    error = WriteAllFromStart(fd, bytes);
    if (error == 0 && off_t(bytes.size()) < st.st_size && ::ftruncate(fd, off_t(bytes.size())) != 0)
        error = errno;
    const int closeError = CloseChecked(fd);
    if (error == 0)
        error = closeError;
    return error == 0 ? Written() : Failed(error);
}

// A device, FIFO or terminal at the destination is written into, never
// replaced by a regular file. Opened without blocking, so a FIFO that no
// program reads fails at once instead of hanging.
WriteOutcome WriteIntoSpecialFile(const std::string& path, const struct stat& st, std::span<const uint8_t> bytes)
{
    if (S_ISDIR(st.st_mode))
        return Failed(EISDIR);
    if (S_ISSOCK(st.st_mode))
        return Failed(ENXIO, "it is a socket");
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(st.st_mode))
            return Failed(ENXIO, "no program is reading from the FIFO");
        return Failed(errno);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int error = WriteAll(fd, bytes);
    const int closeError = CloseChecked(fd);
    if (error == 0)
        error = closeError;
    return error == 0 ? Written() : Failed(error);
}

// The path a dangling symbolic link names, followed through further links;
// empty (with errno set) when it cannot be resolved.
std::string ResolveDanglingLink(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? path : std::string();
        if (!S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return {};
        if (size_t(n) >= target.size()) {
            errno = ENAMETOOLONG;
            return {};
        }
        target.resize(size_t(n));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return {};
}

// An open temporary file; closed (and, when named, removed) unless handed on.
struct TempFile {
    int fd = -1;
    // Empty for an unnamed temporary file (O_TMPFILE).
    std::unique_ptr<RegisteredTempName> named;

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Closes the file, reporting what a close can report.
    int Close()
    {
        const int error = CloseChecked(fd);
        fd = -1;
        return error;
    }
};

// A temporary file in `folder`: unnamed where the system offers it, so that
// nothing is left behind however the process ends; otherwise a short hidden
// name that is removed on interruption. Either holds a lock while it is
// written, which tells a later cleaner that its writer is alive.
bool CreateTempFile(const std::string& folder, TempFile& temp, int& error)
{
#ifdef O_TMPFILE
    if (ProcFdAvailable() && !gNoUnnamedTempFiles.load()) {
        temp.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (temp.fd >= 0) {
            (void)::flock(temp.fd, LOCK_EX | LOCK_NB);
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
            return false;
        }
    }
#endif
    std::string pattern = folder + "/.vellumark-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    temp.fd = fd;
    temp.named = std::make_unique<RegisteredTempName>(pattern);
    (void)::flock(temp.fd, LOCK_EX | LOCK_NB);
    return true;
}

// Gives an unnamed temporary file the name `name`; EEXIST when taken.
int LinkUnnamed(int fd, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    return 0;
}

// Writes through a temporary file in the destination's folder. `existing`
// is the destination's state when it is a regular file to replace (its mode
// and owner are kept), null when the name is free.
WriteOutcome WriteThroughTempFile(const std::string& path, std::span<const uint8_t> bytes, ExistingFile mode,
    const struct stat* existing)
{
    const std::string folder = FolderOf(path);
    if (FirstWriteIn(folder))
        RemoveLeftovers(folder);
    int error = 0;
    TempFile temp;
    if (!CreateTempFile(folder, temp, error)) {
        // A writable file in a folder that takes no new files can still be
        // saved over, in place.
        if (existing && (error == EACCES || error == EPERM))
            return WriteInPlace(path, bytes);
        return Failed(error);
    }

    error = WriteAll(temp.fd, bytes);
    if (error != 0)
        return Failed(error);
    if (existing) {
        if (::geteuid() == 0)
            (void)::fchown(temp.fd, existing->st_uid, existing->st_gid);
        ::fchmod(temp.fd, existing->st_mode & 07777);
    } else if (temp.named) {
        // mkostemp makes the file private; a new file gets the usual mode.
        ::fchmod(temp.fd, 0666 & ~ProcessUmask());
    }

    std::unique_ptr<RegisteredTempName> linked = std::move(temp.named);
    if (!linked) {
        if (mode == ExistingFile::Keep) {
            // Linking fails rather than replaces when the name was taken
            // meanwhile.
            error = LinkUnnamed(temp.fd, path);
            const int closeError = temp.Close();
            if (error == EEXIST)
                return AlreadyExists();
            if (error == 0 && closeError != 0) {
                ::unlink(path.c_str());
                return Failed(closeError);
            }
            return error == 0 ? Written() : Failed(error);
        }
        for (int attempt = 0; attempt < 16; ++attempt) {
            auto name = std::make_unique<RegisteredTempName>(folder + "/.vellumark-" + RandomSuffix());
            error = LinkUnnamed(temp.fd, name->name());
            if (error == 0) {
                linked = std::move(name);
                break;
            }
            name->Forget(); // never made: nothing of ours to remove
            if (error != EEXIST)
                break;
        }
        if (!linked)
            return Failed(error);
    }
    const int closeError = temp.Close();
    if (closeError != 0)
        return Failed(closeError); // `linked` removes the temporary name

    if (mode == ExistingFile::Keep) {
        // link() does not replace: a file created meanwhile is kept.
        if (::link(linked->name().c_str(), path.c_str()) != 0) {
            error = errno;
            return error == EEXIST ? AlreadyExists() : Failed(error);
        }
        return Written();
    }
    if (::rename(linked->name().c_str(), path.c_str()) != 0)
        return Failed(errno);
    linked->Forget();
    return Written();
}

bool IsProtected(const WriteOptions& options, const struct stat& st)
{
    return options.protectedFile && S_ISREG(st.st_mode)
        && *options.protectedFile == FileIdentity {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// Creates `path`, which must not exist (nor be a link), and writes it; the
// partial file is removed when the write fails or the process is
// interrupted. AlreadyExists when the name is taken.
WriteOutcome CreateInPlace(const std::string& path, std::span<const uint8_t> bytes)
{
    // Registered for removal before an interruption can remove the files:
    // the interruption waits for a creation under way, and no file is
    // created once it has begun.
    // The name is ours (to remove if the write fails) only once the file is
    // made: a name that is taken belongs to someone else.
    RegisteredTempName partial(path, false);
    partial.Forget();
    gCreating.fetch_add(1);
    tCreating = true;
    if (gInterrupted.load()) {
        tCreating = false;
        gCreating.fetch_sub(1);
        return Failed(EINTR);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    const int openError = errno;
    if (fd >= 0)
        partial.Register();
    tCreating = false;
    gCreating.fetch_sub(1);
    if (fd < 0)
        return openError == EEXIST ? AlreadyExists() : Failed(openError);
    int error = WriteAll(fd, bytes);
    const int closeError = CloseChecked(fd);
    if (error == 0)
        error = closeError;
    if (error != 0) {
        partial.Remove();
        return Failed(error);
    }
    partial.Forget();
    return Written();
}

#else // _WIN32

int ErrnoFromWin32(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

WriteOutcome FailedWin32(DWORD code) { return Failed(ErrnoFromWin32(code), win32::ErrorText(code)); }

DWORD WriteAllTo(HANDLE file, std::span<const uint8_t> bytes)
{
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(std::min<size_t>(left, size_t(1) << 30));
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr))
            return GetLastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        p += written;
        left -= written;
    }
    return 0;
}

// Writes into a device (NUL, a serial port), which is never replaced.
WriteOutcome WriteIntoDevice(const std::wstring& path, std::span<const uint8_t> bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FailedWin32(GetLastError());
    DWORD error = WriteAllTo(file, bytes);
    if (!CloseHandle(file) && error == 0)
        error = GetLastError();
    return error == 0 ? Written() : FailedWin32(error);
}

bool MoveTo(HANDLE file, LONGLONG position)
{
    LARGE_INTEGER at {};
    at.QuadPart = position;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
}

bool SetFileLength(HANDLE file, LONGLONG length) { return MoveTo(file, length) && SetEndOfFile(file); }

// Overwrites a file in a folder where no temporary file can be made. The
// part of the new content beyond the old end is written first: when the
// disk or quota cannot take it, the file is cut back and keeps its old
// content. The rest then only overwrites clusters the file holds already.
// (A sparse or compressed file can still run out of room part way.)
WriteOutcome WriteInPlace(const std::wstring& path, std::span<const uint8_t> bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FailedWin32(GetLastError());
    LARGE_INTEGER old {};
    if (!GetFileSizeEx(file, &old)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return FailedWin32(error);
    }
    const size_t kept = size_t(std::min<uint64_t>(uint64_t(old.QuadPart), bytes.size()));
    if (bytes.size() > kept) {
        DWORD error = MoveTo(file, old.QuadPart) ? WriteAllTo(file, bytes.subspan(kept)) : GetLastError();
        if (error != 0) {
            SetFileLength(file, old.QuadPart);
            CloseHandle(file);
            return FailedUntouched(ErrnoFromWin32(error), win32::ErrorText(error));
        }
    }
    DWORD error = MoveTo(file, 0) ? WriteAllTo(file, bytes.first(kept)) : GetLastError();
    if (error == 0 && LONGLONG(bytes.size()) < old.QuadPart && !SetFileLength(file, LONGLONG(bytes.size())))
        error = GetLastError();
    if (!CloseHandle(file) && error == 0)
        error = GetLastError();
    return error == 0 ? Written() : FailedWin32(error);
}

// The folder part of a path, with its separator ("C:\out\" of
// "C:\out\a.png"); empty for a bare name.
std::wstring FolderWithSeparator(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

uint64_t FileTimeValue(const FILETIME& time) { return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// Removes the temporary files of writers that were killed from `folder`
// (with its separator): only names exactly of our pattern, only plain files,
// untouched for an hour. A live writer holds its file open without sharing,
// so deleting it fails.
void RemoveLeftovers(const std::wstring& folder)
{
    WIN32_FIND_DATAW found {};
    const std::wstring pattern = folder + L".vellumark-*.tmp";
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME nowTime {};
    GetSystemTimeAsFileTime(&nowTime);
    const uint64_t now = FileTimeValue(nowTime);
    constexpr uint64_t kTicksPerSecond = 10'000'000; // FILETIME counts 100 ns
    do {
        const bool plainFile
            = (found.dwFileAttributes
                  & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
            == 0;
        const uint64_t written = FileTimeValue(found.ftLastWriteTime);
        const bool stale = written + uint64_t(kLeftoverAgeSeconds) * kTicksPerSecond <= now;
        if (plainFile && stale && IsTempName(win32::Utf8(found.cFileName)))
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// An open temporary file, closed and removed unless handed on.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        if (!name_.empty())
            DeleteFileW(name_.c_str());
    }

    // Creates a new hidden temporary file in `folder`; the Win32 error, or 0.
    DWORD Create(const std::wstring& folder)
    {
        DWORD error = 0;
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::wstring name = folder + L".vellumark-" + win32::Wide(RandomSuffix()) + L".tmp";
            handle_ = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                name_ = name;
                return 0;
            }
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                break;
        }
        return error;
    }
    HANDLE handle() const { return handle_; }
    const std::wstring& name() const { return name_; }
    // Closes the file, keeping its name; the Win32 error, or 0.
    DWORD Close()
    {
        const DWORD error = CloseHandle(handle_) ? 0 : GetLastError();
        handle_ = INVALID_HANDLE_VALUE;
        return error;
    }
    // The name has become the destination's.
    void Forget() { name_.clear(); }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring name_;
};

// Creates `target`, which must not exist, and writes it; the partial file is
// removed when the write fails. AlreadyExists when the name is taken.
WriteOutcome CreateInPlace(const std::wstring& target, std::span<const uint8_t> bytes)
{
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder of that name is refused as access denied, not as taken.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
            || GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
            return AlreadyExists();
        return FailedWin32(error);
    }
    DWORD error = WriteAllTo(file, bytes);
    if (!CloseHandle(file) && error == 0)
        error = GetLastError();
    if (error == 0)
        return Written();
    DeleteFileW(target.c_str());
    return FailedWin32(error);
}

WriteOutcome WriteFileSafelyWin32(const std::string& path, std::span<const uint8_t> bytes, const WriteOptions& options)
{
    const std::wstring target = win32::FilePath(path);
    if (target.starts_with(L"\\\\.\\"))
        return WriteIntoDevice(target, bytes);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && options.protectedFile && IdentityOfPath(path) == options.protectedFile)
        return RefusedProtected();
    if (exists && options.existing == ExistingFile::Keep)
        return AlreadyExists();
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failed(EISDIR);
    // Windows refuses to replace a read-only file; say so before writing
    // (Wine would let the rename through).
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return FailedWin32(ERROR_ACCESS_DENIED);

    const std::wstring folder = FolderWithSeparator(target);
    if (FirstWriteIn(win32::Utf8(folder)))
        RemoveLeftovers(folder);
    TempFile temp;
    DWORD error = temp.Create(folder);
    if (error != 0) {
        // A writable file in a folder that takes no new files can still be
        // saved over, in place.
        if (exists && error == ERROR_ACCESS_DENIED)
            return WriteInPlace(target, bytes);
        return FailedWin32(error);
    }
    error = WriteAllTo(temp.handle(), bytes);
    const DWORD closeError = temp.Close();
    if (error == 0)
        error = closeError;
    if (error != 0)
        return FailedWin32(error);
    // The new file takes the attributes a user may have set on the one it
    // replaces (hidden, system, archive); a new name gets none.
    constexpr DWORD kKeptAttributes
        = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD kept = exists ? attributes & kKeptAttributes : 0;
    SetFileAttributesW(temp.name().c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    // Without MOVEFILE_REPLACE_EXISTING the move fails rather than
    // replaces when the name was taken meanwhile.
    const DWORD flags
        = MOVEFILE_WRITE_THROUGH | (options.existing == ExistingFile::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(temp.name().c_str(), target.c_str(), flags)) {
        temp.Forget();
        return Written();
    }
    error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return AlreadyExists();
    return FailedWin32(error);
}

#endif

} // namespace

WriteOutcome WriteFileSafely(const std::string& path, std::span<const uint8_t> bytes, const WriteOptions& options)
{
    if (path.empty())
        return Failed(ENOENT);
#ifndef _WIN32
    // A taken name goes the usual way below: kept, refused or replaced.
    if (options.newFile == NewFile::InPlace) {
        WriteOutcome created = CreateInPlace(path, bytes);
        if (created.status != WriteStatus::AlreadyExists)
            return created;
    }
    std::string target = path;
    struct stat st {};
    bool exists = ::lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return Failed(errno);

    if (exists && S_ISLNK(st.st_mode)) {
        if (options.existing == ExistingFile::Keep)
            return AlreadyExists();
        if (options.links == LinkPolicy::DoNotFollow)
            return WriteThroughTempFile(target, bytes, ExistingFile::Replace, nullptr); // replaces the link
        struct stat pointed {};
        if (::stat(target.c_str(), &pointed) == 0) {
            if (!S_ISREG(pointed.st_mode))
                return WriteIntoSpecialFile(target, pointed, bytes);
            if (IsProtected(options, pointed))
                return RefusedProtected();
            // Saved beside the file the link points to, so the link stays.
            char* real = ::realpath(target.c_str(), nullptr);
            if (real == nullptr)
                return WriteInPlace(target, bytes);
            target = real;
            std::free(real);
            st = pointed;
        } else if (errno == ENOENT) {
            target = ResolveDanglingLink(target);
            if (target.empty())
                return Failed(errno);
            exists = false;
        } else {
            return Failed(errno);
        }
    }

    if (!exists)
        return WriteThroughTempFile(target, bytes, options.existing, nullptr);
    if (IsProtected(options, st))
        return RefusedProtected();
    if (options.existing == ExistingFile::Keep)
        return AlreadyExists();
    if (!S_ISREG(st.st_mode))
        return WriteIntoSpecialFile(target, st, bytes);
    if (st.st_nlink > 1)
        return WriteInPlace(target, bytes);
    return WriteThroughTempFile(target, bytes, ExistingFile::Replace, &st);
#else
    if (options.newFile == NewFile::InPlace && !path.starts_with("\\\\.\\")) {
        WriteOutcome created = CreateInPlace(win32::FilePath(path), bytes);
        if (created.status != WriteStatus::AlreadyExists)
            return created;
    }
    return WriteFileSafelyWin32(path, bytes, options);
#endif
}

void SetSafeFileWriterTestSeams(const SafeFileWriterTestSeams& seams)
{
    gNoUnnamedTempFiles.store(seams.noUnnamedTempFiles);
    gNoSpaceReservation.store(seams.noSpaceReservation);
}

} // namespace vm
