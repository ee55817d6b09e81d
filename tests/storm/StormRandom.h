#pragma once
// The storm's random numbers: SplitMix64, so that a seed gives the same
// sequence with every compiler and standard library.

#include <cstdint>

namespace vm::storm {

class StormRandom {
public:
    explicit StormRandom(uint64_t seed)
        : state_(seed)
    {
    }

    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 .. n-1; 0 when n is 0.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : uint32_t(Next() % n); }
    int Between(int low, int high) { return low + int(Below(uint32_t(high - low + 1))); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }

private:
    uint64_t state_;
};

} // namespace vm::storm
