#include "archive/Decode.h"

#include "archive/BitReader.h"
#include "archive/BlockCodes.h"
#include "archive/DecodeTables.h"
#include "common/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The stream: 4 unused bits, 4 bits minMatchAddend (M), then blocks until the
// declared length is reached. A block is a literal/length code description,
// a distance code description, 4 bits c, and at most (c + 1) * 4096 symbols.
//
// Each block's codes are decoded through 11-bit tables whose entries carry
// what a symbol means (BlockCodes). The symbol loop keeps the bit buffer,
// its count, the input and output positions in registers; a pass of it
// decodes up to three literals or one match, with one refill of the bit
// buffer, and copies a match of up to 32 bytes with two unconditional
// 16-byte moves.

#if defined(__GNUC__)
#define VM_NOINLINE __attribute__((noinline))
#else
#define VM_NOINLINE
#endif

// On x86-64 the symbol loop is built a second time for processors with
// BMI1 and BMI2: shifts that take their count from any register and leave
// the flags alone, BZHI, which clears a field's high bits in one step, and
// BEXTR, which takes the next code's index out of the bit buffer in one
// step; and MOVBE, which loads and reverses the bytes of a refill in one
// (every processor with BMI2 has it). The choice is made once, at run time.
#if defined(__GNUC__) && defined(__x86_64__)
#define VM_DECODE_BMI2 1
#define VM_TARGET_BMI2 __attribute__((target("bmi,bmi2,movbe")))
#include <cpuid.h>
#else
#define VM_DECODE_BMI2 0
#endif

