#pragma once
// Menu resource 130 as Qt menus, built from its table (res/MenuTable.h): the
// preview's "Image" and "Hex" popups and the entry list's "FileList" popup.
// Every item is a QAction that carries its command identifier in data(), so
// callers find items by identifier.

#include "res/MenuCommands.h"
#include "res/MenuTable.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <span>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace vm {

// One popup of a loaded menu 130, with the menu that owns it.
struct PopupMenu {
    std::unique_ptr<QMenu> menu;
    QMenu* popup = nullptr;
};

// A fresh copy of menu 130: a menu whose three submenus are the popups at
// positions kImagePopup, kHexPopup and kFileListPopup. The "FileList" items
// start grayed.
std::unique_ptr<QMenu> LoadContextMenus(QWidget* parent);

// Appends items of a menu table to `menu` (nothing when it is null).
void AddMenuItems(QMenu* menu, std::span<const MenuItem> items);
// Inserts them right after the item with command `id` of `menu` itself (at
// the end when it has none).
void InsertMenuItemsAfter(QMenu* menu, int id, std::span<const MenuItem> items);

// The popup at `position` of a loaded menu; null when there is none.
QMenu* GetSubMenu(QMenu* menu, int position);

// The item with command `id` anywhere in `menu` and its submenus, or null.
QAction* FindMenuItem(QMenu* menu, int id);
// The menu or submenu of `menu` that holds the item with command `id`, or null.
QMenu* FindMenuHolding(QMenu* menu, int id);
// Gives the item with command `id` the check-mark state (or takes it away).
void CheckMenuItem(QMenu* menu, int id, bool checked);
// Sets the item with command `id` to plain enabled, or grayed.
void EnableMenuItem(QMenu* menu, int id, bool enabled);

// Calls `command` with the item's identifier whenever an item of `menu` or
// its submenus is chosen.
void RouteMenuCommands(QMenu* menu, QObject* receiver, std::function<void(int)> command);

// Shows `popup` at a screen point and returns once it has closed, the chosen
// item's command already delivered. Tests replace the way it is shown (for
// instance to look at the items instead of blocking); an empty function
// restores the real popup.
using TrackPopupFunction = std::function<void(QMenu& popup, const QPoint& globalPos)>;
void TrackPopupMenu(QMenu& popup, const QPoint& globalPos);
void SetTrackPopupMenuFunction(TrackPopupFunction function);

} // namespace vm
