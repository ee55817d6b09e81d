#pragma once
// Every key and mouse action of the main window, its find bar, the preview,
// the image view and the hex dump, as data: the help window (F1) lists this
// table, and the shortcuts are bound from it (res/KeyBindings.h), so what the
// help says and what the keys do cannot part. Keys are written as Qt's
// portable key text ("Ctrl+Shift+C"); alternatives of a widget's own keys
// are separated by ", ".

#include <cstdint>
#include <span>
#include <string_view>

namespace vm {

enum class KeyArea : uint8_t { MainWindow, List, FindBar, Preview, ImageView, HexDump, DumpFindBar };

enum class KeyKind : uint8_t {
    Shortcut, // bound from this table (BoundKeys): one key combination
    Key,      // taken by the widget's own key handler: key combinations
    Mouse,    // a mouse action, described only
};

// The shortcuts bound from the table, each by exactly one entry.
enum class KeyShortcut : uint8_t {
    None,
    Help,
    FindBar,
    OpenArchive,
    ExportAllShown,
    ExportSelected,
    CopyRows,
    CopyIndex,
    Gallery,
    DumpCopyHex,
    DumpCopyText,
    DumpFind,
    DumpGoTo,
    DumpFindNext,
    DumpFindPrevious,
};

struct KeyAction {
    KeyArea area;
    KeyKind kind;
    std::string_view keys;
    std::string_view action;
    KeyShortcut binding = KeyShortcut::None;
};

// In the order the help window lists them, area by area.
std::span<const KeyAction> KeyTable();

// The title the help window gives an area.
std::string_view KeyAreaTitle(KeyArea area);

// The key text of the entry that binds `binding`; empty for None.
std::string_view BoundKeys(KeyShortcut binding);

} // namespace vm
