/*
 * Builds the path of the benchmark folder under the system temp folder and asks for its creation
 * on each call; an existing folder is left alone.
 */
#include "bench/BenchFolder.h"

#include <string>

#if defined(__unix__)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vm::bench {
namespace fs = std::filesystem;

fs::path BenchFolder()
{
#if defined(__unix__)
    const fs::path dir = fs::temp_directory_path() / ("vellumark-bench-" + std::to_string(::getuid()));
    ::mkdir(dir.c_str(), 0700);
#else
    const fs::path dir = fs::temp_directory_path() / "vellumark-bench";
    fs::create_directories(dir);
#endif
    return dir;
}

} // namespace vm::bench
