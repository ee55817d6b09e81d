/*
 * Builds live QMenu trees from menu tables and then works on them by command identifier. One
 * recursive helper creates the actions and stores each identifier in data(), and the lookups, the
 * state setters and the routing read it back from there. Separators and submenu entries get no
 * identifier, so code that reads data() has to pass over them first. Routing connects the actions
 * present at the time of the call, so items added later need routing of their own.
 */
#include "res/ContextMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <map>
#include <utility>

namespace vm {
namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Adds the items of the table to `menu` before `before` (at the end when it
// is null), each command carrying its identifier in data(); items of one
// group share an exclusive action group.
void AddItems(QMenu* menu, std::span<const MenuItem> items, QAction* before = nullptr)
{
    // Group numbers count within this one call: the same number in a submenu, or in a later call
    // on the same menu, makes a separate group.
    std::map<int, QActionGroup*> groups;
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItemKind::Separator:
            menu->insertSeparator(before);
            break;
        case MenuItemKind::Submenu: {
            auto* submenu = new QMenu(Text(item.text), menu);
            menu->insertMenu(before, submenu);
            // No `before` is passed on, because that action belongs to the outer menu; the new
            // submenu is empty and is simply filled in order.
            AddItems(submenu, item.submenu->items);
            break;
        }
        case MenuItemKind::Command: {
            auto* action = new QAction(Text(item.text), menu);
            menu->insertAction(before, action);
            action->setData(item.id);
            if (item.checkable)
                action->setCheckable(true);
            if (item.group > 0) {
                // A reference into the map, so the group made for the first item is stored for the
                // rest: of four items with group 1, the first creates it and the other three join.
                QActionGroup*& group = groups[item.group];
                if (group == nullptr)
                    group = new QActionGroup(menu);
                action->setActionGroup(group);
            }
            if (item.grayed)
                action->setEnabled(false);
            break;
        }
        }
    }
}

TrackPopupFunction& TrackFunction()
{
    // Empty until a replacement is set, which TrackPopupMenu takes as the sign to show the real
    // popup.
    static TrackPopupFunction function;
    return function;
}

} // namespace

std::unique_ptr<QMenu> LoadContextMenus(QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    AddItems(menu.get(), ContextMenuTable().items);
    return menu;
}

void AddMenuItems(QMenu* menu, std::span<const MenuItem> items)
{
    if (menu != nullptr)
        AddItems(menu, items);
}

void InsertMenuItemsAfter(QMenu* menu, int id, std::span<const MenuItem> items)
{
    if (menu == nullptr)
        return;
    const QList<QAction*> actions = menu->actions();
    QAction* before = nullptr;
    // The new items go before the successor of the match. In the "Image" popup, "Export Image..."
    // is at index 1, so they land before the separator at index 2. A match in last place leaves
    // null, which appends. isValid() keeps an action without data, whose toInt() is 0, from
    // matching identifier 0.
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (!actions[i]->menu() && actions[i]->data().toInt() == id && actions[i]->data().isValid())
            before = i + 1 < actions.size() ? actions[i + 1] : nullptr;
    AddItems(menu, items, before);
}

QMenu* GetSubMenu(QMenu* menu, int position)
{
    if (menu == nullptr)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    if (position < 0 || position >= actions.size())
        return nullptr;
    return actions[position]->menu();
}

QAction* FindMenuItem(QMenu* menu, int id)
{
    if (menu == nullptr)
        return nullptr;
    // Depth first in menu order, so the first match wins. The action that opens a submenu is never
    // returned itself.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuItem(sub, id))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

QMenu* FindMenuHolding(QMenu* menu, int id)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QMenu* found = FindMenuHolding(sub, id))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            // The innermost menu is returned: for ID_FILELIST_FORGETSETTINGS that is the "Recent
            // archives" submenu, not "FileList".
            return menu;
        }
    }
    return nullptr;
}

void CheckMenuItem(QMenu* menu, int id, bool checked)
{
    if (QAction* action = FindMenuItem(menu, id)) {
        // Must come first: Qt ignores setChecked on an action that is not checkable, and many
        // table items, such as the "Columns" ones, start that way.
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void EnableMenuItem(QMenu* menu, int id, bool enabled)
{
    if (QAction* action = FindMenuItem(menu, id))
        action->setEnabled(enabled);
}

void RouteMenuCommands(QMenu* menu, QObject* receiver, std::function<void(int)> command)
{
    if (menu == nullptr)
        return;
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            RouteMenuCommands(sub, receiver, command);
        } else if (!action->isSeparator()) {
            const int id = action->data().toInt();
            // The identifier is copied into the handler. With `receiver` as context, the
            // connection ends when that object is destroyed. Each call connects anew, so routing
            // the same menu twice delivers every command twice.
            QObject::connect(action, &QAction::triggered, receiver, [command, id] { command(id); });
        }
    }
}

void TrackPopupMenu(QMenu& popup, const QPoint& globalPos)
{
    if (const TrackPopupFunction& function = TrackFunction()) {
        function(popup, globalPos);
        return;
    }
    popup.exec(globalPos);
}

void SetTrackPopupMenuFunction(TrackPopupFunction function) { TrackFunction() = std::move(function); }

} // namespace vm
