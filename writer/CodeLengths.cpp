#include "writer/CodeLengths.h"

#include <algorithm>
#include <numeric>

namespace vm {

std::vector<uint8_t> BuildCodeLengths(std::span<const uint32_t> freqs, unsigned maxLength)
{
    std::vector<uint8_t> lengths(freqs.size(), 0);
    // Used symbols by ascending frequency (ties by symbol, for determinism).
    std::vector<uint32_t> symbols;
    for (uint32_t s = 0; s < freqs.size(); ++s)
        if (freqs[s] > 0)
            symbols.push_back(s);
    const size_t n = symbols.size();
    if (n == 0)
        return lengths;
    if (n == 1) {
        lengths[symbols[0]] = 1;
        return lengths;
    }
    std::stable_sort(symbols.begin(), symbols.end(), [&](uint32_t a, uint32_t b) { return freqs[a] < freqs[b]; });
    while ((uint64_t(1) << maxLength) < n)
        ++maxLength;

    // Huffman tree by the two-queue method: leaves 0..n-1 in ascending
    // weight, internal nodes n.. created in ascending weight.
    std::vector<uint64_t> weight(2 * n - 1);
    std::vector<uint32_t> parent(2 * n - 1, 0);
    for (size_t i = 0; i < n; ++i)
        weight[i] = freqs[symbols[i]];
    size_t leaf = 0, node = n;
    for (size_t next = n; next < 2 * n - 1; ++next) {
        uint32_t pick[2];
        for (uint32_t& p : pick) {
            if (leaf < n && (node >= next || weight[leaf] <= weight[node]))
                p = uint32_t(leaf++);
            else
                p = uint32_t(node++);
        }
        weight[next] = weight[pick[0]] + weight[pick[1]];
        parent[pick[0]] = parent[pick[1]] = uint32_t(next);
    }
    // Depths from the root (the last node) down.
    std::vector<uint32_t> depth(2 * n - 1, 0);
    for (size_t i = 2 * n - 2; i-- > 0;)
        depth[i] = depth[parent[i]] + 1;

    // depth[i] of leaf i; lengths by ascending frequency.
    std::vector<uint32_t> len(depth.begin(), depth.begin() + n);
    const uint64_t capacity = uint64_t(1) << maxLength;
    uint64_t kraft = 0;
    for (uint32_t& l : len) {
        l = std::min<uint32_t>(l, maxLength);
        kraft += capacity >> l;
    }
    // Cut codes overfill the code space: lengthen the rarest of the longest
    // codes that can still grow, which frees the least space each time.
    while (kraft > capacity) {
        size_t best = n;
        for (size_t i = 0; i < n; ++i)
            if (len[i] < maxLength && (best == n || len[i] > len[best]))
                best = i;
        kraft -= capacity >> (len[best] + 1);
        ++len[best];
    }
    // Give room that is left back to the most frequent symbols.
    for (size_t i = n; i-- > 0;) {
        while (len[i] > 1 && kraft + (capacity >> len[i]) <= capacity) {
            kraft += capacity >> len[i];
            --len[i];
        }
    }
    // Shortest lengths to the most frequent symbols.
    std::sort(len.begin(), len.end(), std::greater<>());
    for (size_t i = 0; i < n; ++i)
        lengths[symbols[i]] = uint8_t(len[i]);
    return lengths;
}

} // namespace vm
