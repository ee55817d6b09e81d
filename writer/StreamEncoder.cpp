/*
 * Turns content, or a ready list of LZ77 tokens, into the compressed entry stream. Both entry
 * points clamp the options, write an 8-bit head, pass batches of (c + 1) * 4096 tokens to
 * PutBlock, and finish with the content length. EncodeStream draws its tokens from an Lz77Matcher;
 * EncodeParse checks the caller's tokens and slices them. PutBlock goes over a batch twice, first
 * counting symbols and then writing them, because a block's codes precede its symbols. All output
 * passes through one StreamBitWriter per call; only the constant lookup tables, built on first
 * use, outlive a call.
 */
#include "writer/StreamEncoder.h"

#include "archive/DecodeTables.h"
#include "archive/HuffmanTable.h"
#include "common/ByteReader.h"
#include "writer/CodeLengths.h"
#include "writer/Lz77Matcher.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vm {

namespace {

// Writes fields most significant bit first into 32-bit little-endian words.
class StreamBitWriter {
public:
    // Takes 0 to 32 bits. With at most 31 pending, acc_ never needs more than 63 bits, and one
    // word written per call is enough to bring count_ below 32 again.
    void Put(uint32_t value, unsigned bits)
    {
        // Zero bits are common here: symbols without extra bits, and the sole symbol of an
        // alphabet. The mask below would shift by 64 for them, which is undefined.
        if (bits == 0)
            return;
        acc_ = (acc_ << bits) | (value & (uint64_t(-1) >> (64 - bits)));
        count_ += bits;
        if (count_ >= 32) {
            count_ -= 32;
            PutWord(uint32_t(acc_ >> count_));
        }
    }
    // Pads the last word with zero bits.
    void Flush()
    {
        if (count_ > 0)
            PutWord(uint32_t(acc_ << (32 - count_)));
        count_ = 0;
    }
    // Bypasses acc_, so pending bits must be flushed first or the word would land ahead of them.
    void PutWord(uint32_t word)
    {
        uint8_t le[4];
        StoreLE32(le, word);
        bytes_.insert(bytes_.end(), le, le + 4);
    }
    void Reserve(size_t n) { bytes_.reserve(n); }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    // Bits above count_ are leftovers of words already written; the casts to 32 bits drop them.
    uint64_t acc_ = 0;
    unsigned count_ = 0; // pending bits in acc_, below 32 between calls
};

// One block code: the lengths it transmits (symbols 0..N-1) and the code
// words. A single used symbol is sent as symbol N-1 of an alphabet with no
// lengths, which decodes without reading bits.
struct BlockCode {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
};

BlockCode MakeBlockCode(std::span<const uint32_t> freqs, unsigned maxLength)
{
    BlockCode code;
    size_t used = 0, last = 0;
    for (size_t s = 0; s < freqs.size(); ++s)
        if (freqs[s] > 0) {
            ++used;
            last = s;
        }
    // An unused alphabet, such as the distances of a block of literals, is sent as N = 0 and its
    // codes are never looked up.
    if (used == 0)
        return code;
    // If only symbol 65 occurs, 66 zero lengths are sent, and each use of the symbol then writes
    // no bits.
    if (used == 1) {
        code.lengths.assign(last + 1, 0);
        code.codes.assign(last + 1, 0);
        return code;
    }
    // Cutting the alphabet after the last used symbol keeps trailing zero lengths out of the
    // description.
    code.lengths = BuildCodeLengths(freqs.first(last + 1), maxLength);
    code.codes.resize(code.lengths.size());
    AssignPrefixCodes(code.lengths, code.codes);
    return code;
}

// Sends N and the lengths of symbols N-1 down to 0. Runs of equal lengths are
// split into pieces of 1..8 so that the code-length code spends the fewest bits.
void PutCodeDescription(StreamBitWriter& out, const std::vector<uint8_t>& lengths)
{
    static const std::vector<uint32_t> clcCodes = [] {
        std::vector<uint32_t> codes(256);
        AssignPrefixCodes(CodeLengthCodeLengths(), codes);
        return codes;
    }();
    const auto& clcLengths = CodeLengthCodeLengths();
    // Packs a run of 1..8 and a length of 0..31 into one byte value: a run of 3 codes of length 7
    // is 2 * 32 + 7 = 71.
    auto clcSymbol = [](uint32_t run, uint32_t length) { return (run - 1) * 32 + length; };

    const size_t n = lengths.size();
    out.Put(uint32_t(n), 16);
    // i counts the symbols still to be sent, so the next one is i - 1.
    size_t i = n;
    while (i > 0) {
        const uint32_t length = lengths[i - 1];
        size_t run = 1;
        while (run < i && lengths[i - 1 - run] == length)
            ++run;
        // cost[r]: fewest bits for r equal lengths; piece[r]: the last piece.
        std::vector<uint32_t> cost(run + 1, std::numeric_limits<uint32_t>::max());
        std::vector<uint32_t> piece(run + 1, 0);
        cost[0] = 0;
        // A run of 10 needs at least two pieces; 8 + 2, 5 + 5 and the other splits compete by
        // their total code lengths, not by the number of pieces.
        for (size_t r = 1; r <= run; ++r)
            for (uint32_t k = 1; k <= 8 && k <= r; ++k) {
                uint32_t c = cost[r - k] + clcLengths[clcSymbol(k, length)];
                if (c < cost[r]) {
                    cost[r] = c;
                    piece[r] = k;
                }
            }
        // Follows piece[] back from the full run. All pieces carry the same length, so their order
        // does not matter.
        for (size_t r = run; r > 0; r -= piece[r]) {
            uint32_t s = clcSymbol(piece[r], length);
            out.Put(clcCodes[s], clcLengths[s]);
        }
        i -= run;
    }
}

// Index into kLengthBase of a table length 3..258.
uint32_t LengthIndex(uint32_t tableLength)
{
    static const std::array<uint8_t, 259> index = [] {
        std::array<uint8_t, 259> t {};
        for (uint32_t k = 0; k < kLengthSymbolCount; ++k)
            for (uint32_t n = kLengthBase[k]; n < 259 && (k + 1 == kLengthSymbolCount || n < kLengthBase[k + 1]); ++n)
                t[n] = uint8_t(k);
        return t;
    }();
    return index[tableLength];
}

// Distance symbol of a distance 1..32768: direct for the first 256, then
// by 128-byte steps (every base above 256 is 1 more than a multiple of 128).
uint32_t DistanceIndex(uint32_t distance)
{
    static const std::array<uint8_t, 512> index = [] {
        std::array<uint8_t, 512> t {};
        auto symbolOf = [](uint32_t d) {
            uint32_t s = 0;
            while (s + 1 < kDistanceSymbolCount && kDistanceBase[s + 1] <= d)
                ++s;
            return uint8_t(s);
        };
        for (uint32_t d = 1; d <= 256; ++d)
            t[d - 1] = symbolOf(d);
        // Slot i stands for distances i * 128 + 1 to (i + 1) * 128. Slots 0 and 1 stay unused, as
        // the direct half covers those distances.
        for (uint32_t i = 2; i < 256; ++i)
            t[256 + i] = symbolOf(i * 128 + 1);
        return t;
    }();
    // Distance 1000 gives 999 >> 7 = 7, the slot for 897..1024.
    return distance <= 256 ? index[distance - 1] : index[256 + ((distance - 1) >> 7)];
}

void PutBlock(StreamBitWriter& out, std::span<const Lz77Token> tokens, uint32_t addend, uint32_t sizeCode,
    unsigned maxLength)
{
    std::array<uint32_t, kFirstLengthSymbol + kLengthSymbolCount> litFreq {};
    std::array<uint32_t, kDistanceSymbolCount> distFreq {};
    for (const Lz77Token& t : tokens) {
        if (t.length == 0) {
            ++litFreq[t.value];
        } else {
            // Maps match lengths M + 1 .. M + 256 to table lengths 3..258: with M = 0 a match of 3
            // bytes has table length 5. The writing loop must use the same mapping, or it would
            // meet symbols that were given no code.
            ++litFreq[kFirstLengthSymbol + LengthIndex(t.length + 2 - addend)];
            ++distFreq[DistanceIndex(t.value)];
        }
    }
    const BlockCode lit = MakeBlockCode(litFreq, maxLength);
    const BlockCode dist = MakeBlockCode(distFreq, maxLength);
    PutCodeDescription(out, lit.lengths);
    PutCodeDescription(out, dist.lengths);
    out.Put(sizeCode, 4);
    for (const Lz77Token& t : tokens) {
        if (t.length == 0) {
            out.Put(lit.codes[t.value], lit.lengths[t.value]);
            continue;
        }
        const uint32_t tableLength = t.length + 2 - addend;
        const uint32_t k = LengthIndex(tableLength);
        const uint32_t s = kFirstLengthSymbol + k;
        out.Put(lit.codes[s], lit.lengths[s]);
        // The extra bits hold the offset from the symbol's base and directly follow its code.
        out.Put(tableLength - kLengthBase[k], kLengthExtraBits[k]);
        const uint32_t d = DistanceIndex(t.value);
        out.Put(dist.codes[d], dist.lengths[d]);
        out.Put(t.value - kDistanceBase[d], kDistanceExtraBits[d]);
    }
}

Lz77Settings SettingsFor(const StreamEncoderOptions& options, uint32_t addend)
{
    struct Effort {
        uint32_t depth;
        uint32_t nice;
        uint32_t lazy;
        uint32_t good;
    };
    // One row per level, 1 to 9, in the order depth, nice, lazy, good.
    static constexpr Effort kEfforts[] = {{4, 16, 0, 0}, {8, 32, 0, 0}, {16, 32, 0, 0}, {16, 32, 8, 4}, {32, 64, 16, 8},
        {128, 128, 16, 8}, {256, 258, 32, 16}, {1024, 258, 128, 32}, {4096, 258, 258, 32}};
    const Effort& effort = kEfforts[std::clamp(options.level, 1u, 9u) - 1];
    Lz77Settings s;
    // Matches are M + 1 .. M + 256 bytes long; shorter than 3 is not worth a match here.
    s.minLength = std::max<uint32_t>(3, addend + 1);
    s.maxLength = addend + 256;
    s.maxDistance = kMaxDistance;
    s.chainDepth = effort.depth;
    s.niceLength = std::min(effort.nice + addend, s.maxLength);
    // Zero must stay zero: adding the addend would turn on the holding back of matches at levels 1
    // to 3.
    s.lazyLength = effort.lazy == 0 ? 0 : std::min(effort.lazy + addend, s.maxLength);
    s.goodLength = effort.good + addend;
    s.literalsOnly = options.literalsOnly;
    return s;
}

} // namespace

