#pragma once
// What the commands share: opening an archive with messages on standard
// error, usage errors, the start of the commands that act on one entry,
// writing output files, and a progress bar.

#include "archive/ArchiveEntry.h"
#include "archive/DatArchive.h"
#include "cli/CliArgs.h"
#include "common/ByteBuffer.h"
#include "common/FileIdentity.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vm::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "vellumark-cli <command>: <message>" and the hint to --help; returns 2.
int UsageError(const char* command, const std::string& message);

// Parses the command's arguments; prints help and returns nullopt with
// exitCode 0 on --help, or prints the usage error with exitCode 2. Every
// command also takes --quiet (-q).
[[nodiscard]] std::optional<CliArgs> ParseCommandArgs(const char* command, const std::vector<std::string>& args,
    std::vector<OptionSpec> specs, int& exitCode);

// True after --quiet: no progress bar and no messages other than errors.
bool QuietMode();

// ParseCommandArgs for a command that reads an archive: a usage error
// unless exactly one ARCHIVE is given.
[[nodiscard]] std::optional<CliArgs> ParseArchiveCommandArgs(const char* command, const std::vector<std::string>& args,
    std::vector<OptionSpec> specs, int& exitCode);

// Opens the ARCHIVE argument of arguments from ParseArchiveCommandArgs; the
// messages a user must see go to standard error. nullptr (after the message,
// exitCode set) when the archive cannot be used.
std::unique_ptr<DatArchive> OpenArchiveArgument(const CliArgs& args, int& exitCode);

// Opens the archive at `path` with its messages on standard error; nullptr
// (after the message) when it cannot be opened or, unless `emptyAllowed`,
// holds no entries.
std::unique_ptr<DatArchive> OpenArchivePath(const std::string& path, bool emptyAllowed);

// The --jobs N option (1 to 256): the threads that read and decode, 0 when
// not given; nullopt after a usage error (exitCode set).
std::optional<unsigned> JobsOption(const char* command, const CliArgs& args, int& exitCode);

// The start of every command that acts on one entry: the ARCHIVE argument
// opened and its --index entry's content read, decompressed and classified on
// the way, whatever its type. nullopt after a message that says why (no
// --index, no such entry, an entry cut short or without content), with
// exitCode set.
struct EntryArgument {
    std::unique_ptr<DatArchive> archive;
    uint32_t index = 0;
    ByteBuffer content;
};
[[nodiscard]] std::optional<EntryArgument> ReadEntryArgument(const char* command, const CliArgs& args, int& exitCode);

// Writes a command's output file; "-" is standard output. A failure prints
// "vellumark-cli <command>: cannot write "<path>": <reason>" and returns false.
// `archiveFile`: the archive being read, which is refused as the output
// (also when standard output has been sent to it).
[[nodiscard]] bool WriteOutputFile(const char* command, const std::string& path, std::span<const uint8_t> bytes,
    std::optional<FileIdentity> archiveFile = std::nullopt);

// Writes `bytes` to standard output in binary; false (after a message) when
// the bytes could not all be written.
[[nodiscard]] bool WriteStandardOutput(const char* command, std::span<const uint8_t> bytes);

// The last check of every command: whatever was printed reached standard
// output. Returns exitCode, or `failureCode` after a message when it did not.
int FinishStandardOutput(int exitCode, int failureCode = kExitFailure);

// Runs the scan to its end on its own thread, as the main window does,
// drawing the progress bar from its reports; `decoders` 0: every core.
void RunFullScan(DatArchive& archive, unsigned decoders = 0);

// A one-line progress bar on standard error, drawn only when it is a terminal
// and --quiet was not given.
class ProgressBar {
public:
    ProgressBar(const char* label, uint64_t total);
    ~ProgressBar();
    void Update(uint64_t done);
    void Finish();

private:
    const char* label_;
    uint64_t total_;
    bool enabled_;
    int lastPermille_ = -1;
};

} // namespace vm::cli
