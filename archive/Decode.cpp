#include "archive/Decode.h"

#include "archive/BitReader.h"
#include "archive/DecodeTables.h"
#include "archive/HuffmanTable.h"
#include "common/ByteReader.h"

#include <algorithm>
#include <array>
#include <cstring>

// The stream: 4 unused bits, 4 bits minMatchAddend (M), then blocks until the
// declared length is reached. A block is a literal/length code description,
// a distance code description, 4 bits c, and at most (c + 1) * 4096 symbols.
//
// Each block's two HuffmanTables are the reference decoders of its codes.
// For speed the symbol loop first looks at an 11-bit table derived from
// them whose entries already carry what the symbol means (literal byte, or
// match length base and extra-bit count, or distance base and extra-bit
// count). An entry is taken from the HuffmanTable lookup of the same bits,
// and only where that lookup does not depend on bits beyond the first 11;
// everything else is marked slow and goes through the HuffmanTable itself.
// Both paths therefore decode exactly the same symbols.

#if defined(__GNUC__)
#define VM_NOINLINE __attribute__((noinline))
#else
#define VM_NOINLINE
#endif

// On x86-64 the symbol loop is built a second time for processors with
// BMI2, whose shifts take their count from any register and leave the flags
// alone; the choice is made once, at run time.
#if defined(__GNUC__) && defined(__x86_64__)
#define VM_DECODE_BMI2 1
#define VM_TARGET_BMI2 __attribute__((target("bmi2")))
#else
#define VM_DECODE_BMI2 0
#endif

