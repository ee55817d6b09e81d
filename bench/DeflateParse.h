#pragma once
// The LZ77 parse inside a raw DEFLATE stream (RFC 1951): the literals and
// matches its blocks carry, in order. The decode benchmarks encode the same
// parse in our stream format, so that both decoders are given the same
// symbols to decode and copy and only the codes around them differ.
// Plain and slow (one bit at a time): it runs once per payload.

#include "writer/Lz77Matcher.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vm::bench {

// The tokens of the stream (a match as its length and distance, a literal
// as length 0 and its byte); nullopt when the stream is malformed.
std::optional<std::vector<Lz77Token>> ParseDeflate(std::span<const uint8_t> stream);

} // namespace vm::bench
