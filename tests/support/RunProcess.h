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

} // namespace vm::test
