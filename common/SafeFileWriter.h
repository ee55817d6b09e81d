#pragma once
// Writing a whole file the way a careful editor saves one: the bytes go to an
// unnamed (or short-named) temporary file in the destination's folder, which
// takes the destination's name only once every byte is written, so a failure
// or an interruption never leaves a partial file behind. Saving over an
// existing file keeps its permission bits; a symbolic link chosen by the user
// has its target written; a device, FIFO or terminal is written into rather
// than replaced; a file with other hard links, or one in a folder where no
// temporary file can be made, is overwritten in place, after the room for the
// new content has been reserved, so that a full disk leaves it as it was.
// A named temporary file that a killed program left behind (".vellumark-" and
// a short random suffix) is removed the first time this program writes in
// its folder, once it is clearly nobody's any more.
// On Windows a replaced file keeps its hidden, system and archive attributes
// (not its own security settings or other hard links), a read-only file is
// refused as Windows refuses it, and a device name such as NUL is written into.

#include "common/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vm {

enum class ExistingFile {
    Replace, // an existing file of that name is replaced
    Keep,    // an existing name (file, link or anything else) is left alone
};

enum class LinkPolicy {
    // A link at the destination is the user's choice: its target is written.
    Follow,
    // The destination is a name this program creates (a file among many in
    // an output folder): a link planted there is never followed; with
    // Replace the link itself is replaced by the new file.
    DoNotFollow,
};

enum class NewFile {
    // A file whose name is free is made complete beside it, then named.
    Complete,
    // A file whose name is free is created under that name at once (never
    // through a link, never over a name taken meanwhile) and removed again
    // when writing it fails or the process is interrupted: three system
    // calls instead of six, for a folder that takes many new files. A name
    // that is taken is kept, refused or replaced as with Complete (a file
    // that is replaced still goes through a temporary file).
    InPlace,
};

struct WriteOptions {
    ExistingFile existing = ExistingFile::Replace;
    LinkPolicy links = LinkPolicy::Follow;
    // The file the program reads from (the open archive): a destination that
    // is this file, by whatever name, is refused and left alone.
    std::optional<FileIdentity> protectedFile;
    NewFile newFile = NewFile::Complete;
};

enum class WriteStatus {
    Written,
    AlreadyExists, // ExistingFile::Keep and the name was taken; nothing written
    Failed,
};

struct [[nodiscard]] WriteOutcome {
    WriteStatus status = WriteStatus::Failed;
    // The system's error code (errno on POSIX, a C errno value mapped from
    // the Win32 error on Windows) and its text; 0 and empty on success.
    int systemError = 0;
    std::string message;

    bool ok() const { return status == WriteStatus::Written; }
};

// Writes `bytes` to `path` (UTF-8).
WriteOutcome WriteFileSafely(const std::string& path, std::span<const uint8_t> bytes, const WriteOptions& options = {});

// Test seams: behave as on a system without unnamed temporary files, or on a
// file system that cannot reserve room for a file's content.
struct SafeFileWriterTestSeams {
    bool noUnnamedTempFiles = false;
    bool noSpaceReservation = false;
};
void SetSafeFileWriterTestSeams(const SafeFileWriterTestSeams& seams);

// True for errors that every later file in the same folder would meet as
// well: the folder is missing or not writable, the file system is read-only,
// the disk or the quota is full.
bool IsFolderWideWriteError(int systemError);

} // namespace vm
