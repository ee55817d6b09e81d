// make-sample: writes the sample archive.

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "writer/SampleArchive.h"

#include <iostream>

namespace vm::cli {

int RunMakeSample(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("make-sample", raw, {}, exitCode);
    // exitCode carries the status to return only when no arguments come back.
    if (!args)
        return exitCode;
    // No path and two paths both end here before anything is written, which also makes
    // positional()[0] below valid.
    if (args->positional().size() != 1)
        return UsageError("make-sample", "expected one OUT path");
    std::string error;
    if (!WriteSampleArchive(args->positional()[0], error)) {
        std::cerr << "vellumark-cli make-sample: cannot write \"" << args->positional()[0] << "\": " << error << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace vm::cli
