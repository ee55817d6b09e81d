/*
 * Builds the context menus as a tree of QMenu and QAction objects and works on it through the
 * integer stored in each item's data(). LoadContextMenus creates the tree; GetSubMenu picks a
 * popup by position, CheckMenuItem and EnableMenuItem find items through FindMenuItem, and
 * RouteMenuCommands connects them to one callback. TrackPopupMenu then shows a popup, through a
 * replacement function if one is set. That function is the only state kept between calls.
 */
#include "res/ContextMenus.h"

#include "preview/model/ImageMenuTable.h"
#include "preview/model/PreviewMenuTable.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <utility>

namespace vm {
namespace {

QAction* AddItem(QMenu* menu, const char* text, int id)
{
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setData(id);
    return action;
}

TrackPopupFunction& TrackFunction()
{
    // Created on first use and shared by the whole process, so a replacement stays in force until
    // it is set again.
    static TrackPopupFunction function;
    return function;
}

} // namespace

std::unique_ptr<QMenu> LoadContextMenus(QWidget* parent)
{
    // Ownership of the result covers everything below it: submenus and actions added to a QMenu
    // are deleted with it, so pointers into the tree die with the returned object.
    auto menu = std::make_unique<QMenu>(parent);

    // The three top-level menus must be added in this order, since GetSubMenu goes by position.
    QMenu* image = menu->addMenu(QStringLiteral("Image"));
    QMenu* background = image->addMenu(QStringLiteral("Background"));
    for (const BackgroundItem& item : kBackgroundItems)
        AddItem(background, item.text, item.command);
    AddItem(image, "Export Image...", ID_IMAGE_EXPORTIMAGE);
    // The image view's own items, after the specified ones.
    image->addSeparator();
    for (const ImageMenuItem& item : kZoomItems)
        AddItem(image, item.text, item.command);
    QMenu* channels = image->addMenu(QStringLiteral("Channels"));
    for (const ImageMenuItem& item : kChannelItems)
        AddItem(channels, item.text, item.command);
    AddItem(image, kCopyImageItem.text, kCopyImageItem.command);

    QMenu* hex = menu->addMenu(QStringLiteral("Hex"));
    AddItem(hex, "Export Raw Data...", ID_HEX_EXPORTRAWDATA);
    hex->addSeparator();
    QMenu* columns = hex->addMenu(QStringLiteral("Columns"));
    QMenu* header = hex->addMenu(QStringLiteral("Header"));
    // Menu order differs from the order of the check marks: Binary before
    // Octal, and "Show Header " last in "Columns".
    const int columnOrder[] = {ID_COLUMNS_SHOWADDRESS, ID_COLUMNS_SHOWHEX, ID_COLUMNS_SHOWDECIMAL,
        ID_COLUMNS_SHOWBINARY, ID_COLUMNS_SHOWOCTAL, ID_COLUMNS_SHOWASCII, ID_COLUMNS_SHOWHEADER};
    const int headerOrder[] = {ID_HEADER_SHOWADDRESS, ID_HEADER_SHOWHEX, ID_HEADER_SHOWDECIMAL, ID_HEADER_SHOWBINARY,
        ID_HEADER_SHOWOCTAL, ID_HEADER_SHOWASCII};
    // Every id listed needs a row in kHexCheckItems, because the optional is dereferenced
    // directly.
    for (int id : columnOrder)
        AddItem(columns, kHexCheckItems[size_t(*HexCheckPosition(id))].text, id);
    for (int id : headerOrder)
        AddItem(header, kHexCheckItems[size_t(*HexCheckPosition(id))].text, id);

    // Additions to the dump's popup, after its specified items.
    hex->addSeparator();
    QMenu* rowWidth = hex->addMenu(QStringLiteral("Row Width"));
    // The group makes the widths exclusive: checking one clears the others. None is checked yet.
    auto* rowWidths = new QActionGroup(rowWidth);
    for (const auto& [text, id] :
        {std::pair {"Automatic", ID_HEX_ROWWIDTH_AUTO}, std::pair {"8 Bytes", ID_HEX_ROWWIDTH_8},
            std::pair {"16 Bytes", ID_HEX_ROWWIDTH_16}, std::pair {"32 Bytes", ID_HEX_ROWWIDTH_32}}) {
        QAction* item = AddItem(rowWidth, text, id);
        item->setCheckable(true);
        item->setActionGroup(rowWidths);
    }
    for (const auto& [text, id] : {std::pair {"16-Bit Items", ID_HEX_WORDS},
             std::pair {"Little-Endian", ID_HEX_LITTLEENDIAN}, std::pair {"Text View", ID_HEX_TEXTVIEW}})
        AddItem(hex, text, id)->setCheckable(true);
    hex->addSeparator();
    // Qt shows the part after the tab in the shortcut column; it is text and binds no key.
    AddItem(hex, "Copy as Hex\tCtrl+C", ID_HEX_COPYHEX);
    AddItem(hex, "Copy as Text\tCtrl+Shift+C", ID_HEX_COPYTEXT);
    AddItem(hex, "Find...\tCtrl+F", ID_HEX_FIND);
    AddItem(hex, "Go to Address...\tCtrl+G", ID_HEX_GOTO);

    QMenu* fileList = menu->addMenu(QStringLiteral("FileList"));
    AddItem(fileList, "Export Raw data...", ID_FILELIST_EXPORTRAWDATA)->setEnabled(false);
    AddItem(fileList, "Export Image...", ID_FILELIST_EXPORTIMAGE)->setEnabled(false);
    fileList->addSeparator();
    AddItem(fileList, "Export all shown...\tCtrl+E", ID_FILELIST_EXPORTALLSHOWN);
    return menu;
}

QMenu* GetSubMenu(QMenu* menu, int position)
{
    if (menu == nullptr)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    if (position < 0 || position >= actions.size())
        return nullptr;
    // Separators count as positions too, and a plain item yields null because it has no submenu.
    return actions[position]->menu();
}

QAction* FindMenuItem(QMenu* menu, int id)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        // The search goes depth first, and an action that opens a submenu is never matched itself.
        // An item without data reads as 0, so 0 is no usable identifier.
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuItem(sub, id))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

void CheckMenuItem(QMenu* menu, int id, bool checked)
{
    if (QAction* action = FindMenuItem(menu, id)) {
        // This has to come first, as Qt lets only checkable actions be checked.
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
    // Call this once per loaded menu: a second call would add connections and deliver each command
    // twice.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            RouteMenuCommands(sub, receiver, command);
        } else if (!action->isSeparator()) {
            const int id = action->data().toInt();
            // The lambda copies the callback and the id, so it can outlive this call; with
            // receiver as context, the connection ends when receiver is destroyed.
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
