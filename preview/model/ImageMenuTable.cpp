/*
 * Translates between channel views and their menu commands by searching one table in either
 * direction, so that both lookups agree on every pair.
 */
#include "preview/model/ImageMenuTable.h"

#include "preview/model/ImageCommands.h"

#include <array>
#include <utility>

namespace vm {
namespace {

constexpr std::array<std::pair<int, ImageChannels>, 6> kChannelCommands = {{
    {ID_CHANNELS_RGBA, ImageChannels::Rgba},
    {ID_CHANNELS_RGB, ImageChannels::Rgb},
    {ID_CHANNELS_ALPHA, ImageChannels::Alpha},
    {ID_CHANNELS_RED, ImageChannels::Red},
    {ID_CHANNELS_GREEN, ImageChannels::Green},
    {ID_CHANNELS_BLUE, ImageChannels::Blue},
}};

} // namespace

int ChannelCommandFor(ImageChannels channels)
{
    for (const auto& [command, view] : kChannelCommands)
        if (view == channels)
            return command;
    // Reached only for a value without a row in the table; the check mark then falls on the RGBA
    // item.
    return ID_CHANNELS_RGBA;
}

std::optional<ImageChannels> ChannelsForCommand(int command)
{
    for (const auto& [id, view] : kChannelCommands)
        if (id == command)
            return view;
    return std::nullopt;
}

} // namespace vm
