#pragma once
// What the commands share: opening an archive with messages on standard
// error, usage errors, the start of the commands that act on one entry,
// writing output files, and a progress bar.

#include "archive/ArchiveEntry.h"
#include "archive/DatArchive.h"
#include "cli/CliArgs.h"
#include "common/ByteBuffer.h"

#include <cstdio>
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
std::optional<CliArgs> ParseCommandArgs(const char* command, const std::vector<std::string>& args,
    std::vector<OptionSpec> specs, int& exitCode);

// True after --quiet: no progress bar and no messages other than errors.
bool QuietMode();

// Opens the archive; the messages a user must see go to standard error.
// nullptr (after the message) when the archive cannot be used.
std::unique_ptr<DatArchive> OpenArchiveOrReport(const std::string& path);

// Reads an --index option that must name an entry of the archive.
// Reports on standard error that entry `index` is cut short by the end of
// the file (its missing bytes would read as zeros) and returns kExitFailure:
// extractions write no such file.
int IncompleteEntry(const char* command, uint32_t index);

std::optional<uint32_t> EntryIndexOption(const char* command, const CliArgs& args, const DatArchive& archive,
    int& exitCode);

// The start of every command that acts on one entry: exactly one ARCHIVE
// argument, the archive opened and its --index entry. nullopt after the
// message, with exitCode set.
struct OpenedEntry {
    std::unique_ptr<DatArchive> archive;
    uint32_t index = 0;
};
std::optional<OpenedEntry> OpenArchiveEntry(const char* command, const CliArgs& args, int& exitCode);

// Entry `index`'s content, decompressed and classified on the way, whatever
// its type. nullopt after a message that names the entry and says why.
std::optional<ByteBuffer> ReadEntryContent(const char* command, DatArchive& archive, uint32_t index);

// Writes a command's output file; "-" is standard output. A failure prints
// "vellumark-cli <command>: cannot write "<path>": <reason>" and returns false.
bool WriteOutputFile(const char* command, const std::string& path, std::span<const uint8_t> bytes);

// Writes `bytes` to standard output in binary; false (after a message) when
// the bytes could not all be written.
bool WriteStandardOutput(const char* command, std::span<const uint8_t> bytes);

// The last check of every command: whatever was printed reached standard
// output. Returns exitCode, or 1 after a message when it did not.
int FinishStandardOutput(int exitCode);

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
