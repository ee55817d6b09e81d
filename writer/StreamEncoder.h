#pragma once
// Encoder of the compressed entry stream that Decode (archive/Decode.h)
// reads: LZ77 matches over a 32 KiB window and per-block prefix codes.

#include "writer/Lz77Matcher.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vm {

struct StreamEncoderOptions {
    // M: every match length of the stream is its table length - 2 + M, so
    // matches run from M + 1 to M + 256 bytes. 0..15.
    unsigned minMatchAddend = 2;
    // c: every block holds (c + 1) * 4096 symbols, the last one fewer. 0..15.
    unsigned blockSizeCode = 15;
    // Search effort 1..9: hash-chain depth from 4 to 4096 candidates per
    // position; from 4 on a short match is given up for a literal when the
    // next position starts a longer one.
    unsigned level = 6;
    // Only literals, no matches.
    bool literalsOnly = false;
    // Longest code length used, 1..31; raised where an alphabet needs more.
    unsigned maxCodeLength = 15;
};

// The stored bytes for `content`: the bit stream padded to whole 32-bit
// words, then the content length as the last word. Out-of-range options are
// clamped. Empty when the content is 4 GiB or longer (its length does not
// fit the length word).
std::vector<uint8_t> EncodeStream(std::span<const uint8_t> content, const StreamEncoderOptions& options = {});

// The stored bytes for a content of `contentLength` bytes given as its LZ77
// parse: the same literals and matches, in blocks of the options' size, with
// codes built for each block (the options' level and literalsOnly do not
// apply). Every literal must be a byte value, and every match M + 1 .. M +
// 256 bytes long and reach 1 to 32,768 bytes back; empty when a token does
// not or the length is 4 GiB or more.
std::vector<uint8_t> EncodeParse(std::span<const Lz77Token> tokens, uint64_t contentLength,
    const StreamEncoderOptions& options = {});

} // namespace vm
