#pragma once
// 100,000 small entries of 300 to 2,000 bytes cut from the real payloads
// (two of text for one of binary), each compressed on its own as a pair of
// matched streams (MatchedStreams.h). Made once and kept in the benchmarks'
// temp folder.

#include <cstdint>
#include <span>
#include <vector>

namespace vm::bench {

constexpr uint32_t kSmallEntryCount = 100000;

struct SmallEntries {
    struct Entry {
        uint32_t rawSize;
        uint32_t deflateOffset, deflateSize; // in `deflate`
        uint32_t oursOffset, oursSize;       // in `ours`
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> deflate;
    std::vector<uint8_t> ours;
    uint64_t rawBytes = 0;
    uint64_t symbols = 0;

    std::span<const uint8_t> Deflate(const Entry& e) const { return {deflate.data() + e.deflateOffset, e.deflateSize}; }
    std::span<const uint8_t> Ours(const Entry& e) const { return {ours.data() + e.oursOffset, e.oursSize}; }
};

const SmallEntries& GetSmallEntries();

} // namespace vm::bench
