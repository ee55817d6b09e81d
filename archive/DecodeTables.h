#pragma once
// Constant tables of the compressed entry stream: the base and extra-bit count
// of every length symbol (256..284) and distance symbol (0..29). The values are
// those of the DEFLATE length and distance codes; the match length a stream
// decodes is the table length - 2 + the stream's minMatchAddend.

#include <array>
#include <cstdint>

namespace vm {

inline constexpr unsigned kFirstLengthSymbol = 256;
inline constexpr unsigned kLengthSymbolCount = 29;   // symbols 256..284
inline constexpr unsigned kDistanceSymbolCount = 30; // symbols 0..29
inline constexpr unsigned kMaxDistance = 32768;
inline constexpr unsigned kMaxCodeLength = 31;

inline constexpr std::array<uint16_t, kLengthSymbolCount> kLengthBase = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19,
    23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<uint8_t, kLengthSymbolCount> kLengthExtraBits
    = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

inline constexpr std::array<uint16_t, kDistanceSymbolCount> kDistanceBase = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49,
    65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<uint8_t, kDistanceSymbolCount> kDistanceExtraBits
    = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

} // namespace vm