namespace vm {

namespace {

constexpr unsigned kLitLenBits = 11;
constexpr unsigned kDistanceBits = 11;

// Entry of a derived table: bits 0..7 the bits to consume (code and extra
// bits together), bits 8..12 the extra-bit count, bit 14 slow, bit 15
// literal, bits 16..31 the literal byte or the length or distance base.
// Keeping the total in the low byte lets the decoder drop the bits straight
// from the entry; the extra bits' value is taken off that critical path.
constexpr uint32_t kSlow = 0x4000;
constexpr uint32_t kLiteral = 0x8000;

// The counts stay below 64, so masking with 63 keeps them whole; it is also
// the mask a 64-bit shift applies, which lets the compiler feed the entry to
// the shift directly, one step less on the path from one code to the next.
inline uint32_t BitsOf(uint32_t entry) { return entry & 0x3f; }
inline uint32_t ExtraBitsOf(uint32_t entry) { return (entry >> 8) & 0x1f; }

// The meaning of a literal/length symbol; kSlow for symbols beyond 284.
uint32_t LitLenEntry(uint32_t symbol, uint32_t codeLength, uint32_t addend)
{
    if (symbol < kFirstLengthSymbol)
        return symbol << 16 | kLiteral | codeLength;
    uint32_t k = symbol - kFirstLengthSymbol;
    if (k >= kLengthSymbolCount)
        return kSlow;
    uint32_t base = kLengthBase[k] - 2 + addend;
    return base << 16 | uint32_t(kLengthExtraBits[k]) << 8 | (codeLength + kLengthExtraBits[k]);
}

// The meaning of a distance symbol; kSlow for symbols beyond 29.
uint32_t DistanceEntry(uint32_t symbol, uint32_t codeLength)
{
    if (symbol >= kDistanceSymbolCount)
        return kSlow;
    return uint32_t(kDistanceBase[symbol]) << 16 | uint32_t(kDistanceExtraBits[symbol]) << 8
        | (codeLength + kDistanceExtraBits[symbol]);
}

// A match entry whose code and extra bits both lie within the table's index
// bits: the extra bits are known from the index, so the entry carries the
// final length or distance and consumes code and extra bits together.
template <unsigned Bits>
uint32_t FoldExtraBits(uint32_t entry, uint32_t index)
{
    if (entry & (kSlow | kLiteral))
        return entry;
    const uint32_t bits = BitsOf(entry);
    const uint32_t extra = ExtraBitsOf(entry);
    if (extra == 0 || bits > Bits)
        return entry;
    const uint32_t value = (index >> (Bits - bits)) & ((1u << extra) - 1);
    return ((entry >> 16) + value) << 16 | bits;
}

// Fills a derived table of 2^Bits entries from a HuffmanTable. `meaning`
// turns (symbol, code length) into an entry.
template <unsigned Bits, typename Meaning>
void DeriveTable(const HuffmanTable& table, std::array<uint32_t, size_t(1) << Bits>& entries, Meaning meaning)
{
    constexpr unsigned kSub = Bits - HuffmanTable::kFastBits;
    const auto& fast = table.fast();
    const auto ranges = table.ranges();
    const auto longSymbols = table.longSymbols();
    for (uint32_t slot = 0; slot < 256; ++slot) {
        const uint32_t first = slot << kSub;
        uint32_t* out = entries.data() + first;
        if (fast[slot].length >= 0) {
            const uint32_t entry = meaning(fast[slot].symbol, uint32_t(fast[slot].length));
            if ((entry & (kSlow | kLiteral)) || ExtraBitsOf(entry) == 0 || BitsOf(entry) > Bits) {
                std::fill_n(out, 1u << kSub, entry);
                continue;
            }
            for (uint32_t m = 0; m < (1u << kSub); ++m)
                out[m] = FoldExtraBits<Bits>(entry, first | m);
            continue;
        }
        // A long code: the lookup picks the first range whose first code is
        // at most W. When that range's codes fit in Bits bits, the choice and
        // the symbol are the same for every W with these leading bits.
        for (uint32_t m = 0; m < (1u << kSub); ++m) {
            uint32_t w = (first | m) << (32 - Bits);
            uint32_t entry = kSlow;
            for (const HuffmanRange& range : ranges) {
                if (range.firstCode <= w) {
                    if (range.length <= Bits) {
                        uint32_t index = range.lastIndex - ((w - range.firstCode) >> (32 - range.length));
                        if (index < longSymbols.size())
                            entry = FoldExtraBits<Bits>(meaning(longSymbols[index], range.length), first | m);
                    }
                    break;
                }
            }
            out[m] = entry;
        }
    }
}

// Bytes a whole-word match copy may write beyond the match.
constexpr size_t kCopySlack = 16;
// The longest match: the largest length base, less 2, plus the largest
// minMatchAddend.
constexpr size_t kMaxMatchLength = 258 - 2 + 15;
// Input bytes one pass of the fast loop may take in at most (four refills),
// and the input a round of passes makes sure of.
constexpr size_t kPassInputBytes = 4 * 7;
constexpr size_t kRoundInputBytes = 1024;
static_assert(kRoundInputBytes / kPassInputBytes >= 3);

inline void Copy8(uint8_t* dst, const uint8_t* src)
{
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
}

// Copies a match of `length` bytes from `distance` bytes back, with the
// result of a byte-by-byte copy. The caller leaves kCopySlack spare bytes
// behind the match: the copy moves whole 8-byte words, at least two, and
// may write up to 15 bytes past the match; those bytes lie before any later
// output and are overwritten by it, or cleared when decoding stops early.
inline void CopyMatch(uint8_t* dst, uint32_t length, uint32_t distance)
{
    const uint8_t* src = dst - distance;
    uint8_t* const end = dst + length;
    if (distance >= 8) [[likely]] {
        // Every word read lies at least 8 bytes back, so it is final.
        Copy8(dst, src);
        Copy8(dst + 8, src + 8);
        if (length > 16) {
            dst += 16;
            src += 16;
            do {
                Copy8(dst, src);
                dst += 8;
                src += 8;
            } while (dst < end);
        }
        return;
    }
    if (distance == 1) {
        uint64_t v = 0x0101010101010101ull * *src;
        do {
            std::memcpy(dst, &v, 8);
            std::memcpy(dst + 8, &v, 8);
            dst += 16;
        } while (dst < end);
        return;
    }
    // A period of 2..7 bytes: once the first (d2 - distance) bytes are in
    // place, where d2 is the smallest multiple of the distance of at least
    // 8, every further byte equals the byte d2 back.
    uint32_t d2 = (8 + distance - 1) / distance * distance;
    uint32_t head = std::min(d2 - distance, length);
    for (uint32_t i = 0; i < head; ++i)
        dst[i] = src[i];
    for (dst += head; dst < end; dst += 8)
        Copy8(dst, dst - d2);
}

enum class BlockEnd { CapReached, Complete, Stopped, Failed };

class StreamDecoder {
public:
    StreamDecoder(std::span<const uint8_t> words, uint8_t* out, size_t total, DecodeObserver* observer = nullptr)
        : window_(words)
        , reader_(window_)
        , out_(out)
        , total_(total)
        , words_(words.data())
        , observer_(observer)
    {
    }

