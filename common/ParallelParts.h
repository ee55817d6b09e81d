#pragma once
// Splits a long pass over an array into contiguous parts that run at once on
// the processors this process may use. Passes over entry tables of millions
// of records are bound by memory, and one thread leaves much of the memory
// system idle; short passes stay on the calling thread.

#include <algorithm>
#include <cstddef>
#include <functional>

namespace vm {

// The most parts a pass is split into: beyond this the memory system, not
// the processors, sets the pace.
constexpr unsigned kMaxParallelParts = 4;

// How many parts a pass over `n` items gets: one per usable processor (at
// most kMaxParallelParts) while each part keeps at least `minPerPart` items;
// at least 1.
unsigned PartsFor(size_t n, size_t minPerPart);

// Where part `part` of `parts` begins in [0, n); part `parts` begins at n.
inline size_t PartBegin(unsigned part, unsigned parts, size_t n)
{
    return n / parts * part + std::min<size_t>(part, n % parts);
}

// Runs work(part, begin, end) for parts 0 .. parts - 1, which split [0, n)
// into contiguous ranges in order (PartBegin). Part 0 runs on the calling
// thread, the others on threads of their own (on the calling thread when no
// thread can be started); returns when every part has ended, rethrowing the
// first exception a part threw.
void RunParts(unsigned parts, size_t n, const std::function<void(unsigned part, size_t begin, size_t end)>& work);

} // namespace vm
