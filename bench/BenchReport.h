#pragma once
// Benchmarks come in pairs: "<Group>/ours" and "<Group>/ref:<library>". The
// report pairs them and prints our figure, the reference's and the ratio, so
// every number is relative to a peer measured in the same run.

namespace vm::bench {

// Runs every registered benchmark (honouring Google Benchmark's flags) and
// prints the comparison table. Returns the process exit code.
int RunAndReport(int argc, char** argv);

} // namespace vm::bench
