#pragma once
// The sound items that follow the standard ones in the "Hex" popup while
// the preview shows a sound entry.

class QMenu;

namespace vm {

// Appends a separator, "Play Sound" and "Stop Sound" (enabled while a sound
// is loading or playing).
void AddSoundItems(QMenu* hexPopup, bool playing);

} // namespace vm
