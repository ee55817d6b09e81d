#pragma once
// A deliberately plain decoder of compressed entry streams for the decoder
// tests: one bit at a time from the stored words, every code through the
// HuffmanTable lookup, every match copied byte by byte, no windows, derived
// tables, fast loops or short cuts. Streams on which the real decoder and
// this one disagree show a fault in the real decoder's speed-ups.
//
// It makes the same choices as the real decoder where the format leaves
// them open: a symbol outside its alphabet fails, and a declared length the
// stored bits cannot produce is refused.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vm::test {

struct PlainDecodeResult {
    std::optional<std::vector<uint8_t>> content;
    uint32_t declaredLength = 0;
};

PlainDecodeResult PlainDecode(std::span<const uint8_t> stored);

} // namespace vm::test
