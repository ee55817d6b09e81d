// Commands whose engines are not in this build yet.

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/ImageExport.h"

#include <iostream>

namespace vm::cli {

// ParseCommandArgs runs before the notice, so when it yields nothing its exitCode is returned and
// the notice is not printed. Otherwise the result is kExitFailure.
int RunExport(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    if (!ParseCommandArgs("export", raw, {{"--index", ""}, {"--output", "-o"}}, exitCode))
        return exitCode;
    std::cerr << "vellumark-cli export: not available yet\n";
    return kExitFailure;
}

int RunDump(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    if (!ParseCommandArgs("dump", raw, {}, exitCode))
        return exitCode;
    std::cerr << "vellumark-cli dump: not available yet\n";
    return kExitFailure;
}

// Gives nullopt whatever the format name.
std::optional<std::string> ImageExtensionForFormat(const std::string&) { return std::nullopt; }

// Sets error on every call, so a caller always has a reason to print.
bool ExportTextureAsImage(std::span<const uint8_t>, const std::string&, std::string& error)
{
    error = "image export is not available";
    return false;
}

} // namespace vm::cli
