#pragma once
// Benchmarks come in pairs: "<Group>/ours" and "<Group>/ref:<library>". The
// report pairs them and prints our figure, the reference's and the ratio, so
// every number is relative to a peer measured in the same run.

#include <string>

namespace vm::bench {

// The table takes the median of a benchmark's repetitions, or, for the
// benchmarks whose names start with `prefix`, their mean: where runs fall in
// groups far apart, the median stands for whichever group holds the middle
// run and may compare one program's fast group with another's slow one.
void ReportMeanOf(const std::string& prefix);

// Runs every registered benchmark (honouring Google Benchmark's flags) and
// prints the comparison table. Returns the process exit code.
int RunAndReport(int argc, char** argv);

} // namespace vm::bench
