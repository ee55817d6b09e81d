// make-sample: writes the sample archive.

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "writer/SampleArchive.h"

namespace vm::cli {

int RunMakeSample(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("make-sample", raw, {}, exitCode);
    if (!args)
        return exitCode;
    if (args->positional().size() != 1)
        return UsageError("make-sample", "expected one OUT path");
    // Built in memory and written whole, as every other file: a full disk
    // or an interruption never leaves a cut-short archive. "-" is standard
    // output.
    return WriteOutputFile("make-sample", args->positional()[0], BuildSampleArchive()) ? kExitOk : kExitFailure;
}

} // namespace vm::cli
