#include "archive/StreamWindow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VM_WINDOW_AVX2 1
#else
#define VM_WINDOW_AVX2 0
#endif

namespace vm {

namespace {

void ReverseWordBytesPlain(uint8_t* out, const uint8_t* in, size_t words)
{
    // Two words at a time: reversing all eight bytes reverses each word and
    // swaps the two, which the rotation undoes.
    size_t i = 0;
    for (; i + 2 <= words; i += 2) {
        uint64_t pair;
        std::memcpy(&pair, in + 4 * i, 8);
        pair = std::rotr(__builtin_bswap64(pair), 32);
        std::memcpy(out + 4 * i, &pair, 8);
    }
    for (; i < words; ++i) {
        uint32_t w;
        std::memcpy(&w, in + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(out + 4 * i, &w, 4);
    }
}

#if VM_WINDOW_AVX2
// Eight words per shuffle.
__attribute__((target("avx2"))) void ReverseWordBytesAvx2(uint8_t* out, const uint8_t* in, size_t words)
{
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5,
        4, 11, 10, 9, 8, 15, 14, 13, 12);
    size_t i = 0;
    for (; i + 8 <= words; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_shuffle_epi8(v, reverse));
    }
    ReverseWordBytesPlain(out + 4 * i, in + 4 * i, words - i);
}
#endif

} // namespace

void ReverseWordBytes(uint8_t* out, const uint8_t* in, size_t words)
{
#if VM_WINDOW_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        ReverseWordBytesAvx2(out, in, words);
        return;
    }
#endif
    ReverseWordBytesPlain(out, in, words);
}

StreamWindow::Position StreamWindow::Slide(const uint8_t* from)
{
    uint8_t* const base = bytes_;
    const size_t kept = from != nullptr && from < end_ ? size_t(end_ - from) : 0;
    if (kept > 0)
        std::memmove(base, from, kept);
    const size_t words = std::min(rest_.size() / 4, (kBytes - kept) / 4);
    ReverseWordBytes(base + kept, rest_.data(), words);
    rest_ = rest_.subspan(4 * words);
    end_ = base + kept + 4 * words;
    if (rest_.size() < 4) {
        // The last word is in: a stretch of zeros follows it, which is all
        // the reader may load from before it slides again. Only that stretch
        // is cleared, not the rest of the window: a short stream costs no
        // more than its own bytes.
        std::memset(end_, 0, kZeroTail);
        return {base, end_ + kZeroTail - kLoad};
    }
    return {base, end_ - kLoad};
}

} // namespace vm
