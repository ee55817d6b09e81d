/*
 * Reduces each pixel to the chosen channels and ties each choice to a key. The buffer version runs
 * the single-pixel version over every four bytes, so both give the same colours.
 */
#include "preview/model/ImageChannels.h"

#include "common/ByteReader.h"

#include <cctype>

namespace vm {
namespace {

// Copies the level into red, green and blue with full alpha: 0x80 gives 0xFF808080. The level must
// not exceed 0xFF, or it spills into the next channel.
constexpr uint32_t Grey(uint32_t level) { return 0xFF000000u | (level << 16) | (level << 8) | level; }

} // namespace

uint32_t MapChannels(uint32_t argb, ImageChannels channels)
{
    switch (channels) {
    case ImageChannels::Rgba:
        return argb;
    case ImageChannels::Rgb:
        return argb | 0xFF000000u;
    case ImageChannels::Alpha:
        return Grey(argb >> 24);
    case ImageChannels::Red:
        return Grey((argb >> 16) & 0xFF);
    case ImageChannels::Green:
        return Grey((argb >> 8) & 0xFF);
    case ImageChannels::Blue:
        return Grey(argb & 0xFF);
    }
    return argb;
}

bool MapChannels(std::span<const uint8_t> bgra, std::span<uint8_t> out, ImageChannels channels)
{
    if (bgra.size() != out.size() || bgra.size() % 4 != 0)
        return false;
    // Read as little-endian, the bytes 10 20 30 40 (hex) become 0x40302010, the 0xAARRGGBB order
    // the pixel version expects, whatever the machine's byte order.
    for (size_t i = 0; i < bgra.size(); i += 4)
        StoreLE32(out.data() + i, MapChannels(LoadLE32At(bgra.data() + i), channels));
    return true;
}

char ChannelKey(ImageChannels channels)
{
    switch (channels) {
    case ImageChannels::Rgba:
        return 'N';
    case ImageChannels::Rgb:
        return 'C';
    case ImageChannels::Alpha:
        return 'A';
    case ImageChannels::Red:
        return 'R';
    case ImageChannels::Green:
        return 'G';
    case ImageChannels::Blue:
        return 'B';
    }
    return 'N';
}

std::optional<ImageChannels> ChannelsForKey(char key)
{
    const char upper = char(std::toupper(static_cast<unsigned char>(key)));
    // Searching through ChannelKey keeps the two directions in step, and lower case works too; a
    // new view must also be added to this list to be reachable by key.
    for (ImageChannels c : {ImageChannels::Rgba, ImageChannels::Rgb, ImageChannels::Alpha, ImageChannels::Red,
             ImageChannels::Green, ImageChannels::Blue})
        if (ChannelKey(c) == upper)
            return c;
    return std::nullopt;
}

} // namespace vm