std::vector<uint8_t> EncodeStream(std::span<const uint8_t> content, const StreamEncoderOptions& options)
{
    if (content.size() > std::numeric_limits<uint32_t>::max())
        return {};
    const uint32_t addend = std::min(options.minMatchAddend, 15u);
    const uint32_t sizeCode = std::min(options.blockSizeCode, 15u);
    const unsigned maxLength = std::clamp(options.maxCodeLength, 1u, unsigned(kMaxCodeLength));

    StreamBitWriter out;
    out.Reserve(content.size() / 2 + 64);
    // Empty content still yields 8 bytes: these 8 bits padded to a word, then a zero length word.
    out.Put(0, 4); // not interpreted
    out.Put(addend, 4);
    Lz77Matcher matcher(content, SettingsFor(options, addend));
    const size_t blockSymbols = size_t(sizeCode + 1) * 4096;
    std::vector<Lz77Token> tokens;
    tokens.reserve(blockSymbols);
    // Every block but the last holds exactly its symbol count: the decoder
    // moves to the next block only when the count is used up.
    while (!matcher.done()) {
        tokens.clear();
        matcher.Fill(tokens, blockSymbols);
        PutBlock(out, tokens, addend, sizeCode, maxLength);
    }
    out.Flush();
    out.PutWord(uint32_t(content.size()));
    // bytes() returns a reference, so without the move the whole buffer would be copied.
    return std::move(out.bytes());
}

