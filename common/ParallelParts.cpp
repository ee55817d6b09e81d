/*
 * Decides how many parts a pass gets, then runs them on the calling thread and its helpers, which
 * draw part numbers from one shared counter until none are left.
 */
#include "common/ParallelParts.h"

#include "common/HardwareThreads.h"
#include "common/ThreadName.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vm {

unsigned PartsFor(size_t n, size_t minPerPart)
{
    if (UsableHardwareThreads() < 2)
        return 1;
    // With 1000 items and a minimum of 300 this gives 3; 100 items give 0, which the clamp raises
    // to 1.
    const size_t byItems = minPerPart == 0 ? n : n / minPerPart;
    return unsigned(std::clamp<size_t>(byItems, 1, kMaxParallelParts));
}

void RunParts(unsigned parts, size_t n, const std::function<void(unsigned part, size_t begin, size_t end)>& work)
{
    parts = std::max(parts, 1u);
    std::atomic<unsigned> nextPart {0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto takeParts = [&] {
        for (unsigned part = nextPart.fetch_add(1, std::memory_order_relaxed); part < parts;
             part = nextPart.fetch_add(1, std::memory_order_relaxed)) {
            try {
                // Ten items in 4 parts begin at 0, 3, 6 and 8.
                work(part, PartBegin(part, parts, n), PartBegin(part + 1, parts, n));
            } catch (...) {
                // An exception leaving a helper thread would end the process, so it is kept here
                // and the remaining parts still run.
                const std::lock_guard<std::mutex> guard(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    const unsigned threads = std::min({UsableHardwareThreads(), kMaxParallelThreads, parts});
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&takeParts] {
                NameThisThread("vm-parts");
                takeParts();
            });
        } catch (const std::system_error&) {
            break; // the threads already started and this one take every part
        }
    }
    takeParts();
    // The helpers use this function's locals by reference; once joined, `failure` can be read
    // without the lock.
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vm
