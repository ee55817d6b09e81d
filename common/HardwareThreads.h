#pragma once
// How many threads the machine runs at once for this process.

namespace vm {

// The processors this process may run on (its affinity mask on Linux, so
// that `taskset` or a container's CPU set is respected), else the hardware
// threads the system reports; at least 1.
unsigned UsableHardwareThreads();

} // namespace vm
