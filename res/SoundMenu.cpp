/*
 * Appends the sound items first, because "Stop Sound" is then looked up by identifier in the
 * popup.
 */
#include "res/SoundMenu.h"

#include "preview/model/ImageCommands.h"
#include "res/ContextMenus.h"

namespace vm {

void AddSoundItems(QMenu* hexPopup, bool playing)
{
    if (hexPopup == nullptr)
        return;
    AddMenuItems(hexPopup, SoundMenuItems());
    EnableMenuItem(hexPopup, ID_SOUND_STOP, playing);
}

} // namespace vm
