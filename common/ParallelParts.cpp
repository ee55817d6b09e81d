#include "common/ParallelParts.h"

#include "common/HardwareThreads.h"
#include "common/ThreadName.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vm {

unsigned PartsFor(size_t n, size_t minPerPart)
{
    const size_t byItems = minPerPart == 0 ? n : n / minPerPart;
    const size_t parts = std::min<size_t>({size_t(UsableHardwareThreads()), size_t(kMaxParallelParts), byItems});
    return unsigned(std::max<size_t>(parts, 1));
}

void RunParts(unsigned parts, size_t n, const std::function<void(unsigned part, size_t begin, size_t end)>& work)
{
    parts = std::max(parts, 1u);
    std::mutex failureLock;
    std::exception_ptr failure;
    auto run = [&](unsigned part) {
        try {
            work(part, PartBegin(part, parts, n), PartBegin(part + 1, parts, n));
        } catch (...) {
            const std::lock_guard<std::mutex> guard(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<unsigned> leftOver;
    threads.reserve(parts);
    leftOver.reserve(parts);
    for (unsigned part = 1; part < parts; ++part) {
        try {
            threads.emplace_back([&run, part] {
                NameThisThread("vm-parts");
                run(part);
            });
        } catch (const std::system_error&) {
            leftOver.push_back(part);
        }
    }
    run(0);
    for (unsigned part : leftOver)
        run(part);
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vm
