#pragma once
// Which file a name or an open file is, whatever path leads to it: the device
// (on Windows the volume's serial number) and the file's number on it (the
// inode, or the Win32 file index). Two names of one file (a hard link, a
// symbolic link, another spelling of the path) have the same identity, so
// that a write can refuse to land on the file the program is reading.

#include <cstdint>
#include <optional>
#include <string>

namespace vm {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The file `path` (UTF-8) names, links followed; nullopt when it does not
// exist or cannot be examined.
[[nodiscard]] std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// The file standard output writes to; nullopt for a terminal or pipe that
// has no identity worth comparing (or cannot be examined).
[[nodiscard]] std::optional<FileIdentity> IdentityOfStandardOutput();

#ifdef _WIN32
// An open Win32 file handle (passed as void*, so that this header needs no
// windows.h).
[[nodiscard]] std::optional<FileIdentity> IdentityOfHandle(void* handle);
#else
// An open file descriptor.
[[nodiscard]] std::optional<FileIdentity> IdentityOfDescriptor(int fd);
#endif

} // namespace vm