    // Decodes the whole stream. False when it fails (a lookup that lands in
    // no code, a symbol outside its alphabet, no memory for a table); a stop
    // at a match that runs outside the content counts as success.
    bool Run()
    {
        reader_.Consume(4); // not interpreted
        addend_ = reader_.Read(4);
        if (total_ == 0)
            return true;
        // Every block decodes at least one symbol, and every symbol writes at
        // least one byte (match lengths are 1 + M or more) or ends decoding,
        // so this loop ends after at most total_ blocks, also on input that
        // has run out and reads as zeros.
        for (;;) {
            // With only zero bits left, every further block has empty codes
            // and writes zero bytes until the content is complete; the
            // content is zero-filled, so it is complete now. A truncated or
            // damaged entry that declares a huge length thus costs neither
            // the time to decode it byte by byte nor the memory it would
            // touch. Only the bytes a whole-word copy of the last block may
            // have put beyond its end are cleared first.
            if (reader_.OnlyZerosLeft()) {
                ClearCopySlack(out_ + pos_, out_ + total_);
                return true;
            }
            if (!litLen_.Read(reader_, scratch_) || !distance_.Read(reader_, scratch_))
                return false;
            const uint32_t addend = addend_;
            DeriveTable<kLitLenBits>(litLen_, litLenFast_,
                [addend](uint32_t s, uint32_t n) { return LitLenEntry(s, n, addend); });
            DeriveTable<kDistanceBits>(distance_, distanceFast_, DistanceEntry);
            uint32_t symbols = (reader_.Read(4) + 1) * 4096;
            switch (DecodeSymbols(symbols)) {
            case BlockEnd::CapReached:
                if (observer_ && !observer_->BlockDecoded(pos_, size_t(window_.Unconverted() - words_)))
                    return false;
                break;
            case BlockEnd::Complete:
            case BlockEnd::Stopped:
                return true;
            case BlockEnd::Failed:
                return false;
            }
        }
    }

private:
    BlockEnd DecodeSymbols(uint32_t symbols)
    {
#if VM_DECODE_BMI2
        static const bool bmi2 = __builtin_cpu_supports("bmi2");
        if (bmi2)
            return DecodeSymbolsBmi2(symbols);
#endif
        return DecodeSymbolsPlain(symbols);
    }

#if VM_DECODE_BMI2
    VM_NOINLINE VM_TARGET_BMI2 BlockEnd DecodeSymbolsBmi2(uint32_t symbols) { return DecodeSymbolLoops(symbols); }
#endif
    VM_NOINLINE BlockEnd DecodeSymbolsPlain(uint32_t symbols) { return DecodeSymbolLoops(symbols); }

