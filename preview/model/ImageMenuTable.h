#pragma once
// The items the image view adds to the "Image" popup, with the key each one
// answers to, and which channel item stands for which view.

#include "preview/model/ImageChannels.h"

#include <array>
#include <optional>

namespace vm {

struct ImageMenuItem {
    int command;
    const char* text; // with the key after a tab
};

// After "Export Image...": a separator, then these; the channel items go
// into a "Channels" popup between the zoom items and "Copy Image".
extern const std::array<ImageMenuItem, 4> kZoomItems;
extern const std::array<ImageMenuItem, 6> kChannelItems;
extern const ImageMenuItem kCopyImageItem;

int ChannelCommandFor(ImageChannels channels);
std::optional<ImageChannels> ChannelsForCommand(int command);

} // namespace vm
