/*
 * Reads a disk file at absolute positions, with a Win32 and a POSIX version of the same methods
 * chosen at compile time. Open drops the previous file, accepts only a regular one, and stores the
 * handle, size and identity together once every check that can reject it has passed. ReadAt then
 * loops until the request is filled, the file ends or a read fails. It changes no member, whereas
 * Open and Close do, so neither may overlap a read.
 */
#include "archive/ArchiveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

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
#endif

namespace vm {

namespace {
constexpr const char* kNotARegularFile = "Not a regular file (a pipe, a device or a socket)";
} // namespace

#ifdef _WIN32

std::string LastSystemErrorText() { return win32::ErrorText(GetLastError()); }

ArchiveFile::~ArchiveFile() { Close(); }

bool ArchiveFile::Open(const std::string& path, std::string& error)
{
    // From here on the previous file is gone, even if opening the new one fails.
    Close();
    // Sharing for reading only keeps others from opening the file for writing or deletion while
    // this handle is open.
    HANDLE h = CreateFileW(win32::FilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = LastSystemErrorText();
        return false;
    }
    // Pipes and devices have no size to index; only disk files are archives.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        error = kNotARegularFile;
        return false;
    }
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(h, &size)) {
        // The text is taken before CloseHandle, which could replace the thread's last error.
        error = LastSystemErrorText();
        CloseHandle(h);
        return false;
    }
    handle_ = h;
    size_ = uint64_t(size.QuadPart);
    identity_ = IdentityOfHandle(h);
    return true;
}

void ArchiveFile::Close()
{
    if (handle_ != nullptr)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    size_ = 0;
    identity_.reset();
}

bool ArchiveFile::IsOpen() const { return handle_ != nullptr; }

size_t ArchiveFile::ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error)
{
    error.clear();
    if (handle_ == nullptr || position < 0) {
        // No system call has failed here, so the code is set by hand for the text to be built
        // from.
        SetLastError(handle_ == nullptr ? ERROR_INVALID_HANDLE : ERROR_NEGATIVE_SEEK);
        error = LastSystemErrorText();
        return 0;
    }
    size_t done = 0;
    while (done < n) {
        OVERLAPPED at {};
        uint64_t pos = uint64_t(position) + done;
        // The 64-bit position is split in two halves: 5 GiB (0x140000000) gives Offset 0x40000000
        // and OffsetHigh 1.
        at.Offset = DWORD(pos);
        at.OffsetHigh = DWORD(pos >> 32);
        // ReadFile counts in 32 bits, so a larger request goes in pieces of at most 1 GiB.
        DWORD chunk = DWORD(std::min<size_t>(n - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), buffer + done, chunk, &got, &at)) {
            // Reaching the end is not a failure: error stays empty and the short count tells the
            // caller.
            if (GetLastError() != ERROR_HANDLE_EOF)
                error = LastSystemErrorText();
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

#else

std::string LastSystemErrorText() { return std::strerror(errno); }

ArchiveFile::~ArchiveFile() { Close(); }

bool ArchiveFile::Open(const std::string& path, std::string& error)
{
    Close();
    // Opened without blocking: opening a FIFO for reading would otherwise
    // wait for a writer. Only regular files are archives.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = LastSystemErrorText();
        return false;
    }
    struct stat st {};
    // If fstat failed, st_mode is still 0 and errno holds its reason, so the system's text is used
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            errno = EISDIR;
        const bool special = st.st_mode != 0 && !S_ISDIR(st.st_mode);
        error = special ? std::string(kNotARegularFile) : LastSystemErrorText();
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    identity_ = FileIdentity {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

void ArchiveFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
    identity_.reset();
}

bool ArchiveFile::IsOpen() const { return fd_ >= 0; }

size_t ArchiveFile::ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error)
{
    error.clear();
    if (fd_ < 0) {
        errno = EBADF;
        error = LastSystemErrorText();
        return 0;
    }
    if (position < 0) {
        errno = EINVAL;
        error = LastSystemErrorText();
        return 0;
    }
    size_t done = 0;
    while (done < n) {
        uint64_t pos = uint64_t(position) + done;
        // A position off_t cannot hold is treated as the file's end, with error left empty.
        if (pos > uint64_t(std::numeric_limits<off_t>::max()))
            break;
        size_t chunk = std::min<size_t>(n - done, size_t(1) << 30);
        ssize_t got = ::pread(fd_, buffer + done, chunk, off_t(pos));
        if (got < 0) {
            // A signal interrupted the call before any data arrived; done is unchanged, so the
            // same piece is read again.
            if (errno == EINTR)
                continue;
            error = LastSystemErrorText();
            break;
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    return done;
}

#endif

} // namespace vm
