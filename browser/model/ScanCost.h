#pragma once
// For benchmarks (vellumark --quit-after-scan): what a scan cost, in wall
// time from the program's start and in CPU time of the interface thread and
// of the whole process, from the start and from the scan's start (after the
// window's start-up and the table read).

#include <chrono>
#include <string>

namespace vm {

class ScanCost {
public:
    // On the interface thread, which the thread's CPU time is measured on.
    void ProgramStarted();
    void ScanStarted();
    // "scan: W ms wall, interface thread T ms CPU, process P ms CPU; since
    // the scan started: interface thread t ms CPU, process p ms CPU".
    std::string Report() const;

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    double scanInterfaceMs_ = 0;
    double scanProcessMs_ = 0;
};

} // namespace vm