std::vector<uint8_t> EncodeParse(std::span<const Lz77Token> tokens, uint64_t contentLength,
    const StreamEncoderOptions& options)
{
    if (contentLength > std::numeric_limits<uint32_t>::max())
        return {};
    const uint32_t addend = std::min(options.minMatchAddend, 15u);
    const uint32_t sizeCode = std::min(options.blockSizeCode, 15u);
    const unsigned maxLength = std::clamp(options.maxCodeLength, 1u, unsigned(kMaxCodeLength));
    // Checked before anything is written, since PutBlock indexes its tables with these values
    // unchecked. Matches shorter than 3 bytes pass when M is 0 or 1, although EncodeStream does
    // not search for them.
    for (const Lz77Token& t : tokens) {
        const bool fits = t.length == 0
            ? t.value < kFirstLengthSymbol
            : t.length >= addend + 1 && t.length <= addend + 256 && t.value >= 1 && t.value <= kMaxDistance;
        if (!fits)
            return {};
    }

    StreamBitWriter out;
    out.Reserve(tokens.size() + 64);
    out.Put(0, 4); // not interpreted
    out.Put(addend, 4);
    const size_t blockSymbols = size_t(sizeCode + 1) * 4096;
    // The last slice may be shorter; an empty parse writes no block.
    for (size_t first = 0; first < tokens.size(); first += blockSymbols)
        PutBlock(out, tokens.subspan(first, std::min(blockSymbols, tokens.size() - first)), addend, sizeCode,
            maxLength);
    out.Flush();
    // Stored as passed in, so contentLength has to equal the number of bytes the tokens stand for.
    out.PutWord(uint32_t(contentLength));
    return std::move(out.bytes());
}

} // namespace vm
