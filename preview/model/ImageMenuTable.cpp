/*
 * Holds the menu texts and commands as fixed tables and translates between channel commands and
 * views. Both translations walk the same pair of parallel arrays, so each is the inverse of the
 * other for the six channel items.
 */
#include "preview/model/ImageMenuTable.h"

#include "preview/model/ImageCommands.h"

namespace vm {

const std::array<ImageMenuItem, 4> kZoomItems = {{
    {ID_IMAGE_ZOOMIN, "Zoom In\tCtrl+="},
    {ID_IMAGE_ZOOMOUT, "Zoom Out\tCtrl+-"},
    {ID_IMAGE_ACTUALSIZE, "Actual Size (100 %)\tCtrl+0"},
    {ID_IMAGE_FITTOWINDOW, "Fit to Window\tF"},
}};

const std::array<ImageMenuItem, 6> kChannelItems = {{
    {ID_CHANNELS_RGBA, "RGBA\tN"},
    {ID_CHANNELS_RGB, "RGB without Alpha\tC"},
    {ID_CHANNELS_ALPHA, "Alpha as Grey\tA"},
    {ID_CHANNELS_RED, "Red\tR"},
    {ID_CHANNELS_GREEN, "Green\tG"},
    {ID_CHANNELS_BLUE, "Blue\tB"},
}};

const ImageMenuItem kCopyImageItem = {ID_IMAGE_COPYIMAGE, "Copy Image\tCtrl+C"};

namespace {

// Entry i is the view of kChannelItems[i]. Nothing checks this pairing at compile time, so
// reordering one array alone would make menu items choose the wrong view.
constexpr std::array<ImageChannels, 6> kChannelOrder = {ImageChannels::Rgba, ImageChannels::Rgb, ImageChannels::Alpha,
    ImageChannels::Red, ImageChannels::Green, ImageChannels::Blue};

} // namespace

int ChannelCommandFor(ImageChannels channels)
{
    for (size_t i = 0; i < kChannelOrder.size(); ++i)
        if (kChannelOrder[i] == channels)
            return kChannelItems[i].command;
    return ID_CHANNELS_RGBA;
}

std::optional<ImageChannels> ChannelsForCommand(int command)
{
    for (size_t i = 0; i < kChannelItems.size(); ++i)
        if (kChannelItems[i].command == command)
            return kChannelOrder[i];
    // Other commands, the zoom items among them, give no view.
    return std::nullopt;
}

} // namespace vm
