/*
 * Appends the sound items to a popup and stores their commands in data(), so lookup by identifier
 * finds them; a repeated call appends a second set.
 */
#include "res/SoundMenu.h"

#include "preview/model/ImageCommands.h"

#include <QAction>
#include <QMenu>

namespace vm {

void AddSoundItems(QMenu* hexPopup, bool playing)
{
    if (hexPopup == nullptr)
        return;
    hexPopup->addSeparator();
    QAction* play = hexPopup->addAction(QStringLiteral("Play Sound"));
    play->setData(ID_SOUND_PLAY);
    QAction* stop = hexPopup->addAction(QStringLiteral("Stop Sound"));
    stop->setData(ID_SOUND_STOP);
    stop->setEnabled(playing);
}

} // namespace vm
