/*
 * Parses the make-sample arguments, then returns 1 without writing any file.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"
namespace vm::cli {
int RunMakeSample(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    if (!ParseCommandArgs("make-sample", raw, {}, exitCode))
        return exitCode;
    return 1;
}
}
