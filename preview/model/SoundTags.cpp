#include "preview/model/SoundTags.h"

#include "common/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace vm {

namespace {

constexpr size_t kId3HeaderSize = 10;
constexpr size_t kId3FooterSize = 10;
constexpr uint8_t kId3FooterFlag = 0x10;
constexpr size_t kApeHeaderSize = 32; // a header and a footer alike
constexpr uint32_t kApeHasHeaderFlag = 0x80000000u;
constexpr size_t kId3v1Size = 128;

bool StartsWith(std::span<const uint8_t> sound, size_t offset, const char* magic)
{
    const size_t n = std::strlen(magic);
    return sound.size() - offset >= n && std::memcmp(sound.data() + offset, magic, n) == 0;
}

// The whole length of the ID3v2 tag at `offset`, or 0 where none starts.
uint64_t Id3TagLength(std::span<const uint8_t> sound, size_t offset)
{
    if (sound.size() - offset < kId3HeaderSize || !StartsWith(sound, offset, "ID3"))
        return 0;
    const uint8_t major = LoadU8(sound, offset + 3);
    const uint8_t revision = LoadU8(sound, offset + 4);
    const uint8_t flags = LoadU8(sound, offset + 5);
    if (major == 0xFF || revision == 0xFF)
        return 0;
    // The size is "synchsafe": four bytes of seven bits each, high first.
    uint64_t size = 0;
    for (size_t i = 6; i < kId3HeaderSize; ++i) {
        const uint8_t b = LoadU8(sound, offset + i);
        if (b & 0x80)
            return 0;
        size = size << 7 | b;
    }
    uint64_t length = kId3HeaderSize + size;
    if (major >= 4 && (flags & kId3FooterFlag))
        length += kId3FooterSize;
    return length;
}

// The whole length of the APEv2 tag at `offset`, or 0 where none starts.
uint64_t ApeTagLength(std::span<const uint8_t> sound, size_t offset)
{
    if (sound.size() - offset < kApeHeaderSize || !StartsWith(sound, offset, "APETAGEX"))
        return 0;
    return kApeHeaderSize + uint64_t(LoadLE32(sound, offset + 12));
}

// The whole length of the APEv2 tag whose footer ends at `end`, or 0.
uint64_t ApeTagLengthBefore(std::span<const uint8_t> sound, size_t end)
{
    if (end < kApeHeaderSize || !StartsWith(sound, end - kApeHeaderSize, "APETAGEX"))
        return 0;
    const size_t footer = end - kApeHeaderSize;
    // The size counts the footer; a tag that claims less than that is taken
    // as the footer alone.
    uint64_t length = std::max<uint64_t>(LoadLE32(sound, footer + 12), kApeHeaderSize);
    if (LoadLE32(sound, footer + 20) & kApeHasHeaderFlag)
        length += kApeHeaderSize;
    return length;
}

} // namespace

size_t LeadingTagsSize(std::span<const uint8_t> sound)
{
    size_t offset = 0;
    // Every tag takes at least 10 bytes, so this ends after size / 10 steps.
    while (offset < sound.size()) {
        uint64_t length = Id3TagLength(sound, offset);
        if (length == 0)
            length = ApeTagLength(sound, offset);
        if (length == 0)
            break;
        if (length >= sound.size() - offset)
            return sound.size();
        offset += size_t(length);
    }
    return offset;
}

size_t TrailingTagsSize(std::span<const uint8_t> sound)
{
    size_t end = sound.size();
    // Every tag takes at least 32 bytes, so this ends after size / 32 steps.
    while (end > 0) {
        uint64_t length = 0;
        if (end >= kId3v1Size && StartsWith(sound, end - kId3v1Size, "TAG"))
            length = kId3v1Size;
        else
            length = ApeTagLengthBefore(sound, end);
        if (length == 0)
            break;
        if (length >= end)
            return sound.size();
        end -= size_t(length);
    }
    return sound.size() - end;
}

} // namespace vm
