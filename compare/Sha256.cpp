/*
 * Hashes a message handed over in pieces of any length. Update sends whole 64-byte blocks straight
 * to Blocks and holds the remainder in `pending_` until later bytes complete it; Finish pads that
 * remainder, runs the last one or two blocks and writes the state out as bytes. Blocks passes the
 * work to one of two functions that advance the same eight-word state, chosen by the engine fixed
 * at construction. Finish leaves `state_` and `totalBytes_` as they are, so one object serves one
 * message.
 */
#include "compare/Sha256.h"

#include <algorithm>
#include <cstring>

// The SHA extensions are reached through GCC's and clang's target
// attributes; other compilers build the portable engine alone.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define VM_SHA256_NI 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define VM_SHA256_NI 0
#endif

namespace vm {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr uint32_t kRoundConstants[64] = {0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7,
    0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
    0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c,
    0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the
// first 8 primes.
constexpr std::array<uint32_t, 8> kInitialState
    = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// `n` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Assembling the word byte by byte makes the result independent of host byte order and of
// alignment: 12 34 56 78 gives 0x12345678.
inline uint32_t LoadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PortableBlocks(std::array<uint32_t, 8>& state, const uint8_t* data, size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        // The message schedule, kept as a ring of the last 16 words.
        uint32_t w[16];
        for (int t = 0; t < 16; ++t)
            w[t] = LoadBE32(data + 4 * t);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            if (t >= 16) {
                const uint32_t w15 = w[(t - 15) & 15], w2 = w[(t - 2) & 15];
                const uint32_t s0 = RotateRight(w15, 7) ^ RotateRight(w15, 18) ^ (w15 >> 3);
                const uint32_t s1 = RotateRight(w2, 17) ^ RotateRight(w2, 19) ^ (w2 >> 10);
                // The slot still holds W[t-16], so adding in place supplies that term of the sum.
                // At t = 16, slot 0 receives s0 of slot 1, slot 9 and s1 of slot 14.
                w[t & 15] += s0 + w[(t - 7) & 15] + s1;
            }
            const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
            const uint32_t choice = (e & f) ^ (~e & g);
            const uint32_t t1 = h + sum1 + choice + kRoundConstants[t] + w[t & 15];
            const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = sum0 + majority;
            // The variables move down one place starting from `h`, so each is read before it is
            // overwritten; `e` needs the old `d`, and `a` is replaced last.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The state from before the block is added to the outcome of its rounds, and the sum is
        // the starting state of the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#if VM_SHA256_NI

bool ProcessorHasShaExtensions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // These bits are taken out before the second query, which overwrites `ecx`. The block function
    // needs SSSE3 for its byte shuffle and alignr, and SSE4.1 for its blend.
    const bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}

// The instructions work on the state as the pairs (A, B, E, F) and
// (C, D, G, H); each sha256rnds2 does two rounds, taking the two words of
// message plus constant from the low half of its third operand.
[[gnu::target("sha,sse4.1")]] void ShaExtensionBlocks(std::array<uint32_t, 8>& state, const uint8_t* data,
    size_t blocks)
{
    // Reverses the bytes inside each 32-bit lane, because the message words are big-endian and the
    // load is little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    // The variable names list the lanes from highest to lowest. Swapping neighbours in one half of
    // the state and reversing the other lets a single alignr and a single blend gather the pairs
    // the instructions expect.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefStart = abef, cdghStart = cdgh;
        // w[g] holds the message words 4g .. 4g + 3 of the last four groups.
        __m128i w[4];
        for (int g = 0; g < 16; ++g) {
            __m128i words;
            if (g < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            } else {
                // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16]:
                // msg1 adds s0 of the next group to the oldest, alignr
                // brings W[t-7 .. t-4], msg2 adds s1 of the newest words.
                const __m128i older = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                // For g = 4 this joins words 8 to 11 with 12 to 15 and drops the lowest, leaving
                // words 9 to 12, which are W[t-7] for t = 16 to 19.
                const __m128i middle = _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4);
                words = _mm_sha256msg2_epu32(_mm_add_epi32(older, middle), w[(g + 3) & 3]);
            }
            // Replaces the oldest group, which has served its last use in the schedule; the other
            // three are still needed for the next one.
            w[g & 3] = words;
            __m128i k
                = _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * g])));
            // Two rounds turn the old (A, B, E, F) into the new (C, D, G, H), so just the other
            // pair has to be computed. The roles of the two variables therefore swap here, and the
            // second call swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            // Moves the upper two words of the group to the low half, where the second pair of
            // rounds takes them.
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abefStart);
        cdgh = _mm_add_epi32(cdgh, cdghStart);
    }

    // Undoes the rearrangement made on entry, so that the stored words are again in the order a to
    // h that Finish and the portable function use.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

