#pragma once
// Command identifiers of the preview's additions: the image view's zoom,
// channel and copy items after the standard ones in the "Image" popup, and
// the sound items after the standard ones in the "Hex" popup. They take a
// range of their own, apart from the identifiers of menu 130.

#include <optional>

namespace vm {

// "Image"
constexpr int ID_IMAGE_ZOOMIN = 32850;
constexpr int ID_IMAGE_ZOOMOUT = 32851;
constexpr int ID_IMAGE_ACTUALSIZE = 32852;
constexpr int ID_IMAGE_FITTOWINDOW = 32853;
// "Image" > "Channels"
constexpr int ID_CHANNELS_RGBA = 32854;
constexpr int ID_CHANNELS_RGB = 32855;
constexpr int ID_CHANNELS_ALPHA = 32856;
constexpr int ID_CHANNELS_RED = 32857;
constexpr int ID_CHANNELS_GREEN = 32858;
constexpr int ID_CHANNELS_BLUE = 32859;
// "Image"
constexpr int ID_IMAGE_COPYIMAGE = 32860;
// "Hex", for a sound entry
constexpr int ID_SOUND_PLAY = 32861;
constexpr int ID_SOUND_STOP = 32862;
// "Image", for a DDS file: its bytes as they are
constexpr int ID_IMAGE_EXPORTRAWDATA = 32870;

constexpr bool IsImageViewCommand(int id) { return id >= ID_IMAGE_ZOOMIN && id <= ID_IMAGE_COPYIMAGE; }

} // namespace vm