namespace vm {

namespace {

constexpr uint64_t kLiteral = BlockCodes::kLiteral;
constexpr uint64_t kSlow = BlockCodes::kSlow;

// Bytes a match copy may write beyond the match.
constexpr size_t kCopySlack = 32;
// The longest match the symbol loop copies without a look at the room left.
constexpr uint32_t kShortMatch = 32;
// Bytes a pass of the fast loop writes at most, a longer match aside (which
// looks at the room itself): three literals or a short match.
constexpr size_t kPassBytes = kShortMatch;
// Symbols a pass decodes at most.
constexpr size_t kPassSymbols = 3;
// Input bytes one pass of the fast loop may take in at most (four refills),
// and the input a round of passes makes sure of.
constexpr size_t kPassInputBytes = 4 * 7;
constexpr size_t kRoundInputBytes = 1024;
static_assert(kRoundInputBytes <= StreamWindow::kMaxReserve);
static_assert(kRoundInputBytes / kPassInputBytes >= kPassSymbols);

inline void Copy8(uint8_t* dst, const uint8_t* src)
{
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
}

inline void Copy16(uint8_t* dst, const uint8_t* src)
{
    uint8_t v[16];
    std::memcpy(v, src, 16);
    std::memcpy(dst, v, 16);
}

// Copies a match of `length` bytes from `distance` bytes back, with the
// result of a byte-by-byte copy. The caller leaves kCopySlack spare bytes
// behind the match: the copy moves whole words and may write up to 31 bytes
// past the match; those bytes lie before any later output and are
// overwritten by it, or cleared when decoding stops early.
inline void CopyMatch(uint8_t* dst, uint32_t length, uint32_t distance)
{
    const uint8_t* src = dst - distance;
    uint8_t* const end = dst + length;
    if (distance >= 16) {
        // Every 16 bytes read lie at least 16 bytes back, so they are final.
        Copy16(dst, src);
        Copy16(dst + 16, src + 16);
        for (dst += 32, src += 32; dst < end; dst += 16, src += 16)
            Copy16(dst, src);
        return;
    }
    if (distance >= 8) {
        Copy8(dst, src);
        Copy8(dst + 8, src + 8);
        for (dst += 16, src += 16; dst < end; dst += 8, src += 8)
            Copy8(dst, src);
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

// The bits an entry consumes, as a shift count: only the low 6 bits of
// the result are meaningful (the shifts mask their count, and the bit count
// the loops keep uses only its low 6 bits). Fields are taken by rotation,
// which BMI2 does without a copy.
VM_ALWAYS_INLINE uint32_t ShiftOf(uint64_t entry) { return uint32_t(std::rotr(entry, 32)); }

VM_ALWAYS_INLINE bool IsLiteral(uint64_t entry) { return int64_t(entry) < 0; }
VM_ALWAYS_INLINE uint8_t LiteralOf(uint64_t entry) { return uint8_t(entry >> 48); }

// A bit field of `x` as BEXTR takes it: bits 0..7 of `control` give its
// lowest bit, bits 8..15 its width (below 32; a lowest bit of 64 comes with
// a width of 0). With BMI one instruction.
template <bool kBmi>
VM_ALWAYS_INLINE uint64_t BitField(uint64_t x, uint64_t control)
{
#if VM_DECODE_BMI2
    if constexpr (kBmi) {
        uint64_t field;
        asm("bextr %2, %1, %0" : "=r"(field) : "r"(x), "r"(control) : "cc");
        return field;
    }
#endif
    return (x >> (control & 63)) & ((uint64_t(1) << ((control >> 8) & 31)) - 1);
}

// A length's or distance's final value: its base plus the value of the
// extra bits that follow its code, which the entry's extra-bits field
// locates in `saved`, the bit buffer before the entry's bits were dropped.
template <bool kBmi>
VM_ALWAYS_INLINE uint32_t MatchValue(uint64_t saved, uint64_t entry)
{
    return uint32_t(entry >> 48) + uint32_t(BitField<kBmi>(saved, std::rotr(entry, 16)));
}

// The index of the code that follows an entry: the entry's next-index
// field says where it lies in `before`, the bit buffer before the entry's
// bits were dropped, so the look-up need not wait for the shift that drops
// them.
template <bool kBmi>
VM_ALWAYS_INLINE uint64_t NextIndex(uint64_t before, uint64_t entry)
{
    return BitField<kBmi>(before, entry);
}

// The next `bits` bits (0..11) of the bit buffer, as a table index.
VM_ALWAYS_INLINE uint64_t TopBits(uint64_t buf, unsigned bits) { return (buf >> 1) >> (63 - bits); }

enum class BlockEnd { CapReached, Complete, Stopped, Failed };

class StreamDecoder {
public:
    StreamDecoder(std::span<const uint8_t> words, uint8_t* out, size_t total, DecodeObserver* observer, bool portable)
        : window_(words)
        , reader_(window_)
        , out_(out)
        , total_(total)
        , words_(words.data())
        , observer_(observer)
        , portable_(portable)
    {
    }

    // Decodes the whole stream: Damaged for a lookup that lands in no code
    // or a symbol outside its alphabet, OutOfMemory without memory for a
    // table, Stopped when the observer stops it. A stop at a match that runs
    // outside the content counts as success.
    DecodeStatus Run()
    {
        reader_.Consume(4); // not interpreted
        addend_ = reader_.Read(4);
        if (total_ == 0)
            return DecodeStatus::Decoded;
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
                return DecodeStatus::Decoded;
            }
            if (!codes_.Read(reader_, addend_))
                return DecodeStatus::OutOfMemory;
            uint32_t symbols = (reader_.Read(4) + 1) * 4096;
            switch (DecodeSymbols(symbols)) {
            case BlockEnd::CapReached:
                if (observer_ && !observer_->BlockDecoded(pos_, size_t(window_.Unconverted() - words_)))
                    return DecodeStatus::Stopped;
                break;
            case BlockEnd::Complete:
            case BlockEnd::Stopped:
                return DecodeStatus::Decoded;
            case BlockEnd::Failed:
                return DecodeStatus::Damaged;
            }
        }
    }

private:
    BlockEnd DecodeSymbols(uint32_t symbols)
    {
#if VM_DECODE_BMI2
        static const bool bmi2 = [] {
            unsigned a, b, c, d;
            return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __get_cpuid(1, &a, &b, &c, &d)
                && (c & bit_MOVBE) != 0;
        }();
        if (bmi2 && !portable_)
            return DecodeSymbolsBmi2(symbols);
#endif
        return DecodeSymbolsPlain(symbols);
    }

#if VM_DECODE_BMI2
    VM_NOINLINE VM_TARGET_BMI2 BlockEnd DecodeSymbolsBmi2(uint32_t symbols) { return DecodeSymbolLoops<true>(symbols); }
#endif
    VM_NOINLINE BlockEnd DecodeSymbolsPlain(uint32_t symbols) { return DecodeSymbolLoops<false>(symbols); }

    // What the fast loop keeps in registers.
    struct FastState {
        uint64_t buf;        // the next bits, most significant first
        const uint8_t* next; // the next input byte not yet in buf
        uint32_t count;      // valid bits in buf: the low 6 bits (see Refill)
        uint64_t entry;      // the next literal/length code's entry
        uint8_t* dst;
        size_t budget;    // symbols this round may still decode
        uint32_t symbols; // the block's symbols after this round
    };

    enum class PassesEnd { RoundDone, Stopped, Failed, LongMatchNearEnd };

    template <bool kBmi>
    VM_ALWAYS_INLINE BlockEnd DecodeSymbolLoops(uint32_t symbols)
    {
        uint8_t* const out = out_;
        uint8_t* const outEnd = out_ + total_;
        // The fast loop: while the block has symbols left and the output has
        // room for the passes of a round and the copy slack, neither needs a
        // look per symbol; a match longer than kShortMatch looks at the room
        // itself. Each pass starts refilled, with at least 56 valid bits.
        FastState st {reader_.Buffer(), reader_.Next(), reader_.Count(), 0, out_ + pos_, 0, symbols};
        // The entry of the next literal/length code is looked up as soon as
        // the previous code is known, before the refill: the refill only
        // adds bits behind the at least 11 that are still valid then.
        st.entry = codes_.LitLenTable()[TopBits(st.buf, codes_.LitLenBits())];
        PassesEnd end = PassesEnd::RoundDone;
        uint32_t longLength = 0, longDistance = 0;
        for (;;) {
            const size_t room = size_t(outEnd - st.dst);
            size_t budget = room > kCopySlack ? std::min<size_t>(st.symbols, (room - kCopySlack) / kPassBytes) : 0;
            if (budget < kPassSymbols)
                break;
            // The input too: a pass refills at most four times (a code the
            // tables do not cover refills on its own), 7 bytes each, so the
            // refills of the round need no look at the window.
            reader_.Set(st.buf, st.next, st.count & 63);
            reader_.Reserve(kRoundInputBytes);
            st.next = reader_.Next();
            st.budget = std::min(budget, reader_.BytesBeforeLimit() / kPassInputBytes);
            st.symbols -= uint32_t(st.budget);
            // Within the first 32 KiB a match may reach before the first
            // byte; past them no distance can.
            if (size_t(st.dst - out) < kMaxDistance)
                end = Passes<kBmi, true>(st, longLength, longDistance);
            else
                end = Passes<kBmi, false>(st, longLength, longDistance);
            st.symbols += uint32_t(st.budget);
            if (end != PassesEnd::RoundDone)
                break;
        }
        reader_.Set(st.buf, st.next, st.count & 63);
        pos_ = size_t(st.dst - out);
        switch (end) {
        case PassesEnd::RoundDone:
            return DecodeCarefully(st.symbols);
        case PassesEnd::Stopped:
            return Stop(st.dst, outEnd);
        case PassesEnd::Failed:
            return BlockEnd::Failed;
        case PassesEnd::LongMatchNearEnd:
            return FinishMatch(st.symbols, longLength, longDistance);
        }
        return BlockEnd::Failed;
    }

    // The passes of one round: each decodes up to three literals or one
    // match, until the round's budget is used up.
    template <bool kBmi, bool kNearStart>
    VM_ALWAYS_INLINE PassesEnd Passes(FastState& state, uint32_t& longLength, uint32_t& longDistance)
    {
        // One base address for both tables (the distance table follows).
        const uint64_t* const table = codes_.LitLenTable();
        uint8_t* const out = out_;
        uint8_t* const outEnd = out_ + total_;
        uint64_t buf = state.buf;
        const uint8_t* next = state.next;
        uint32_t count = state.count;
        uint64_t entry = state.entry;
        uint8_t* dst = state.dst;
        size_t budget = state.budget;
        PassesEnd end = PassesEnd::RoundDone;
        do {
            if (IsLiteral(entry)) {
                // Up to three literals of at most 11 bits each, and the
                // look-up after each, within the 56 valid bits.
                dst[0] = LiteralOf(entry);
                DropLiteral<kBmi>(table, buf, count, entry);
                if (IsLiteral(entry)) {
                    dst[1] = LiteralOf(entry);
                    DropLiteral<kBmi>(table, buf, count, entry);
                    if (IsLiteral(entry)) {
                        dst[2] = LiteralOf(entry);
                        DropLiteral<kBmi>(table, buf, count, entry);
                        dst += 3;
                        budget -= 3;
                    } else {
                        dst += 2;
                        budget -= 2;
                    }
                } else {
                    dst += 1;
                    budget -= 1;
                }
                Refill(buf, next, count);
                continue;
            }
            if (entry & kSlow) [[unlikely]] {
                // A code longer than the table's bits: its code is consumed
                // here and the entry left as if it had none.
                const SlowStep step = SlowCode(codes_, false, buf, next, count);
                buf = step.buf;
                next = step.next;
                count = step.count;
                entry = step.entry;
                if (entry == kSlow) {
                    end = PassesEnd::Failed;
                    break;
                }
                if (IsLiteral(entry)) {
                    *dst++ = LiteralOf(entry);
                    entry = table[TopBits(buf, codes_.LitLenBits())];
                    --budget;
                    continue;
                }
            }
            {
                // Length: code and extra bits, at most 11 + 5 of the 56; then
                // the distance code is looked up from the next bits.
                uint64_t saved = buf;
                buf <<= ShiftOf(entry) & 63;
                count -= ShiftOf(entry);
                const uint32_t length = MatchValue<kBmi>(saved, entry);
                entry = table[BlockCodes::kLitLenTableSize + NextIndex<kBmi>(saved, entry)];
                if (entry & kSlow) [[unlikely]] {
                    const SlowStep step = SlowCode(codes_, true, buf, next, count);
                    buf = step.buf;
                    next = step.next;
                    count = step.count;
                    entry = step.entry;
                    if (entry == kSlow) {
                        end = PassesEnd::Failed;
                        break;
                    }
                }
                // Distance: at most 11 + 13 more, 40 in all, which leaves
                // the 11 bits of the next look-up before the refill.
                saved = buf;
                buf <<= ShiftOf(entry) & 63;
                count -= ShiftOf(entry);
                const uint32_t distance = MatchValue<kBmi>(saved, entry);
                entry = table[NextIndex<kBmi>(saved, entry)];
                Refill(buf, next, count);
                if constexpr (kNearStart) {
                    if (distance > size_t(dst - out)) [[unlikely]] {
                        end = PassesEnd::Stopped;
                        break;
                    }
                }
                if (length <= kShortMatch && distance >= 16) [[likely]] {
                    const uint8_t* src = dst - distance;
                    for (uint32_t k = 0; k < kShortMatch; k += 16)
                        Copy16(dst + k, src + k);
                } else {
                    if (length > kShortMatch) {
                        // The round allowed for kPassBytes: a longer match
                        // needs its own room and shortens the round by what
                        // it takes beyond that.
                        const size_t left = size_t(outEnd - dst);
                        if (length > left || left - length < kCopySlack) {
                            // Near the end of the content: the careful loop
                            // copies what fits or stops.
                            --budget;
                            longLength = length;
                            longDistance = distance;
                            end = PassesEnd::LongMatchNearEnd;
                            break;
                        }
                        const size_t fit = (left - length - kCopySlack) / kPassBytes;
                        if (fit < budget - 1) {
                            state.symbols += uint32_t(budget - 1 - fit);
                            budget = fit + 1;
                        }
                    }
                    CopyMatch(dst, length, distance);
                }
                dst += length;
                --budget;
            }
        } while (budget >= kPassSymbols);
        state.buf = buf;
        state.next = next;
        state.count = count;
        state.entry = entry;
        state.dst = dst;
        state.budget = budget;
        return end;
    }

    // A slow code met by the fast loop: refilled (the buffer may have lost
    // up to 16 bits to a length), the code decoded through the long ranges
    // and consumed, refilled again; the entry left as if its code had no
    // bits, with its next-index field. Out of line and by value, so that the
    // fast loop's state stays in registers.
    struct SlowStep {
        uint64_t buf;
        const uint8_t* next;
        uint32_t count;
        uint64_t entry; // kSlow: no code, or a symbol outside the alphabet
    };
    static VM_NOINLINE SlowStep SlowCode(const BlockCodes& codes, bool distance, uint64_t buf, const uint8_t* next,
        uint32_t count)
    {
        Refill(buf, next, count);
        const BlockCodes::SlowHit hit
            = distance ? codes.SlowDistance(uint32_t(buf >> 32)) : codes.SlowLitLen(uint32_t(buf >> 32));
        if (hit.entry == kSlow)
            return {buf, next, count, kSlow};
        buf <<= hit.codeLength;
        count -= hit.codeLength;
        Refill(buf, next, count);
        // After a length the distance code follows, else a literal/length code.
        const uint32_t nextBits = !distance && !IsLiteral(hit.entry) ? codes.DistanceBits() : codes.LitLenBits();
        return {buf, next, count, hit.entry | (64 - BlockCodes::BitsOf(hit.entry) - nextBits) | nextBits << 8};
    }

    // Drops a literal's bits and looks up the next literal/length code.
    template <bool kBmi>
    static VM_ALWAYS_INLINE void DropLiteral(const uint64_t* table, uint64_t& buf, uint32_t& count, uint64_t& entry)
    {
        const uint64_t before = buf;
        buf <<= ShiftOf(entry) & 63;
        count -= ShiftOf(entry);
        entry = table[NextIndex<kBmi>(before, entry)];
    }

    // Tops the bit buffer up to 56 or more valid bits from the window a
    // round has made sure of (BitReader::RefillWithin, on locals). The count
    // may carry garbage above its low 6 bits, from whole fields subtracted
    // from it: the shift masks its count itself, and the bytes taken in are
    // (63 - valid) / 8, which is the low 3 bits of ~count >> 3.
    static VM_ALWAYS_INLINE void Refill(uint64_t& buf, const uint8_t*& next, uint32_t& count)
    {
        uint64_t bytes;
        std::memcpy(&bytes, next, 8);
        if constexpr (std::endian::native == std::endian::little)
            bytes = __builtin_bswap64(bytes);
        buf |= bytes >> (count & 63);
        next += (~count >> 3) & 7;
        count |= 56;
    }

    // A long match whose copy the fast loop left to this careful path near
    // the end of the content; then the careful loop goes on.
    VM_NOINLINE BlockEnd FinishMatch(uint32_t symbols, uint32_t length, uint32_t distance)
    {
        uint8_t* const dst = out_ + pos_;
        uint8_t* const outEnd = out_ + total_;
        if (length > size_t(outEnd - dst))
            return Stop(dst, outEnd);
        CopyCareful(dst, outEnd, length, distance);
        pos_ += length;
        return DecodeCarefully(symbols);
    }

    // A match copy within the content's room: whole words where the slack
    // fits, else byte by byte.
    static void CopyCareful(uint8_t* dst, uint8_t* outEnd, uint32_t length, uint32_t distance)
    {
        if (size_t(outEnd - dst) - length >= kCopySlack) {
            CopyMatch(dst, length, distance);
            return;
        }
        const uint8_t* src = dst - distance;
        for (uint32_t i = 0; i < length; ++i)
            dst[i] = src[i];
    }

    // The symbols left after the fast loop: one at a time, within the
    // block's count and the content's end. Kept apart so that the fast loop
    // has the registers to itself.
    VM_NOINLINE BlockEnd DecodeCarefully(uint32_t symbols)
    {
        BitReader in = reader_;
        const uint64_t* const table = codes_.LitLenTable();
        const uint64_t* const distanceTable = codes_.DistanceTable();
        uint8_t* const out = out_;
        uint8_t* const outEnd = out_ + total_;
        uint8_t* dst = out_ + pos_;
        BlockEnd end = BlockEnd::CapReached;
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
                uint64_t entry = table[TopBits(in.Buffer(), codes_.LitLenBits())];
                if (entry & kSlow) [[unlikely]] {
                    const BlockCodes::SlowHit hit = codes_.SlowLitLen(in.Peek32());
                    if (hit.entry == kSlow) {
                        end = BlockEnd::Failed;
                        goto done;
                    }
                    in.Consume(hit.codeLength);
                    entry = hit.entry;
                }
                if (IsLiteral(entry)) {
                    *dst++ = LiteralOf(entry);
                    in.Consume(ShiftOf(entry) & 63);
                    continue;
                }
                uint64_t saved = in.Buffer();
                in.Consume(ShiftOf(entry) & 63);
                const uint32_t length = MatchValue<false>(saved, entry);
                entry = distanceTable[TopBits(in.Buffer(), codes_.DistanceBits())];
                if (entry & kSlow) [[unlikely]] {
                    const BlockCodes::SlowHit hit = codes_.SlowDistance(in.Peek32());
                    if (hit.entry == kSlow) {
                        end = BlockEnd::Failed;
                        goto done;
                    }
                    in.Consume(hit.codeLength);
                    entry = hit.entry;
                }
                saved = in.Buffer();
                in.Consume(ShiftOf(entry) & 63);
                const uint32_t distance = MatchValue<false>(saved, entry);
                const size_t room = size_t(outEnd - dst);
                if (distance > size_t(dst - out) || length > room) [[unlikely]] {
                    end = Stop(dst, outEnd);
                    goto done;
                }
                CopyCareful(dst, outEnd, length, distance);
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

    StreamWindow window_;
    BitReader reader_;
    uint8_t* const out_;
    const size_t total_;
    const uint8_t* const words_;
    DecodeObserver* const observer_;
    const bool portable_;
    size_t pos_ = 0;
    uint32_t addend_ = 0;
    BlockCodes codes_;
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

DecodeResult DecodeStream(std::span<const uint8_t> stored, bool portable)
{
    DecodeResult result;
    if (stored.size() < 8)
        return result;
    const std::span<const uint8_t> words = StreamWords(stored);
    result.declaredLength = DeclaredLength(words);
    if (!AcceptedLength(result.declaredLength, words.size())) {
        result.status = DecodeStatus::LengthRefused;
        return result;
    }

    std::optional<ByteBuffer> content = ByteBuffer::Zeroed(result.declaredLength);
    if (!content) {
        result.status = DecodeStatus::OutOfMemory;
        return result;
    }
    StreamDecoder decoder(words, content->data(), content->size(), nullptr, portable);
    result.status = decoder.Run();
    if (result.ok())
        result.content = std::move(*content);
    return result;
}

} // namespace

DecodeResult Decode(std::span<const uint8_t> stored) { return DecodeStream(stored, false); }

DecodeResult DecodeWithPortableLoop(std::span<const uint8_t> stored) { return DecodeStream(stored, true); }

bool DecodeInto(std::span<const uint8_t> stored, std::span<uint8_t> content, DecodeObserver* observer)
{
    if (stored.size() < 8)
        return false;
    const std::span<const uint8_t> words = StreamWords(stored);
    const uint32_t declaredLength = DeclaredLength(words);
    if (!AcceptedLength(declaredLength, words.size()) || content.size() != declaredLength)
        return false;
    StreamDecoder decoder(words, content.data(), content.size(), observer, false);
    return decoder.Run() == DecodeStatus::Decoded;
}

} // namespace vm
