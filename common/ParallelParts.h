#pragma once
// Splits a long pass over an array into contiguous parts that threads on
// the processors this process may use take one after the other. Passes over
// entry tables of millions of records are bound by memory, and one thread
// leaves much of the memory system idle; short passes stay on the calling
// thread. There are more parts than threads, so that a thread the system
// starts late or holds back leaves its parts to the others instead of
// making them all wait for it.

#include <algorithm>
#include <cstddef>
#include <functional>

namespace vm {

// The most threads a pass runs on: beyond this the memory system, not the
// processors, sets the pace.
constexpr unsigned kMaxParallelThreads = 4;
// The most parts a pass is split into.
constexpr unsigned kMaxParallelParts = 16;

// How many parts a pass over `n` items gets: as many as keep at least
// `minPerPart` items each, at most kMaxParallelParts, at least 1; and 1 when
// this process may run on one processor only.
unsigned PartsFor(size_t n, size_t minPerPart);

// Where part `part` of `parts` begins in [0, n); part `parts` begins at n.
inline size_t PartBegin(unsigned part, unsigned parts, size_t n)
{
    return n / parts * part + std::min<size_t>(part, n % parts);
}

// Runs work(part, begin, end) for parts 0 .. parts - 1, which split [0, n)
// into contiguous ranges in order (PartBegin), on the calling thread and up
// to kMaxParallelThreads - 1 more (fewer when fewer processors may be used,
// none when no thread can be started), each taking the next part not yet
// taken; returns when every part has ended, rethrowing the first exception
// a part threw. Which thread runs a part must not matter to the result.
void RunParts(unsigned parts, size_t n, const std::function<void(unsigned part, size_t begin, size_t end)>& work);

} // namespace vm
