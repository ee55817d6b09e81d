#pragma once
// Menu 130, the context menus, as data: each popup's items in order, each
// with its text, command identifier, whether it carries a check mark (and
// in which group of exclusive marks), whether it starts grayed, or a
// separator or a submenu in its place. The widgets build their menus from
// these tables (res/ContextMenus.h); what a command does is its owner's.

#include <cstdint>
#include <span>
#include <string_view>

namespace vm {

struct MenuPopup;

enum class MenuItemKind : uint8_t { Command, Separator, Submenu };

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Command;
    std::string_view text; // a command's or a submenu's; a tab leads to the key shown beside it
    int id = 0;            // a command's
    bool checkable = false;
    // Items of one popup with the same group above 0 are exclusive: checking
    // one clears the others.
    int group = 0;
    bool grayed = false;                // a command that starts grayed
    const MenuPopup* submenu = nullptr; // a submenu's items
};

struct MenuPopup {
    std::string_view text;
    std::span<const MenuItem> items;
};

// Menu 130: its items are the popups "Image", "Hex" and "FileList", at
// kImagePopup, kHexPopup and kFileListPopup (res/MenuCommands.h), and the
// gallery's "Gallery" after them (kGalleryPopup).
const MenuPopup& ContextMenuTable();

// The items that follow the others in the "Hex" popup while the preview
// shows a sound entry.
std::span<const MenuItem> SoundMenuItems();

// The item that follows "Export Image..." in the "Image" popup while the
// preview shows a DDS file.
std::span<const MenuItem> ImageRawDataMenuItems();

// The command `id` in `popup` or its submenus, or null.
const MenuItem* FindMenuTableItem(const MenuPopup& popup, int id);

} // namespace vm