    VM_ALWAYS_INLINE BlockEnd DecodeSymbolLoops(uint32_t symbols)
    {
        // The reader and the output position live in locals through the
        // loop: nothing takes their address, so the byte stores to the
        // output cannot alias them and they stay in registers.
        BitReader in = reader_;
        uint8_t* const out = out_;
        uint8_t* const outEnd = out_ + total_;
        uint8_t* dst = out_ + pos_;
        BlockEnd end = BlockEnd::CapReached;
        // The entry of the next literal/length code is looked up as soon as
        // the previous code is dropped, before the refill: the refill only
        // adds bits behind the at least 11 that are still valid then. Each
        // pass of the loops starts refilled, with at least 56 valid bits.
        uint32_t entry = litLenFast_[in.Buffer() >> (64 - kLitLenBits)];
        uint32_t length = 0;
        uint32_t distance = 0;

        // The fast loop: while the block has at least three symbols left and
        // the output has room for three of the longest matches and the copy
        // slack, neither needs a look per symbol. A pass decodes up to three
        // literals or one match.
        for (;;) {
            const size_t room = size_t(outEnd - dst);
            size_t budget = room > kCopySlack ? std::min<size_t>(symbols, (room - kCopySlack) / kMaxMatchLength) : 0;
            if (budget < 3)
                break;
            // The input too: a pass refills at most four times (a code the
            // derived tables do not cover refills on its own), 7 bytes each,
            // so the refills of the round need no look at the window. After
            // Reserve() the input allows more passes than the three checked
            // above.
            in.Reserve(kRoundInputBytes);
            budget = std::min(budget, in.BytesBeforeLimit() / kPassInputBytes);
            symbols -= uint32_t(budget);
            do {
                if (entry & kSlow) [[unlikely]] {
                    if (!SlowLiteralLength<true>(in, entry)) {
                        end = BlockEnd::Failed;
                        goto done;
                    }
                }
                if (entry & kLiteral) {
                    // Up to three literals of at most 11 bits each, and the
                    // look-up after each, within the 56 valid bits.
                    *dst++ = uint8_t(entry >> 16);
                    in.Drop(BitsOf(entry));
                    entry = litLenFast_[in.Buffer() >> (64 - kLitLenBits)];
                    --budget;
                    if (entry & kLiteral) {
                        *dst++ = uint8_t(entry >> 16);
                        in.Drop(BitsOf(entry));
                        entry = litLenFast_[in.Buffer() >> (64 - kLitLenBits)];
                        --budget;
                        if (entry & kLiteral) {
                            *dst++ = uint8_t(entry >> 16);
                            in.Drop(BitsOf(entry));
                            entry = litLenFast_[in.Buffer() >> (64 - kLitLenBits)];
                            --budget;
                        }
                    }
                    in.RefillWithin();
                    continue;
                }
                if (!ReadMatch<true>(in, entry, length, distance)) {
                    end = BlockEnd::Failed;
                    goto done;
                }
                if (distance > size_t(dst - out)) [[unlikely]] {
                    end = Stop(dst, outEnd);
                    goto done;
                }
                CopyMatch(dst, length, distance);
                dst += length;
                --budget;
            } while (budget >= 3);
            symbols += uint32_t(budget);
        }
        pos_ = size_t(dst - out);
        reader_ = in;
        return DecodeCarefully(symbols);
    done:
        pos_ = size_t(dst - out);
        reader_ = in;
        return end;
    }

    // The symbols left after the fast loop: one at a time, within the
    // block's count and the content's end. Kept apart so that the fast loop
    // has the registers to itself.
    VM_NOINLINE BlockEnd DecodeCarefully(uint32_t symbols)
    {
        BitReader in = reader_;
        uint8_t* const out = out_;
        uint8_t* const outEnd = out_ + total_;
        uint8_t* dst = out_ + pos_;
        BlockEnd end = BlockEnd::CapReached;
        uint32_t entry = litLenFast_[in.Buffer() >> (64 - kLitLenBits)];
        uint32_t length = 0;
        uint32_t distance = 0;
        for (;;) {
            // Symbols that can be decoded before the block's count or the
            // content's end needs a look: one per byte left, as every symbol
            // writes at least one byte (matches trim the round further).
            size_t budget = std::min<size_t>(symbols, size_t(outEnd - dst));
            if (budget == 0) {
                if (dst == outEnd)
                    end = BlockEnd::Complete;
                break;
            }
            symbols -= uint32_t(budget);
            do {
                if (entry & kSlow) [[unlikely]] {
                    if (!SlowLiteralLength<false>(in, entry)) {
                        end = BlockEnd::Failed;
                        goto done;
                    }
                }
                if (entry & kLiteral) {
                    *dst++ = uint8_t(entry >> 16);
                    in.Drop(BitsOf(entry));
                    entry = litLenFast_[in.Buffer() >> (64 - kLitLenBits)];
                    in.Refill();
                    continue;
                }
                if (!ReadMatch<false>(in, entry, length, distance)) {
                    end = BlockEnd::Failed;
                    goto done;
                }
                const size_t room = size_t(outEnd - dst);
                if (distance > size_t(dst - out) || length > room) [[unlikely]] {
                    end = Stop(dst, outEnd);
                    goto done;
                }
                if (room - length >= kCopySlack) {
                    CopyMatch(dst, length, distance);
                } else {
                    const uint8_t* src = dst - distance;
                    for (uint32_t i = 0; i < length; ++i)
                        dst[i] = src[i];
                }
                dst += length;
                // The match wrote more than one byte: keep the symbols left
                // in this round within the room that is left.
                if (budget - 1 > room - length) {
                    symbols += uint32_t(budget - 1 - (room - length));
                    budget = room - length + 1;
                }
            } while (--budget != 0);
        }
    done:
        pos_ = size_t(dst - out);
        reader_ = in;
        return end;
    }

