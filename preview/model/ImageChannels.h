#pragma once
// Which channels of a texture the image view shows. The view maps the
// decoded pixels through this once per image and choice; exports and the
// clipboard always take the decoded image with all its channels.

#include <cstdint>
#include <optional>
#include <span>

namespace vm {

enum class ImageChannels {
    Rgba,  // the texture as decoded, alpha over the background (the default)
    Rgb,   // colour without alpha: every pixel opaque
    Alpha, // alpha as an opaque grey level
    Red,   // one colour channel alone, as an opaque grey level
    Green,
    Blue,
};

// One pixel (0xAARRGGBB) as the view shows it.
uint32_t MapChannels(uint32_t argb, ImageChannels channels);

// Maps BGRA pixels (bytes blue, green, red, alpha) into `out` of the same
// size. Returns false when the sizes differ.
bool MapChannels(std::span<const uint8_t> bgra, std::span<uint8_t> out, ImageChannels channels);

// The single key that chooses each view ('N' for RGBA, 'C' for colour
// without alpha, 'A', 'R', 'G', 'B'), and the view a key chooses.
char ChannelKey(ImageChannels channels);
std::optional<ImageChannels> ChannelsForKey(char key);

} // namespace vm
