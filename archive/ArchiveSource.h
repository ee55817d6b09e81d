#pragma once
// What an archive is read from: positioned reads of a file whose size is
// fixed when it is opened. The real file (ArchiveFile) or, in tests, a double
// that fails, returns short or shrinks on cue.

#include "common/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vm {

class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;

    // Size of the file in bytes at open time.
    virtual uint64_t Size() const = 0;

    // Reads up to n bytes at an absolute position. Returns the bytes read;
    // fewer than n means the file ended or the read failed (then `error`
    // holds the system's text; it stays empty when the file simply ended).
    // Positioned reads share no file position, so several threads may read
    // at once.
    virtual size_t ReadAt(int64_t position, uint8_t* buffer, size_t n, std::string& error) = 0;

    // The file read from, so that no export replaces it; nullopt for a
    // source that is not a file.
    virtual std::optional<FileIdentity> Identity() const { return std::nullopt; }
};

} // namespace vm