    // A literal/length code the derived table does not cover: decodes it
    // through the HuffmanTable, consumes its code and leaves the symbol's
    // entry, with a code length of 0, in `entry`. False when the bits lead
    // to no code or to no symbol of the alphabet. With kWithin the refill
    // takes its bytes from the window made sure of, so that the fast loop
    // needs no look at the window's bounds and keeps them out of its
    // registers.
    template <bool kWithin>
    VM_ALWAYS_INLINE bool SlowLiteralLength(BitReader& in, uint32_t& entry) const
    {
        uint64_t hit = SlowLookup(litLen_, in.Peek32(), addend_, LitLenEntry);
        entry = uint32_t(hit);
        if (entry & kSlow)
            return false;
        if constexpr (kWithin)
            in.ConsumeWithin(uint32_t(hit >> 32));
        else
            in.Consume(uint32_t(hit >> 32));
        return true;
    }

    // Reads the match whose length code `entry` holds, and its distance;
    // leaves the next literal/length code's entry in `entry` and the reader
    // refilled (within the window made sure of, with kWithin). False when a code leads nowhere.
    template <bool kWithin>
    VM_ALWAYS_INLINE bool ReadMatch(BitReader& in, uint32_t& entry, uint32_t& length, uint32_t& distance) const
    {
        // Length: code and extra bits, at most 11 + 5 of the 56; then the
        // distance code is looked up from the next 11.
        length = (entry >> 16) + TakeExtra(in, entry);
        entry = distanceFast_[in.Buffer() >> (64 - kDistanceBits)];
        if (entry & kSlow) [[unlikely]] {
            if constexpr (kWithin)
                in.RefillWithin();
            else
                in.Refill();
            uint64_t hit = SlowLookup(distance_, in.Peek32(), 0, DistanceLookupEntry);
            entry = uint32_t(hit);
            if (entry & kSlow)
                return false;
            if constexpr (kWithin)
                in.ConsumeWithin(uint32_t(hit >> 32));
            else
                in.Consume(uint32_t(hit >> 32));
        }
        // Distance: at most 11 + 13 more, 40 in all, which leaves the 11
        // bits of the next look-up before the refill.
        distance = (entry >> 16) + TakeExtra(in, entry);
        entry = litLenFast_[in.Buffer() >> (64 - kLitLenBits)];
        if constexpr (kWithin)
            in.RefillWithin();
        else
            in.Refill();
        return true;
    }

    // Clears what whole-word copies may have written past the output so
    // far, for a content that ends here.
    static void ClearCopySlack(uint8_t* dst, uint8_t* outEnd)
    {
        std::memset(dst, 0, std::min(kCopySlack, size_t(outEnd - dst)));
    }

    // Decoding ends at a match that reaches outside the content.
    static BlockEnd Stop(uint8_t* dst, uint8_t* outEnd)
    {
        ClearCopySlack(dst, outEnd);
        return BlockEnd::Stopped;
    }

