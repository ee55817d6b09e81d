/*
 * Carries out the steps the commands share, from parsing options to checking that the output
 * arrived. A command parses first, which also sets the quiet flag a ProgressBar reads when it is
 * built, then opens its archive and may go on to read one entry. Steps that fail report it on
 * standard error, and those that take exitCode set it, so the caller only has to return. Standard
 * output is left to help and results, which is why its state can be checked once at the end.
 */
#include "cli/CliCommon.h"

#include "archive/ContentType.h"
#include "archive/MessageSink.h"
#include "archive/ScanThread.h"
#include "cli/Commands.h"
#include "common/SafeFileWriter.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// Lets ProgressBar use one spelling on every platform.
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace vm::cli {
namespace {

class StderrMessages : public MessageSink {
public:
    // Only the text is passed on; the other two arguments are ignored.
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override { std::cerr << text << '\n'; }
};

// Lives as long as the program, since every archive opened here is given a pointer to it.
StderrMessages gStderrMessages;
// Set anew by each ParseCommandArgs and read through QuietMode.
bool gQuiet = false;

// The --index option, which must name an entry of the archive.
std::optional<uint32_t> EntryIndexOption(const char* command, const CliArgs& args, const DatArchive& archive,
    int& exitCode)
{
    auto text = args.Value("--index");
    if (!text) {
        exitCode = UsageError(command, "--index N is required");
        return std::nullopt;
    }
    auto value = CliArgs::ParseUnsigned(*text);
    if (!value) {
        exitCode = UsageError(command, "--index takes a whole number, not '" + *text + "'");
        return std::nullopt;
    }
    // Compared before the value is narrowed to 32 bits, or 4294967296 would pass as entry 0. The
    // message can subtract 1 from the count because OpenArchiveArgument refuses an archive without
    // entries.
    if (*value >= archive.EntryCount()) {
        std::cerr << "vellumark-cli " << command << ": entry " << *value << " does not exist (the archive has "
                  << archive.EntryCount() << " entries, 0 to " << archive.EntryCount() - 1 << ")\n";
        exitCode = kExitFailure;
        return std::nullopt;
    }
    return uint32_t(*value);
}

} // namespace

int UsageError(const char* command, const std::string& message)
{
    std::cerr << "vellumark-cli " << command << ": " << message << "\n"
              << "Try 'vellumark-cli " << command << " --help'.\n";
    return kExitUsage;
}

std::optional<CliArgs> ParseCommandArgs(const char* command, const std::vector<std::string>& args,
    std::vector<OptionSpec> specs, int& exitCode)
{
    specs.push_back({"--help", "-h", false});
    specs.push_back({"--quiet", "-q", false});
    std::string error;
    auto parsed = CliArgs::Parse(args, specs, error);
    // Comes before the --help check, so --help beside an unknown option still ends as a usage
    // error.
    if (!parsed) {
        exitCode = UsageError(command, error);
        return std::nullopt;
    }
    gQuiet = parsed->Has("--quiet");
    // Help also returns nullopt, and only exitCode tells it from an error.
    if (parsed->Has("--help")) {
        for (const Command& c : AllCommands())
            if (std::strcmp(c.name, command) == 0)
                std::cout << c.usage;
        exitCode = kExitOk;
        return std::nullopt;
    }
    return parsed;
}

bool QuietMode() { return gQuiet; }

std::optional<CliArgs> ParseArchiveCommandArgs(const char* command, const std::vector<std::string>& args,
    std::vector<OptionSpec> specs, int& exitCode)
{
    auto parsed = ParseCommandArgs(command, args, std::move(specs), exitCode);
    if (parsed && parsed->positional().size() != 1) {
        exitCode = UsageError(command, "expected one ARCHIVE");
        return std::nullopt;
    }
    return parsed;
}

std::unique_ptr<DatArchive> OpenArchiveArgument(const CliArgs& args, int& exitCode)
{
    // at(0) relies on ParseArchiveCommandArgs having checked that there is one positional.
    auto archive = OpenArchivePath(args.positional().at(0), false);
    if (!archive)
        exitCode = kExitFailure;
    return archive;
}

std::unique_ptr<DatArchive> OpenArchivePath(const std::string& path, bool emptyAllowed)
{
    auto archive = std::make_unique<DatArchive>(&gStderrMessages);
    // A result of 0 covers both a failed open and an empty archive, and IsOpen tells them apart.
    // Only the empty one needs a message here.
    if (archive->Open(path) == 0 && !(emptyAllowed && archive->IsOpen())) {
        if (archive->IsOpen())
            std::cerr << "vellumark-cli: \"" << path << "\" holds no entries\n";
        return nullptr;
    }
    return archive;
}

std::optional<unsigned> JobsOption(const char* command, const CliArgs& args, int& exitCode)
{
    auto text = args.Value("--jobs");
    if (!text)
        return 0u;
    auto jobs = CliArgs::ParseUnsigned(*text);
    // 0 is refused when typed because it is the value returned when the option is absent.
    if (!jobs || *jobs == 0 || *jobs > 256) {
        exitCode = UsageError(command, "--jobs takes a number from 1 to 256, not '" + *text + "'");
        return std::nullopt;
    }
    return unsigned(*jobs);
}

std::optional<EntryArgument> ReadEntryArgument(const char* command, const CliArgs& args, int& exitCode)
{
    EntryArgument read;
    read.archive = OpenArchiveArgument(args, exitCode);
    if (!read.archive)
        return std::nullopt;
    auto index = EntryIndexOption(command, args, *read.archive, exitCode);
    if (!index)
        return std::nullopt;
    read.index = *index;

    EntryContent entry = read.archive->ReadEntryAtIndex(read.index);
    // Tested before the content, because an entry cut short may still have some.
    if (!entry.storedComplete) {
        // Extractions write no file whose missing bytes would read as zeros.
        std::cerr << "vellumark-cli " << command << ": entry " << read.index
                  << ": its stored bytes run past the end of the file or cannot be read\n";
        exitCode = kExitFailure;
        return std::nullopt;
    }
    if (!entry.content) {
        const ArchiveEntry& e = read.archive->entries()[read.index];
        std::cerr << "vellumark-cli " << command << ": entry " << read.index << " has no content"
                  << (e.contentFlag == 0 ? " (an MFTBase entry)" : " (it cannot be read or decoded)") << "\n";
        exitCode = kExitFailure;
        return std::nullopt;
    }
    // Moved out, so the bytes outlive the local entry and go to the caller together with the open
    // archive.
    read.content = std::move(*entry.content);
    return read;
}

bool WriteStandardOutput(const char* command, std::span<const uint8_t> bytes)
{
#ifdef _WIN32
    // In text mode Windows would write every 0A byte as 0D 0A and spoil binary output.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Cleared so that an old error is not reported. If the failing call sets none, the message
    // falls back to EIO.
    errno = 0;
    // The flush is part of the test because fwrite may only fill the buffer, and a full disk then
    // shows up only here. Empty input skips fwrite but is still flushed.
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        || std::fflush(stdout) != 0) {
        std::cerr << "vellumark-cli " << command
                  << ": cannot write to standard output: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
        return false;
    }
    return true;
}

