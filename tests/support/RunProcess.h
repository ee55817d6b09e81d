#pragma once
// Runs a program and captures its exit status, standard output and standard
// error (for tests of the command-line tools).

#include <string>
#include <vector>

namespace vm::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// How to run a program in the harsher conditions tests need.
struct ProcessOptions {
    // Standard output goes to this file (for example /dev/full) instead of
    // being captured.
    std::string stdoutPath;
    // Files the program writes may not grow beyond this many bytes; writing
    // past it fails (EFBIG) instead of killing the program. Negative: none.
    long long fileSizeLimit = -1;
    // Runs as this user (and group) when the tests run as root; negative:
    // as the tests.
    int unprivilegedUser = -1;
    // Environment variables the program starts without (for example
    // DISPLAY, to run a window program where there is no display).
    std::vector<std::string> unsetEnvironment;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
    const ProcessOptions& options);

// Starts a program in the background with its output discarded; the
// process id, or -1.
int StartProcess(const std::string& program, const std::vector<std::string>& args);
// Waits for a started program; its exit status, or 128 + the signal.
int WaitProcess(int pid);

} // namespace vm::test
