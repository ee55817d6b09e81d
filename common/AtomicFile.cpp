/*
 * Fills a randomly named temporary file beside the target, closes it and renames it into place.
 * Once that file is open, a failing step clears ok and stores its reason, and later steps run or
 * report only while ok holds, so the first error is the one the caller sees.
 */
#include "common/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vm {

namespace fs = std::filesystem;

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, OverwriteMode mode,
    std::string& error)
{
    const fs::path target(path);
    std::error_code ec;
    if (mode == OverwriteMode::KeepExisting && fs::exists(target, ec)) {
        error = "file exists";
        return false;
    }
    fs::path folder = target.parent_path();
    // A bare name such as a.bin has no parent path; the temporary file then goes to the current
    // folder.
    if (folder.empty())
        folder = ".";
    std::random_device rd;
    const fs::path temp = folder / (".~" + target.filename().string() + "." + std::to_string(rd()) + ".tmp");

    std::FILE* out = nullptr;
#ifdef _WIN32
    out = _wfopen(temp.wstring().c_str(), L"wbx");
#else
    // O_EXCL: never follow or reuse a name that someone else put there.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0)
        out = ::fdopen(fd, "wb");
#endif
    if (out == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (!ok)
        error = std::strerror(errno);
    // Closed even after a failed write. Buffered bytes may reach the disk only here, so a full
    // disk can first show up now.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && mode == OverwriteMode::KeepExisting && fs::exists(target, ec)) {
        ok = false;
        error = "file exists";
    }
    if (ok) {
        fs::rename(temp, target, ec);
        if (ec) {
            ok = false;
            error = ec.message();
        }
    }
    // Reusing ec leaves the reason already in error untouched.
    if (!ok)
        fs::remove(temp, ec);
    return ok;
}

} // namespace vm
