/*
 * Defines the context menus as constant tables linked by pointers, from the innermost popups up to
 * the root. Small constexpr helpers fill in the item fields for each kind, and each popup pairs a
 * title with a view of its item array. A popup must be defined before the item that points to it,
 * which is why submenus come ahead of their parents. The sound and raw-data items stand outside
 * the tree and are handed out separately. FindMenuTableItem walks whichever popup it is given,
 * submenus included.
 */
#include "res/MenuTable.h"

#include "preview/model/ImageCommands.h"
#include "preview/model/PreviewCommands.h"
#include "res/MenuCommands.h"

namespace vm {
namespace {

// These helpers initialize MenuItem by position, so a field added or moved in the struct has to be
// followed here.
constexpr MenuItem Command(std::string_view text, int id) { return {MenuItemKind::Command, text, id}; }

// With the default group 0 the item is a check mark of its own; a group above 0 makes it one of
// several exclusive choices.
constexpr MenuItem Checkable(std::string_view text, int id, int group = 0)
{
    return {MenuItemKind::Command, text, id, true, group};
}

constexpr MenuItem Grayed(std::string_view text, int id) { return {MenuItemKind::Command, text, id, false, 0, true}; }

constexpr MenuItem Separator() { return {MenuItemKind::Separator}; }

constexpr MenuItem Submenu(const MenuPopup& popup)
{
    // Keeps the address of the popup, not a copy, so the popup must have static storage, as the
    // constants in this file do.
    return {MenuItemKind::Submenu, popup.text, 0, false, 0, false, &popup};
}

// "Image"
constexpr MenuItem kBackgroundPopupItems[] = {
    Command("None", ID_BACKGROUND_NONE),
    Command("White", ID_BACKGROUND_WHITE),
    Command("Grey", ID_BACKGROUND_GREY),
    Command("Black", ID_BACKGROUND_BLACK),
    Command("Check", ID_BACKGROUND_CHECK),
};
constexpr MenuPopup kBackground {"Background", kBackgroundPopupItems};

// The part after the tab is display text and binds nothing. The same keys are listed again in
// res/KeyTable.cpp, so a change of key has to be made in both places.
constexpr MenuItem kChannelsPopupItems[] = {
    Command("RGBA\tN", ID_CHANNELS_RGBA),
    Command("RGB without Alpha\tC", ID_CHANNELS_RGB),
    Command("Alpha as Grey\tA", ID_CHANNELS_ALPHA),
    Command("Red\tR", ID_CHANNELS_RED),
    Command("Green\tG", ID_CHANNELS_GREEN),
    Command("Blue\tB", ID_CHANNELS_BLUE),
};
constexpr MenuPopup kChannels {"Channels", kChannelsPopupItems};

// Items may be inserted after one of these at run time, so they are better found by identifier
// than by position.
constexpr MenuItem kImageItems[] = {
    Submenu(kBackground),
    Command("Export Image...", ID_IMAGE_EXPORTIMAGE),
    // The image view's own items, after the standard ones.
    Separator(),
    Command("Zoom In\tCtrl+=", ID_IMAGE_ZOOMIN),
    Command("Zoom Out\tCtrl+-", ID_IMAGE_ZOOMOUT),
    Command("Actual Size (100 %)\tCtrl+0", ID_IMAGE_ACTUALSIZE),
    Command("Fit to Window\tF", ID_IMAGE_FITTOWINDOW),
    Submenu(kChannels),
    Command("Copy Image\tCtrl+C", ID_IMAGE_COPYIMAGE),
};
constexpr MenuPopup kImage {"Image", kImageItems};

// "Hex". The menus list "Show Binary" before "Show Octal", and "Show Header "
// (with its trailing blank) last in "Columns".
constexpr MenuItem kColumnItems[] = {
    Command("Show Address", ID_COLUMNS_SHOWADDRESS),
    Command("Show Hex", ID_COLUMNS_SHOWHEX),
    Command("Show Decimal", ID_COLUMNS_SHOWDECIMAL),
    Command("Show Binary", ID_COLUMNS_SHOWBINARY),
    Command("Show Octal", ID_COLUMNS_SHOWOCTAL),
    Command("Show Ascii", ID_COLUMNS_SHOWASCII),
    Command("Show Header ", ID_COLUMNS_SHOWHEADER),
};
constexpr MenuPopup kColumns {"Columns", kColumnItems};

// The labels repeat those of "Columns", but the identifiers are separate constants, so a search by
// identifier rather than by text tells the two submenus apart.
constexpr MenuItem kHeaderItems[] = {
    Command("Show Address", ID_HEADER_SHOWADDRESS),
    Command("Show Hex", ID_HEADER_SHOWHEX),
    Command("Show Decimal", ID_HEADER_SHOWDECIMAL),
    Command("Show Binary", ID_HEADER_SHOWBINARY),
    Command("Show Octal", ID_HEADER_SHOWOCTAL),
    Command("Show Ascii", ID_HEADER_SHOWASCII),
};
constexpr MenuPopup kHeader {"Header", kHeaderItems};

// The number only has to be above 0 and differ from other groups in the same popup; its size means
// nothing.
constexpr int kRowWidthGroup = 1;
constexpr MenuItem kRowWidthPopupItems[] = {
    Checkable("Automatic", ID_HEX_ROWWIDTH_AUTO, kRowWidthGroup),
    Checkable("8 Bytes", ID_HEX_ROWWIDTH_8, kRowWidthGroup),
    Checkable("16 Bytes", ID_HEX_ROWWIDTH_16, kRowWidthGroup),
    Checkable("32 Bytes", ID_HEX_ROWWIDTH_32, kRowWidthGroup),
};
constexpr MenuPopup kRowWidth {"Row Width", kRowWidthPopupItems};

// "16-Bit Items", "Little-Endian" and "Text View" pass no group, so each toggles without clearing
// the others or the row width.
constexpr MenuItem kHexItems[] = {
    Command("Export Raw Data...", ID_HEX_EXPORTRAWDATA),
    Separator(),
    Submenu(kColumns),
    Submenu(kHeader),
    // Additions to the dump's popup, after its standard items.
    Separator(),
    Submenu(kRowWidth),
    Checkable("16-Bit Items", ID_HEX_WORDS),
    Checkable("Little-Endian", ID_HEX_LITTLEENDIAN),
    Checkable("Text View", ID_HEX_TEXTVIEW),
    Separator(),
    Command("Copy as Hex\tCtrl+C", ID_HEX_COPYHEX),
    Command("Copy as Text\tCtrl+Shift+C", ID_HEX_COPYTEXT),
    Command("Find...\tCtrl+F", ID_HEX_FIND),
    Command("Go to Address...\tCtrl+G", ID_HEX_GOTO),
};
constexpr MenuPopup kHex {"Hex", kHexItems};

// The archives opened last take the placeholder's place.
constexpr MenuItem kRecentArchiveItems[] = {
    Grayed("(none)", ID_FILELIST_RECENT_NONE),
    Separator(),
    Command("Forget Remembered Settings", ID_FILELIST_FORGETSETTINGS),
};
constexpr MenuPopup kRecentArchives {"Recent archives", kRecentArchiveItems};

// "FileList": both standard items start grayed; the window enables them
// for the selected entry.
constexpr MenuItem kFileListItems[] = {
    Grayed("Export Raw data...", ID_FILELIST_EXPORTRAWDATA),
    Grayed("Export Image...", ID_FILELIST_EXPORTIMAGE),
    Separator(),
    Command("Export all shown...\tCtrl+E", ID_FILELIST_EXPORTALLSHOWN),
    Command("Export selected...\tCtrl+Shift+E", ID_FILELIST_EXPORTSELECTED),
    Grayed("Open With Default Program", ID_FILELIST_OPENWITH),
    Separator(),
    Command("Copy\tCtrl+C", ID_FILELIST_COPY),
    Command("Copy Index\tCtrl+Shift+C", ID_FILELIST_COPYINDEX),
    Separator(),
    Submenu(kRecentArchives),
};
constexpr MenuPopup kFileList {"FileList", kFileListItems};

// "Gallery", after the standard popups: the thumbnail under the pointer is
// selected first, so its items act on the selected entry as the list's do.
constexpr MenuItem kGalleryItems[] = {
    Grayed("Export Raw data...", ID_GALLERY_EXPORTRAWDATA),
    Grayed("Export Image...", ID_GALLERY_EXPORTIMAGE),
    Separator(),
    Command("Export all shown...\tCtrl+E", ID_GALLERY_EXPORTALLSHOWN),
    Separator(),
    Command("Hide Gallery\tCtrl+T", ID_GALLERY_HIDE),
};
constexpr MenuPopup kGallery {"Gallery", kGalleryItems};

// The order here decides the positions by which callers fetch the popups, so a new popup belongs
// at the end, with a position constant of its own.
constexpr MenuItem kMenuItems[] = {Submenu(kImage), Submenu(kHex), Submenu(kFileList), Submenu(kGallery)};
constexpr MenuPopup kContextMenus {"", kMenuItems};

// Stops the build when the order above and the position constants part; otherwise a caller asking
// for the "Hex" popup could silently receive another one.
static_assert(kMenuItems[kImagePopup].submenu == &kImage && kMenuItems[kHexPopup].submenu == &kHex
    && kMenuItems[kFileListPopup].submenu == &kFileList && kMenuItems[kGalleryPopup].submenu == &kGallery);

// Begins with a separator because the items are appended to a popup that already has others. They
// are not part of the root table, so searching ContextMenuTable() does not find ID_SOUND_PLAY.
constexpr MenuItem kSoundItems[] = {
    Separator(),
    Command("Play Sound", ID_SOUND_PLAY),
    Command("Stop Sound", ID_SOUND_STOP),
};

// Has no separator, since the item is meant to sit directly beside the export command already
// there.
constexpr MenuItem kImageRawDataItems[] = {
    Command("Export Raw Data...", ID_IMAGE_EXPORTRAWDATA),
};

} // namespace

const MenuPopup& ContextMenuTable() { return kContextMenus; }

std::span<const MenuItem> SoundMenuItems() { return kSoundItems; }

std::span<const MenuItem> ImageRawDataMenuItems() { return kImageRawDataItems; }

// Searches depth first and returns a pointer into the constant tables, which the caller neither
// owns nor frees. It describes the item as it starts out: a check mark or enabled state changed
// later on a QAction does not show here.
const MenuItem* FindMenuTableItem(const MenuPopup& popup, int id)
{
    for (const MenuItem& item : popup.items) {
        if (item.kind == MenuItemKind::Submenu) {
            // Submenu() always sets the pointer, so it is followed unchecked; an item of this kind
            // built by hand must set it too.
            if (const MenuItem* found = FindMenuTableItem(*item.submenu, id))
                return found;
        } else if (item.kind == MenuItemKind::Command && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace vm
