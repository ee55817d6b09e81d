/*
 * Turns a byte sequence into literals and back-references for an encoder that asks for them in
 * batches. Fill drives the work: it asks FindAt for the best match at the current position, may
 * look one byte ahead for a longer one, and appends the token it settles on. FindAt enters
 * positions into the hash chains as it goes, so searches have to move forward through the data.
 * The position, the chains and a held-over match live in the object, which lets the next Fill call
 * resume where the last one stopped.
 */
#include "writer/Lz77Matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vm {

namespace {

constexpr unsigned kHashBits = 15;
constexpr size_t kWindow = 32768; // chain slots; a power of two at least maxDistance

} // namespace

// Only a view of the data is kept, so the bytes must outlive the matcher. The distance is capped
// at the window because prev_ reuses a slot after kWindow positions, and older links are gone by
// then. In literals-only mode the tables stay empty, as Fill does not search at all.
Lz77Matcher::Lz77Matcher(std::span<const uint8_t> data, const Lz77Settings& settings)
    : data_(data)
    , settings_(settings)
{
    settings_.minLength = std::max<uint32_t>(settings_.minLength, 3);
    settings_.maxDistance = std::min<uint32_t>(settings_.maxDistance, kWindow);
    settings_.chainDepth = std::max<uint32_t>(settings_.chainDepth, 1);
    if (!settings_.literalsOnly) {
        head_.assign(size_t(1) << kHashBits, 0);
        prev_.assign(kWindow, 0);
    }
}

// Needs p + 2 inside the data. The top bits of the product are kept because all three bytes
// influence them.
uint32_t Lz77Matcher::Hash(size_t p) const
{
    uint32_t v = uint32_t(data_[p]) << 16 | uint32_t(data_[p + 1]) << 8 | data_[p + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

void Lz77Matcher::InsertUpTo(size_t p)
{
    // With 10 bytes this is 8, so positions 0 to 7 are hashed. Later positions are only counted as
    // inserted.
    const size_t last = data_.size() >= 3 ? data_.size() - 2 : 0; // positions with 3 bytes
    for (; inserted_ < p; ++inserted_) {
        if (inserted_ >= last)
            continue;
        uint32_t h = Hash(inserted_);
        // The old head must be saved as this position's link before it is replaced, or the rest of
        // the chain would be lost.
        prev_[inserted_ & (kWindow - 1)] = head_[h];
        head_[h] = uint32_t(inserted_ + 1);
    }
}

// Both ranges must hold `limit` bytes. They may overlap: in a run of one byte, position 1 matches
// position 0 at distance 1 for the whole run.
uint32_t Lz77Matcher::MatchLength(size_t a, size_t b, uint32_t limit) const
{
    const uint8_t* x = data_.data() + a;
    const uint8_t* y = data_.data() + b;
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t u, v;
        std::memcpy(&u, x + n, 8);
        std::memcpy(&v, y + n, 8);
        if (u != v)
            return n + uint32_t(std::countr_zero(u ^ v) / 8); // little-endian: first differing byte
        n += 8;
    }
    while (n < limit && x[n] == y[n])
        ++n;
    return n;
}

// The longest match for position p among the chained earlier positions with
// the same hash; p itself is entered afterwards.
Lz77Matcher::Match Lz77Matcher::FindAt(size_t p, uint32_t depth)
{
    // Also enters the positions that the last match jumped over, so later searches can refer to
    // them.
    InsertUpTo(p);
    Match best;
    const size_t left = data_.size() - p;
    const uint32_t limit = uint32_t(std::min<size_t>(settings_.maxLength, left));
    if (limit >= settings_.minLength && left >= 3) {
        const uint8_t* const data = data_.data();
        uint32_t candidate = head_[Hash(p)]; // position + 1
        // Chains run from newest to oldest, so the first candidate that is too far away ends the
        // search.
        while (candidate != 0 && p - (candidate - 1) <= settings_.maxDistance && depth-- > 0) {
            const size_t c = candidate - 1;
            // Only a candidate that agrees at the current best length's end
            // can beat it: compare the 4 bytes ending there first.
            bool promising;
            // best.length is below limit here, since reaching limit ends the loop, so reading the
            // byte at that offset stays inside the data.
            if (best.length >= 4) {
                uint32_t a, b;
                std::memcpy(&a, data + c + best.length - 3, 4);
                std::memcpy(&b, data + p + best.length - 3, 4);
                promising = a == b && data[c + best.length] == data[p + best.length];
            } else {
                promising = data[c + best.length] == data[p + best.length];
            }
            if (promising) {
                uint32_t length = MatchLength(c, p, limit);
                // Strictly longer, so among equal lengths the nearest candidate wins.
                if (length > best.length) {
                    best = {length, uint32_t(p - c)};
                    if (length >= settings_.niceLength || length == limit)
                        break;
                }
            }
            const uint32_t next = prev_[c & (kWindow - 1)];
            // Each step must lead to an earlier position; this keeps the walk finite.
            if (next >= candidate)
                break;
            candidate = next;
        }
    }
    InsertUpTo(p + 1);
    // Different bytes can share a hash, so a match of 1 or 2 bytes may turn up. Length 0 tells
    // Fill that there is none.
    if (best.length < settings_.minLength)
        best = {};
    return best;
}

void Lz77Matcher::Fill(std::vector<Lz77Token>& tokens, size_t limit)
{
    const size_t size = data_.size();
    while (tokens.size() < limit && pos_ < size) {
        if (settings_.literalsOnly) {
            tokens.push_back({0, data_[pos_++]});
            continue;
        }
        // The held-over position is already in the chains, so searching it again would find the
        // position itself at distance 0. Its saved result has to be used.
        Match match = havePending_ ? pending_ : FindAt(pos_, settings_.chainDepth);
        havePending_ = false;
        if (match.length == 0) {
            tokens.push_back({0, data_[pos_++]});
            continue;
        }
        // With length 3 here and 5 at the next byte, a literal goes out and the 5 is held over. On
        // the next turn it can be beaten in the same way.
        if (match.length < settings_.lazyLength && pos_ + 1 < size) {
            // A longer match one byte later is worth a literal first.
            const uint32_t depth
                = match.length >= settings_.goodLength ? settings_.chainDepth / 4 : settings_.chainDepth;
            // A quarter of a chain depth below 4 is 0, so at least one candidate is still tried.
            Match next = FindAt(pos_ + 1, std::max<uint32_t>(depth, 1));
            if (next.length > match.length) {
                tokens.push_back({0, data_[pos_++]});
                pending_ = next;
                havePending_ = true;
                continue;
            }
        }
        tokens.push_back({match.length, match.distance});
        pos_ += match.length;
    }
}

} // namespace vm