    // Drops the entry's code and its extra bits (together within the valid
    // bits) and returns the extra bits' value.
    static VM_ALWAYS_INLINE uint32_t TakeExtra(BitReader& in, uint32_t entry)
    {
        const uint32_t bits = BitsOf(entry);
        const uint32_t extra = ExtraBitsOf(entry);
        const uint32_t codeLength = bits - extra;
        // The top `extra` bits after the code; (x >> 1) >> 63 is 0 for extra = 0.
        uint32_t value = uint32_t(((in.Buffer() << codeLength) >> 1) >> (63 - extra));
        in.Drop(bits);
        return value;
    }

    static uint32_t DistanceLookupEntry(uint32_t symbol, uint32_t codeLength, uint32_t)
    {
        return DistanceEntry(symbol, codeLength);
    }

    // A code the derived table does not cover: the HuffmanTable decodes it.
    // Returns the entry of the symbol with a code length of 0 in the low
    // half (kSlow when there is no code or no such symbol) and the code's
    // length, to be consumed, in the high half.
    template <typename Meaning>
    static VM_NOINLINE uint64_t SlowLookup(const HuffmanTable& table, uint32_t w, uint32_t addend, Meaning meaning)
    {
        HuffmanHit hit = table.Lookup(w);
        if (!hit.found)
            return kSlow;
        return uint64_t(hit.length) << 32 | meaning(hit.symbol, 0, addend);
    }

    StreamWindow window_;
    BitReader reader_;
    uint8_t* const out_;
    const size_t total_;
    size_t pos_ = 0;
    const uint8_t* const words_;
    DecodeObserver* const observer_;
    uint32_t addend_ = 0;
    HuffmanScratch scratch_;
    HuffmanTable litLen_;
    HuffmanTable distance_;
    std::array<uint32_t, size_t(1) << kLitLenBits> litLenFast_;
    std::array<uint32_t, size_t(1) << kDistanceBits> distanceFast_;
};

} // namespace

uint32_t DeclaredLength(std::span<const uint8_t> stored)
{
    return stored.size() < 8 ? 0 : LoadLE32(stored, stored.size() / 4 * 4 - 4);
}

uint64_t MaxDecodableLength(size_t storedBytes)
{
    constexpr uint64_t kMaxBlockBytes = uint64_t(16 * 4096) * 271;
    constexpr uint64_t kMinZeroBitMatchBlockBits = 200;
    const uint64_t bits = uint64_t(storedBytes / 4) * 32;
    if (bits <= 8)
        return kMaxBlockBytes;
    // (bits - 8) < 2^35, so the product stays far below 2^64.
    return kMaxBlockBytes * (bits - 8) / kMinZeroBitMatchBlockBits + kMaxBlockBytes;
}

namespace {

// Whole 32-bit words only; 1 to 3 trailing bytes are not part of the stream.
std::span<const uint8_t> StreamWords(std::span<const uint8_t> stored) { return stored.first(stored.size() / 4 * 4); }

bool AcceptedLength(uint32_t declaredLength, size_t wordBytes)
{
    return declaredLength <= kMaxDeclaredLength && declaredLength <= MaxDecodableLength(wordBytes);
}

} // namespace

DecodeResult Decode(std::span<const uint8_t> stored)
{
    DecodeResult result;
    if (stored.size() < 8)
        return result;
    const std::span<const uint8_t> words = StreamWords(stored);
    result.declaredLength = DeclaredLength(words);
    if (!AcceptedLength(result.declaredLength, words.size()))
        return result;

    std::optional<ByteBuffer> content = ByteBuffer::Zeroed(result.declaredLength);
    if (!content)
        return result;
    StreamDecoder decoder(words, content->data(), content->size());
    if (decoder.Run())
        result.content = std::move(content);
    return result;
}

bool DecodeInto(std::span<const uint8_t> stored, std::span<uint8_t> content, DecodeObserver* observer)
{
    if (stored.size() < 8)
        return false;
    const std::span<const uint8_t> words = StreamWords(stored);
    const uint32_t declaredLength = DeclaredLength(words);
    if (!AcceptedLength(declaredLength, words.size()) || content.size() != declaredLength)
        return false;
    StreamDecoder decoder(words, content.data(), content.size(), observer);
    return decoder.Run();
}

} // namespace vm
