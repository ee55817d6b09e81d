/*
 * Counts the processors in the caller's affinity mask on Linux, otherwise asks the standard
 * library.
 */
#include "common/HardwareThreads.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vm {

unsigned UsableHardwareThreads()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
#endif
    // hardware_concurrency may return 0 for "unknown".
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace vm
