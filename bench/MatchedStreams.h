#pragma once
// A payload compressed twice with the same LZ77 parse: as a raw DEFLATE
// stream by zlib at level 6, and in our stream format re-encoded from the
// literals and matches zlib chose (ParseDeflate), in blocks of 16,384
// symbols as zlib's are. Both decoders then decode the same symbols and
// copy the same matches; "matching density" in the decode benchmarks means
// this. What differs is only each format's own coding around the parse:
// its prefix codes and code descriptions.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm::bench {

struct MatchedStreams {
    std::vector<uint8_t> deflate; // raw DEFLATE, zlib level 6
    std::vector<uint8_t> ours;    // our format, the same parse
    uint64_t symbols = 0;         // literals and matches in each
};

// Exits with a message when a step fails (the payload must come back).
MatchedStreams MakeMatchedStreams(std::span<const uint8_t> payload);

// MakeMatchedStreams(), kept in the benchmarks' temp folder under `name`.
MatchedStreams CachedMatchedStreams(const std::string& name, std::span<const uint8_t> payload);

} // namespace vm::bench
