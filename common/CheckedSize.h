#pragma once
// Overflow-checked size arithmetic for sizes that come from untrusted headers.

#include <cstdint>
#include <limits>
#include <optional>

namespace vm {

[[nodiscard]] inline std::optional<uint64_t> CheckedMul(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
        return std::nullopt;
    return a * b;
}

// A size that this process may allocate in one piece, or nullopt.
[[nodiscard]] inline std::optional<size_t> AllocatableSize(std::optional<uint64_t> n)
{
    if (!n || *n > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
        return std::nullopt;
    return static_cast<size_t>(*n);
}

} // namespace vm
