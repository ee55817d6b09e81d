#pragma once
// Tags around a sound's audio (ID3v2 and APEv2 before it, ID3v1 and APEv2
// after it). The media framework strips one tag, then looks at what is left
// afresh; a sound that is nothing but tags in a row makes it start over for
// every one of them, with memory and threads growing each time. The player
// therefore hands it the bytes between them.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vm {

// The bytes that tags take at the start of `sound`: the first tag, the one
// right after it, and so on, up to the first byte that starts no tag.
// - ID3v2: "ID3", two version bytes below 0xFF, a flags byte and a size of
//   four 7-bit bytes; 10 bytes, its size (which counts an extended header)
//   and, with the footer flag of version 4, a 10-byte footer.
// - APEv2 with its header first: "APETAGEX", a version, a 32-bit
//   little-endian size (of its items and footer) and 20 more bytes; 32 bytes
//   and its size.
// A tag whose size runs past the end takes the rest.
size_t LeadingTagsSize(std::span<const uint8_t> sound);

// The bytes that tags take at the end of `sound`, the last one first:
// - ID3v1: the last 128 bytes, when they start with "TAG".
// - APEv2 ending in its footer: the last 32 bytes start with "APETAGEX"; the
//   tag takes the size they give (its items and the footer) and, when their
//   flags say it has one (bit 31), a 32-byte header before it.
// A tag whose size reaches past the start takes it all.
size_t TrailingTagsSize(std::span<const uint8_t> sound);

} // namespace vm
