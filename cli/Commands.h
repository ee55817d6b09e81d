#pragma once
// The commands of vellumark-cli. Each takes its arguments (after the command
// name) and returns the exit status: 0 success, 1 failure, 2 usage error
// (diff: 0 the same, 1 different, 2 trouble or a usage error).

#include <string>
#include <vector>

namespace vm::cli {

struct Command {
    const char* name;
    const char* summary;
    const char* usage; // full help text of the command
    int (*run)(const std::vector<std::string>& args);
    // The status when the output could not be written.
    int troubleStatus = 1;
};

const std::vector<Command>& AllCommands();

int RunInfo(const std::vector<std::string>& args);
int RunList(const std::vector<std::string>& args);
int RunScan(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunExtractAll(const std::vector<std::string>& args);
int RunExport(const std::vector<std::string>& args);
int RunThumbnails(const std::vector<std::string>& args);
int RunDump(const std::vector<std::string>& args);
int RunMakeSample(const std::vector<std::string>& args);
int RunDiff(const std::vector<std::string>& args);

} // namespace vm::cli
