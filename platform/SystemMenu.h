#pragma once
// One command of the program's own in a window's system menu (the menu of the
// title bar's icon). On Windows the item goes into the real system menu, below
// a separator, and choosing it (WM_SYSCOMMAND) triggers the command. Other
// systems give a program no system menu to extend: there the command is
// reached through its shortcut key instead.

#include <QStringList>

#include <functional>
#include <memory>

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

// A submenu of the program's own at the end of a window's system menu, whose
// items the caller sets (and sets again) at any time; choosing item i calls
// `chosen(i)`. Where there is no system menu to extend (systems other than
// Windows) it holds nothing: the caller offers the same choices elsewhere.
// Item i carries the system command `firstId` + 16 i (the system keeps the
// low four bits of a system command for itself).
class SystemSubmenu {
public:
    SystemSubmenu(QWidget* window, int firstId, const QString& text, std::function<void(int)> chosen);
    ~SystemSubmenu();
    SystemSubmenu(const SystemSubmenu&) = delete;
    SystemSubmenu& operator=(const SystemSubmenu&) = delete;

    // The items in order; an empty list shows `emptyText` grayed.
    void SetItems(const QStringList& items, const QString& emptyText);
    // Whether the window has a system menu that holds the submenu.
    bool shown() const;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

} // namespace vm
