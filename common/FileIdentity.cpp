#include "common/FileIdentity.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "common/Win32Text.h"

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vm {

#ifdef _WIN32

std::optional<FileIdentity> IdentityOfHandle(void* handle)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE
        || GetFileType(static_cast<HANDLE>(handle)) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(static_cast<HANDLE>(handle), &info))
        return std::nullopt;
    return FileIdentity {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path)
{
    // No access asked for, every kind of sharing allowed: a file that another
    // program (or this one) holds open can still be examined.
    HANDLE file = CreateFileW(win32::FilePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOfHandle(file);
    CloseHandle(file);
    return identity;
}

std::optional<FileIdentity> IdentityOfStandardOutput() { return IdentityOfHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

#else

namespace {

std::optional<FileIdentity> RegularFileIdentity(const struct stat& st)
{
    // Only regular files are archives; a device or pipe shared by two names
    // is not the kind of sameness that matters here.
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

} // namespace

std::optional<FileIdentity> IdentityOfDescriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return RegularFileIdentity(st);
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return RegularFileIdentity(st);
}

std::optional<FileIdentity> IdentityOfStandardOutput() { return IdentityOfDescriptor(STDOUT_FILENO); }

#endif

} // namespace vm
