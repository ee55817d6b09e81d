#pragma once
// The archive's read-only file: positioned reads and the system's error text.
// POSIX underneath, or Win32 on Windows.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vm {

class ArchiveFile {
public:
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens an existing file for reading, shared for reading. On failure
    // returns false and `error` receives the system's message text.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const;

    // Size of the file in bytes at open time.
    uint64_t Size() const { return size_; }

    // Reads up to n bytes at an absolute position. Returns the bytes read;
    // fewer than n means the file ended or the read failed (then `error`
    // holds the system's text; it stays empty when the file simply ended).
    size_t ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    uint64_t size_ = 0;
};

// The system's message text for the calling thread's last error.
std::string LastSystemErrorText();

} // namespace vm
