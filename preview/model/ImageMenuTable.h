#pragma once
// Which item of the image view's "Channels" popup stands for which channel
// view. The items themselves (texts with their keys, order) are the menu
// table's (res/MenuTable.h).

#include "preview/model/ImageChannels.h"

#include <optional>

namespace vm {

// The item that carries the check mark for a channel view.
int ChannelCommandFor(ImageChannels channels);
// The channel view a command selects; nullopt for any other command.
std::optional<ImageChannels> ChannelsForCommand(int command);

} // namespace vm
