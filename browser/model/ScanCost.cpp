/*
 * Measures cost as differences between clock readings. ProgramStarted sets the wall clock's
 * origin, ScanStarted stores both CPU readings, and Report reads all clocks again and subtracts.
 * Report belongs on the same thread as ScanStarted, because the thread clock measures whichever
 * thread calls it.
 */
#include "browser/model/ScanCost.h"

#include <cstdio>
#include <ctime>

namespace vm {
namespace {

enum class CpuClock { InterfaceThread, Process };

// CPU time used so far by the calling thread or the whole process; -1 where
// the system cannot tell.
double CpuMilliseconds(CpuClock clock)
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t {};
    clock_gettime(clock == CpuClock::InterfaceThread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds both become milliseconds: 2 s and 500000 ns give 2000.5.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#else
    (void)clock;
    // After ScanStarted, the report then shows -1.0 for the totals and 0.0 for the differences.
    return -1;
#endif
}

} // namespace

void ScanCost::ProgramStarted() { start_ = std::chrono::steady_clock::now(); }

void ScanCost::ScanStarted()
{
    scanInterfaceMs_ = CpuMilliseconds(CpuClock::InterfaceThread);
    scanProcessMs_ = CpuMilliseconds(CpuClock::Process);
}

std::string ScanCost::Report() const
{
    const double interfaceMs = CpuMilliseconds(CpuClock::InterfaceThread);
    const double processMs = CpuMilliseconds(CpuClock::Process);
    // The cast truncates, so 1999.9 ms is reported as 1999.
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    char text[320];
    std::snprintf(text, sizeof text,
        "scan: %lld ms wall, interface thread %.1f ms CPU, process %.1f ms CPU; "
        "since the scan started: interface thread %.1f ms CPU, process %.1f ms CPU",
        static_cast<long long>(wall.count()), interfaceMs, processMs, interfaceMs - scanInterfaceMs_,
        processMs - scanProcessMs_);
    return text;
}

} // namespace vm
