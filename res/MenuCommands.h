#pragma once
// The main window's command identifiers and the layout of menu 130, the
// context menus: which popup stands at which position. The preview's own
// commands are the preview's (preview/model/PreviewCommands.h and
// ImageCommands.h), whose model gives them their meaning.

namespace vm {

constexpr int IDR_CONTEXT_MENUS = 130;

// Positions of the popups in menu 130.
constexpr int kImagePopup = 0;
constexpr int kHexPopup = 1;
constexpr int kFileListPopup = 2;
// Added after the standard popups: the gallery's.
constexpr int kGalleryPopup = 3;

// "FileList", the entry list's popup.
constexpr int ID_FILELIST_EXPORTIMAGE = 32797;
constexpr int ID_FILELIST_EXPORTRAWDATA = 32798;
// Added after the list's two standard items: every entry the list shows.
constexpr int ID_FILELIST_EXPORTALLSHOWN = 32950;
// The selected entry's file (an image as PNG, anything else raw) opened by
// the program the desktop chooses for it.
constexpr int ID_FILELIST_OPENWITH = 32955;
// The "Recent archives" submenu: its placeholder while the list is empty,
// the archives in its place (ID_FILELIST_RECENT_FIRST and on, one for each,
// newest first), and the item that forgets every remembered setting.
constexpr int ID_FILELIST_RECENT_NONE = 32960;
constexpr int ID_FILELIST_RECENT_FIRST = 32961;
constexpr int ID_FILELIST_RECENT_LAST = 32968;
constexpr int ID_FILELIST_FORGETSETTINGS = 32970;
// After "Export all shown...": the selected entries.
constexpr int ID_FILELIST_EXPORTSELECTED = 32980;
// The selected rows copied as the command line lists them, and their entry
// indexes.
constexpr int ID_FILELIST_COPY = 32981;
constexpr int ID_FILELIST_COPYINDEX = 32982;

// "Gallery", the gallery's popup.
constexpr int ID_GALLERY_EXPORTRAWDATA = 33040;
constexpr int ID_GALLERY_EXPORTIMAGE = 33041;
constexpr int ID_GALLERY_EXPORTALLSHOWN = 33042;
constexpr int ID_GALLERY_HIDE = 33043;

// The system menu's About command.
constexpr int IDM_ABOUTBOX = 0x0010;
// The system menu's "Recent archives" (Windows): archive i has the system
// command IDM_RECENTARCHIVE_FIRST + 16 i.
constexpr int IDM_RECENTARCHIVE_FIRST = 0x0100;

} // namespace vm
