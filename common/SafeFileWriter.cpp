#include "common/SafeFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "common/Win32Text.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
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

// --- Removal of named temporary files when the process is interrupted -----

constexpr int kTempSlots = 32;
std::atomic<char*> gTempNames[kTempSlots];

extern "C" void RemoveTempFilesAndResignal(int signal)
{
    for (auto& slot : gTempNames)
        if (char* name = slot.load())
            ::unlink(name);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallInterruptCleanup()
{
    static const bool installed = [] {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue; // the program handles it itself (or ignores it)
            struct sigaction action {};
            action.sa_handler = RemoveTempFilesAndResignal;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// Keeps a temporary name registered for removal on interruption while it
// exists.
class RegisteredTempName {
public:
    explicit RegisteredTempName(std::string name)
        : name_(std::move(name))
    {
        InstallInterruptCleanup();
        for (int i = 0; i < kTempSlots; ++i) {
            char* expected = nullptr;
            if (gTempNames[i].compare_exchange_strong(expected, name_.data())) {
                slot_ = i;
                break;
            }
        }
    }
    ~RegisteredTempName() { Forget(); }
    RegisteredTempName(const RegisteredTempName&) = delete;
    RegisteredTempName& operator=(const RegisteredTempName&) = delete;

    const std::string& name() const { return name_; }
    // The name has become the destination's (or was removed): no longer ours.
    void Forget()
    {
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
};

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

// Overwrites an existing file in place: for a file with other hard links
// (which a new file would split from) or in a folder where no temporary file
// can be made. A failure can leave the file cut short, as with any editor
// that saves in place.
WriteOutcome WriteInPlace(const std::string& path, std::span<const uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Failed(errno);
    int error = WriteAll(fd, bytes);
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

struct TempFile {
    int fd = -1;
    // Empty for an unnamed temporary file (O_TMPFILE).
    std::unique_ptr<RegisteredTempName> named;
};

// A temporary file in `folder`: unnamed where the system offers it, so that
// nothing is left behind however the process ends; otherwise a short hidden
// name that is removed on interruption.
TempFile CreateTempFile(const std::string& folder, int& error)
{
    TempFile temp;
#ifdef O_TMPFILE
    if (ProcFdAvailable()) {
        temp.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (temp.fd >= 0)
            return temp;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
            return temp;
        }
    }
#endif
    std::string pattern = folder + "/.vellumark-XXXXXX";
    temp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (temp.fd < 0) {
        error = errno;
        return temp;
    }
    temp.named = std::make_unique<RegisteredTempName>(pattern);
    return temp;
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
    int error = 0;
    TempFile temp = CreateTempFile(folder, error);
    if (temp.fd < 0) {
        // A writable file in a folder that takes no new files can still be
        // saved over, in place.
        if (existing && (error == EACCES || error == EPERM))
            return WriteInPlace(path, bytes);
        return Failed(error);
    }

    error = WriteAll(temp.fd, bytes);
    if (error == 0) {
        if (existing) {
            if (::geteuid() == 0)
                (void)::fchown(temp.fd, existing->st_uid, existing->st_gid);
            ::fchmod(temp.fd, existing->st_mode & 07777);
        } else if (temp.named) {
            // mkostemp makes the file private; a new file gets the usual mode.
            ::fchmod(temp.fd, 0666 & ~ProcessUmask());
        }
    }
    if (error != 0) {
        ::close(temp.fd);
        if (temp.named)
            temp.named->Remove();
        return Failed(error);
    }

    std::unique_ptr<RegisteredTempName> linked = std::move(temp.named);
    if (!linked) {
        if (mode == ExistingFile::Keep) {
            // Linking fails rather than replaces when the name was taken
            // meanwhile.
            error = LinkUnnamed(temp.fd, path);
            const int closeError = CloseChecked(temp.fd);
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
            name->Forget();
            if (error != EEXIST)
                break;
        }
        if (!linked) {
            ::close(temp.fd);
            return Failed(error);
        }
    }
    const int closeError = CloseChecked(temp.fd);
    if (closeError != 0) {
        linked->Remove();
        return Failed(closeError);
    }

    if (mode == ExistingFile::Keep) {
        // link() does not replace: a file created meanwhile is kept.
        if (::link(linked->name().c_str(), path.c_str()) != 0) {
            error = errno;
            linked->Remove();
            return error == EEXIST ? AlreadyExists() : Failed(error);
        }
        linked->Remove();
        return Written();
    }
    if (::rename(linked->name().c_str(), path.c_str()) != 0) {
        error = errno;
        linked->Remove();
        return Failed(error);
    }
    linked->Forget();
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

// Writes into a file that exists, without replacing it: a device (NUL, a
// serial port) or a file in a folder where no temporary file can be made.
// A failure can leave such a file cut short, as with any editor that saves
// in place.
WriteOutcome WriteInPlace(const std::wstring& path, std::span<const uint8_t> bytes, DWORD disposition)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FailedWin32(GetLastError());
    DWORD error = WriteAllTo(file, bytes);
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

WriteOutcome WriteFileSafelyWin32(const std::string& path, std::span<const uint8_t> bytes, ExistingFile mode)
{
    const std::wstring target = win32::FilePath(path);
    if (target.starts_with(L"\\\\.\\"))
        return WriteInPlace(target, bytes, OPEN_EXISTING);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && mode == ExistingFile::Keep)
        return AlreadyExists();
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failed(EISDIR);
    // Windows refuses to replace a read-only file; say so before writing
    // (Wine would let the rename through).
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return FailedWin32(ERROR_ACCESS_DENIED);

    const std::wstring folder = FolderWithSeparator(target);
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder + L".vellumark-" + win32::Wide(RandomSuffix()) + L".tmp";
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        // A writable file in a folder that takes no new files can still be
        // saved over, in place.
        if (exists && error == ERROR_ACCESS_DENIED)
            return WriteInPlace(target, bytes, TRUNCATE_EXISTING);
        return FailedWin32(error);
    }
    error = WriteAllTo(file, bytes);
    if (!CloseHandle(file) && error == 0)
        error = GetLastError();
    if (error == 0) {
        // The new file takes the attributes a user may have set on the one it
        // replaces (hidden, system, archive); a new name gets none.
        constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD kept = exists ? attributes & kKeptAttributes : 0;
        SetFileAttributesW(temp.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
        // Without MOVEFILE_REPLACE_EXISTING the move fails rather than
        // replaces when the name was taken meanwhile.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (mode == ExistingFile::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(temp.c_str(), target.c_str(), flags))
            return Written();
        error = GetLastError();
    }
    DeleteFileW(temp.c_str());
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
    if (options.existing == ExistingFile::Keep)
        return AlreadyExists();
    if (!S_ISREG(st.st_mode))
        return WriteIntoSpecialFile(target, st, bytes);
    if (st.st_nlink > 1)
        return WriteInPlace(target, bytes);
    return WriteThroughTempFile(target, bytes, ExistingFile::Replace, &st);
#else
    return WriteFileSafelyWin32(path, bytes, options.existing);
#endif
}

} // namespace vm
