#include "cli/Commands.h"
namespace vm::cli {
int RunMakeSample(const std::vector<std::string>&) { return 1; }
}
