#pragma once
// One command of the program's own in a window's system menu (the menu of the
// title bar's icon). On Windows the item goes into the real system menu, below
// a separator, and choosing it (WM_SYSCOMMAND) triggers the command. Other
// systems give a program no system menu to extend: there the command is
// reached through its shortcut key instead.

class QAction;
class QKeySequence;
class QString;
class QWidget;

namespace vm {

// Adds the command `id` with `text` to the system menu of `window`, or, where
// there is none to extend, as a window-wide shortcut `fallbackShortcut`. In
// both cases the command is a QAction of `window` (its data() the id), which
// the caller connects; it lives as long as the window.
QAction* AddSystemMenuCommand(QWidget* window, int id, const QString& text, const QKeySequence& fallbackShortcut);

} // namespace vm
