#pragma once
// Where the benchmarks keep the files they make once per machine.

#include <filesystem>

namespace vm::bench {

// This user's folder for benchmark files in the temp folder (on POSIX
// vellumark-bench-UID, mode 0700): a folder shared by every user would be
// owned by whoever ran first, and others could not write there.
std::filesystem::path BenchFolder();

} // namespace vm::bench
