#include "cli/CliCommon.h"

#include "archive/ContentType.h"
#include "archive/MessageSink.h"
#include "cli/Commands.h"

#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace vm::cli {
namespace {

class StderrMessages : public MessageSink {
public:
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override
    {
        std::cerr << text << '\n';
    }
};

StderrMessages gStderrMessages;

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
    std::string error;
    auto parsed = CliArgs::Parse(args, specs, error);
    if (!parsed) {
        exitCode = UsageError(command, error);
        return std::nullopt;
    }
    if (parsed->Has("--help")) {
        for (const Command& c : AllCommands())
            if (std::strcmp(c.name, command) == 0)
                std::cout << c.usage;
        exitCode = kExitOk;
        return std::nullopt;
    }
    return parsed;
}

std::unique_ptr<DatArchive> OpenArchiveOrReport(const std::string& path)
{
    auto archive = std::make_unique<DatArchive>(&gStderrMessages);
    if (archive->Open(path) == 0) {
        if (archive->IsOpen())
            std::cerr << "vellumark-cli: \"" << path << "\" holds no entries\n";
        return nullptr;
    }
    return archive;
}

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
    if (*value >= archive.EntryCount()) {
        std::cerr << "vellumark-cli " << command << ": entry " << *value << " does not exist (the archive has "
                  << archive.EntryCount() << " entries, 0 to " << archive.EntryCount() - 1 << ")\n";
        exitCode = kExitFailure;
        return std::nullopt;
    }
    return uint32_t(*value);
}

std::string DefaultExportName(const ArchiveEntry& entry)
{
    return std::to_string(entry.index) + "_" + std::string(ContentTypeName(LoadContentType(entry)));
}

const char* RawExtension(int32_t contentType)
{
    switch (contentType) {
    case Amp:
    case Sound: return ".mp3";
    case Text: return ".txt";
    case DDS: return ".dds";
    default: return ".raw";
    }
}

ProgressBar::ProgressBar(const char* label, uint64_t total)
    : label_(label)
    , total_(total)
    , enabled_(isatty(2) != 0)
{
}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(uint64_t done)
{
    if (!enabled_ || total_ == 0)
        return;
    const int permille = int(done * 1000 / total_);
    if (permille == lastPermille_)
        return;
    lastPermille_ = permille;
    constexpr int kWidth = 40;
    const int filled = permille * kWidth / 1000;
    std::string bar(size_t(filled), '#');
    bar.resize(kWidth, '-');
    std::fprintf(stderr, "\r%s [%s] %5.1f%% (%llu/%llu)", label_, bar.c_str(), permille / 10.0,
        static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_));
    std::fflush(stderr);
}

void ProgressBar::Finish()
{
    if (enabled_ && lastPermille_ >= 0) {
        std::fputs("\n", stderr);
        lastPermille_ = -1;
    }
    enabled_ = false;
}

} // namespace vm::cli