bool WriteOutputFile(const char* command, const std::string& path, std::span<const uint8_t> bytes,
    std::optional<FileIdentity> archiveFile)
{
    if (path == "-") {
        // Without archiveFile there is nothing to compare, and the output is accepted.
        if (archiveFile && IdentityOfStandardOutput() == archiveFile) {
            std::cerr << "vellumark-cli " << command
                      << ": cannot write to standard output: it is the archive being read\n";
            return false;
        }
        return WriteStandardOutput(command, bytes);
    }
    WriteOptions options;
    // Passed as an identity rather than a path, so another path to the same file can be
    // recognised.
    options.protectedFile = archiveFile;
    const WriteOutcome outcome = WriteFileSafely(path, bytes, options);
    if (!outcome.ok()) {
        std::cerr << "vellumark-cli " << command << ": cannot write \"" << path << "\": " << outcome.message << "\n";
        return false;
    }
    return true;
}

// Both tests are needed: an earlier failed write leaves the stream's error flag set, while a last
// flush with nothing left to write can succeed.
int FinishStandardOutput(int exitCode, int failureCode)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout))
        return exitCode;
    std::cerr << "vellumark-cli: cannot write to standard output: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
    return failureCode;
}

void RunFullScan(DatArchive& archive, unsigned decoders)
{
    ProgressBar bar("Scanning", archive.EntryCount());
    std::atomic<bool> stop {false};
    BackgroundScan scan;
    // The callback ignores its own arguments and draws from the archive's counter. It and the scan
    // refer to bar and stop, so Join has to come before they go out of scope. Nothing sets stop,
    // so the scan runs to its end.
    scan.Start(
        archive, [&](uint32_t, uint32_t) { bar.Update(archive.counters().filesRead.load()); }, &stop, {}, decoders);
    scan.Join();
    bar.Finish();
}

// The label is kept as a pointer and must outlive the bar. Descriptor 2 is standard error, and
// whether to draw is settled here once, so --quiet has to be parsed before.
ProgressBar::ProgressBar(const char* label, uint64_t total)
    : label_(label)
    , total_(total)
    , enabled_(isatty(2) != 0 && !QuietMode())
{
}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(uint64_t done)
{
    if (!enabled_ || total_ == 0)
        return;
    // Progress in thousandths, redrawn only when it changes, so a large archive does not flood the
    // terminal. 2000 of 8000 gives 250, which fills 10 of the 40 cells and prints 25.0%.
    const int permille = int(done * 1000 / total_);
    if (permille == lastPermille_)
        return;
    lastPermille_ = permille;
    constexpr int kWidth = 40;
    const int filled = permille * kWidth / 1000;
    std::string bar(size_t(filled), '#');
    bar.resize(kWidth, '-');
    // The carriage return goes back to the start of the line, so each drawing covers the last.
    std::fprintf(stderr, "\r%s [%s] %5.1f%% (%llu/%llu)", label_, bar.c_str(), permille / 10.0,
        static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_));
    std::fflush(stderr);
}

// Ends the line only if a bar was drawn. Disabling it makes a second call, such as the
// destructor's, do nothing, and later Updates draw nothing.
void ProgressBar::Finish()
{
    if (enabled_ && lastPermille_ >= 0) {
        std::fputs("\n", stderr);
        lastPermille_ = -1;
    }
    enabled_ = false;
}

} // namespace vm::cli
