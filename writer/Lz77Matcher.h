#pragma once
// LZ77 match finder with hash chains over a 32 KiB window, for the stream
// encoder. Produces literals and (length, distance) matches in order, a
// bounded number at a time, so a block's symbols can be coded before the
// next block is searched.

#include <cstdint>
#include <span>
#include <vector>

namespace vm {

struct Lz77Token {
    uint32_t length = 0; // 0 for a literal
    uint32_t value = 0;  // the literal byte, or the match distance
};

struct Lz77Settings {
    uint32_t minLength = 3; // at least 3 (matches are found through 3-byte hashes)
    uint32_t maxLength = 258;
    uint32_t maxDistance = 32768;
    uint32_t chainDepth = 128; // candidates tried per position
    uint32_t niceLength = 128; // a match this long ends the search
    // A match shorter than this is held back while the next position is
    // searched for a longer one (0: take every match at once).
    uint32_t lazyLength = 16;
    // When the held-back match is at least this long, the next position is
    // searched with a quarter of the chain depth.
    uint32_t goodLength = 8;
    bool literalsOnly = false;
};

class Lz77Matcher {
public:
    Lz77Matcher(std::span<const uint8_t> data, const Lz77Settings& settings);

    // Appends tokens until `tokens` holds `limit` or the data is used up.
    void Fill(std::vector<Lz77Token>& tokens, size_t limit);
    bool done() const { return pos_ >= data_.size(); }

private:
    struct Match {
        uint32_t length = 0;
        uint32_t distance = 0;
    };

    Match FindAt(size_t p, uint32_t depth);
    void InsertUpTo(size_t p);
    uint32_t Hash(size_t p) const;
    uint32_t MatchLength(size_t a, size_t b, uint32_t limit) const;

    std::span<const uint8_t> data_;
    Lz77Settings settings_;
    size_t pos_ = 0;
    size_t inserted_ = 0; // positions below this are in the hash chains
    bool havePending_ = false;
    Match pending_;
    // Positions + 1 (0: none), so 32-bit entries cover content up to 4 GiB.
    std::vector<uint32_t> head_;
    std::vector<uint32_t> prev_;
};

} // namespace vm