#endif // VM_SHA256_NI

} // namespace

bool Sha256EngineAvailable(Sha256Engine engine)
{
    switch (engine) {
    case Sha256Engine::Portable:
        return true;
    case Sha256Engine::ShaExtensions:
#if VM_SHA256_NI
    {
        // The static runs the processor query on the first call and keeps its answer for later
        // ones.
        static const bool has = ProcessorHasShaExtensions();
        return has;
    }
#else
        return false;
#endif
    }
    return false;
}

Sha256Engine FastestSha256Engine()
{
    return Sha256EngineAvailable(Sha256Engine::ShaExtensions) ? Sha256Engine::ShaExtensions : Sha256Engine::Portable;
}

Sha256::Sha256()
    : Sha256(FastestSha256Engine())
{
}

// An engine that cannot run is replaced by Portable here, so Blocks can go by `engine_` without
// asking the processor again.
Sha256::Sha256(Sha256Engine engine)
    : engine_(Sha256EngineAvailable(engine) ? engine : Sha256Engine::Portable)
    , state_(kInitialState)
{
}

void Sha256::Blocks(const uint8_t* data, size_t blocks)
{
#if VM_SHA256_NI
    if (engine_ == Sha256Engine::ShaExtensions) {
        ShaExtensionBlocks(state_, data, blocks);
        return;
    }
#endif
    PortableBlocks(state_, data, blocks);
}

void Sha256::Update(std::span<const uint8_t> bytes)
{
    totalBytes_ += bytes.size();
    const uint8_t* data = bytes.data();
    size_t n = bytes.size();
    if (pendingBytes_ > 0) {
        // Takes no more than completes the block. With 50 bytes pending and 100 new ones, 14 fill
        // the block, 64 of the remaining 86 are hashed in place and 22 become pending.
        const size_t take = std::min(n, pending_.size() - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, data, take);
        pendingBytes_ += take;
        data += take;
        n -= take;
        if (pendingBytes_ < pending_.size())
            return;
        Blocks(pending_.data(), 1);
        pendingBytes_ = 0;
    }
    // Nothing is pending at this point, so whole blocks can be hashed from the caller's memory
    // without a copy.
    if (n >= 64) {
        Blocks(data, n / 64);
        data += n / 64 * 64;
        n %= 64;
    }
    if (n > 0) {
        // Fewer than 64 bytes are left, so `pending_` is never full between calls; Finish relies
        // on this for its padding.
        std::memcpy(pending_.data(), data, n);
        pendingBytes_ = n;
    }
}

Sha256Digest Sha256::Finish()
{
    // A 1 bit, zeros up to 8 bytes before the end of a block, and the
    // message length in bits, big-endian.
    const uint64_t bits = totalBytes_ * 8;
    std::array<uint8_t, 128> tail {};
    std::memcpy(tail.data(), pending_.data(), pendingBytes_);
    tail[pendingBytes_] = 0x80;
    // The marker byte and the length take 9 bytes: 55 pending bytes still fit one block, while 56
    // need a second. At most 63 are pending, so two blocks suffice.
    const size_t tailBlocks = pendingBytes_ + 1 + 8 <= 64 ? 1 : 2;
    // Fills the length backwards from the last byte of the final block. A 3-byte message has 24
    // bits, so byte 63 becomes 0x18 and the seven before it stay 0.
    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * 64 - 1 - size_t(i)] = uint8_t(bits >> (8 * i));
    Blocks(tail.data(), tailBlocks);
    pendingBytes_ = 0;

    Sha256Digest digest;
    // Each state word is written highest byte first, whatever the host's byte order.
    for (size_t i = 0; i < 8; ++i)
        for (size_t b = 0; b < 4; ++b)
            digest[4 * i + b] = uint8_t(state_[i] >> (24 - 8 * b));
    return digest;
}

Sha256Digest Sha256::Of(std::span<const uint8_t> bytes)
{
    Sha256 hash;
    hash.Update(bytes);
    return hash.Finish();
}

std::string ToHex(const Sha256Digest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (uint8_t b : digest) {
        // The high half of the byte comes first, so 0xaf becomes "af".
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

} // namespace vm
