#pragma once
// The archive's read-only file: positioned reads and the system's error text.
// POSIX underneath, or Win32 on Windows.

#include "archive/ArchiveSource.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vm {

class ArchiveFile : public ArchiveSource {
public:
    ArchiveFile() = default;
    ~ArchiveFile() override;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens an existing file for reading, shared for reading. On failure
    // returns false and `error` receives the system's message text.
    [[nodiscard]] bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const;

    uint64_t Size() const override { return size_; }
    size_t ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error) override;
    std::optional<FileIdentity> Identity() const override { return identity_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    uint64_t size_ = 0;
    std::optional<FileIdentity> identity_;
};

// The system's message text for the calling thread's last error.
std::string LastSystemErrorText();

} // namespace vm
