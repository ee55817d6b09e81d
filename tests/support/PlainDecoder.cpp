/*
 * Decodes a stored stream into a zero-filled buffer of its declared length, which is read from the
 * last whole word. The front holds 4 skipped bits and a 4-bit addend for match lengths. Each block
 * then brings a literal/length table, a distance table and a symbol budget. PlainBits keeps the
 * one read position that table reading, symbol lookup and extra bits advance, so the order of
 * these calls is the order of the fields in the stream.
 */
#include "tests/support/PlainDecoder.h"

#include "archive/Decode.h"
#include "archive/DecodeTables.h"
#include "archive/HuffmanTable.h"

#include <algorithm>

namespace vm::test {

namespace {

// Bits of the stored words, most significant bit of each word first; zero
// past the last word.
class PlainBits {
public:
    explicit PlainBits(std::span<const uint8_t> words)
        : words_(words)
    {
    }

    // Bit 33, for example, lies in word 1 and is shifted down by 30, so it is that word's second
    // highest bit.
    uint32_t Bit(uint64_t at) const
    {
        const uint64_t word = at / 32;
        if (word >= words_.size() / 4)
            return 0;
        const uint32_t value = uint32_t(words_[4 * word]) | uint32_t(words_[4 * word + 1]) << 8
            | uint32_t(words_[4 * word + 2]) << 16 | uint32_t(words_[4 * word + 3]) << 24;
        return (value >> (31 - at % 32)) & 1;
    }

    uint32_t Peek32() const
    {
        uint32_t w = 0;
        for (unsigned i = 0; i < 32; ++i)
            w = w << 1 | Bit(position_ + i);
        return w;
    }

    uint32_t Read(unsigned n)
    {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v = v << 1 | Bit(position_++);
        return v;
    }

    void Skip(unsigned n) { position_ += n; }

private:
    std::span<const uint8_t> words_;
    uint64_t position_ = 0;
};

bool ReadTable(PlainBits& bits, HuffmanTable& table, HuffmanScratch& scratch)
{
    const uint32_t n = bits.Read(16);
    std::vector<uint8_t> lengths(n, 0);
    uint32_t remaining = n;
    while (remaining > 0) {
        const HuffmanHit hit = CodeLengthCode().Lookup(bits.Peek32());
        bits.Skip(hit.length);
        // One symbol holds a run and a length: 69 is 2 * 32 + 5, so three lengths of 5. The run is
        // cut to what remains, which keeps the index from passing below 0.
        const uint32_t run = std::min(hit.symbol / 32 + 1, remaining);
        for (uint32_t k = 0; k < run; ++k)
            lengths[--remaining] = uint8_t(hit.symbol % 32);
    }
    return table.Build(lengths, scratch);
}

// The symbol the table decodes at the reader's position, its bits consumed.
std::optional<uint32_t> Lookup(PlainBits& bits, const HuffmanTable& table)
{
    const HuffmanHit hit = table.Lookup(bits.Peek32());
    if (!hit.found)
        return std::nullopt;
    bits.Skip(hit.length);
    return hit.symbol;
}

} // namespace

PlainDecodeResult PlainDecode(std::span<const uint8_t> stored)
{
    PlainDecodeResult result;
    if (stored.size() < 8)
        return result;
    // Bytes after the last whole word are ignored: 14 stored bytes leave 12, with the length in
    // bytes 8 to 11.
    const std::span<const uint8_t> words = stored.first(stored.size() / 4 * 4);
    const size_t last = words.size() - 4;
    const uint32_t total = uint32_t(words[last]) | uint32_t(words[last + 1]) << 8 | uint32_t(words[last + 2]) << 16
        | uint32_t(words[last + 3]) << 24;
    result.declaredLength = total;
    // Checked before the buffer is allocated; declaredLength is already set, so a refusal still
    // reports it.
    if (total > kMaxDeclaredLength || total > MaxDecodableLength(words.size()))
        return result;

    std::vector<uint8_t> out(total, 0);
    PlainBits bits(words);
    bits.Skip(4);
    const uint32_t addend = bits.Read(4);
    size_t pos = 0;
    HuffmanScratch scratch;
    HuffmanTable litLen;
    HuffmanTable distance;
    while (pos < total) {
        if (!ReadTable(bits, litLen, scratch) || !ReadTable(bits, distance, scratch))
            return result;
        // The budget is 4096 to 65536 symbols, a match counting as one; full output ends the block
        // early.
        const uint32_t symbols = (bits.Read(4) + 1) * 4096;
        for (uint32_t i = 0; i < symbols && pos < total; ++i) {
            const std::optional<uint32_t> symbol = Lookup(bits, litLen);
            if (!symbol)
                return result;
            if (*symbol < kFirstLengthSymbol) {
                out[pos++] = uint8_t(*symbol);
                continue;
            }
            const uint32_t k = *symbol - kFirstLengthSymbol;
            if (k >= kLengthSymbolCount)
                return result;
            const uint32_t length = kLengthBase[k] + bits.Read(kLengthExtraBits[k]) - 2 + addend;
            const std::optional<uint32_t> d = Lookup(bits, distance);
            if (!d || *d >= kDistanceSymbolCount)
                return result;
            const uint32_t back = kDistanceBase[*d] + bits.Read(kDistanceExtraBits[*d]);
            // Unlike the failures above, a match that overruns the output or reaches before its
            // start still returns content: the bytes so far, then zeros.
            if (length > total - pos || back > pos) {
                result.content = std::move(out);
                return result;
            }
            // Copying upwards byte by byte lets a match overlap itself: back 1 with length 4
            // repeats the previous byte four times.
            for (uint32_t j = 0; j < length; ++j, ++pos)
                out[pos] = out[pos - back];
        }
    }
    result.content = std::move(out);
    return result;
}

} // namespace vm::test
