#pragma once
// What the commands share: opening an archive with messages on standard
// error, usage errors, a progress bar, and the file names of extracted entries.

#include "archive/ArchiveEntry.h"
#include "archive/DatArchive.h"
#include "cli/CliArgs.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace vm::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "vellumark-cli <command>: <message>" and the hint to --help; returns 2.
int UsageError(const char* command, const std::string& message);

// Parses the command's arguments; prints help and returns nullopt with
// exitCode 0 on --help, or prints the usage error with exitCode 2.
std::optional<CliArgs> ParseCommandArgs(const char* command, const std::vector<std::string>& args,
    std::vector<OptionSpec> specs, int& exitCode);

// Opens the archive; the messages a user must see go to standard error.
// nullptr (after the message) when the archive cannot be used.
std::unique_ptr<DatArchive> OpenArchiveOrReport(const std::string& path);

// Reads an --index option that must name an entry of the archive.
std::optional<uint32_t> EntryIndexOption(const char* command, const CliArgs& args, const DatArchive& archive,
    int& exitCode);

// "<index>_<TypeName>": the default export name of an entry.
std::string DefaultExportName(const ArchiveEntry& entry);
// ".mp3", ".txt", ".dds" or ".raw" by content type.
const char* RawExtension(int32_t contentType);

// A one-line progress bar on standard error, drawn only when it is a terminal.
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
