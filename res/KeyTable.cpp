/*
 * Holds the table of key and mouse actions and answers two questions about it: the title of an
 * area and the key text of a shortcut. The same rows serve as help text and as the source of
 * bindings, so editing the keys of a bound row changes both. BoundKeys searches by the binding
 * value, never by key text, which lets several rows share one combination. Everything is constant
 * data, and the returned views stay valid for the whole run.
 */
#include "res/KeyTable.h"

namespace vm {
namespace {

using enum KeyArea;
using enum KeyKind;

// Fields follow the order of KeyAction; a row that leaves out the fifth gets KeyShortcut::None.
// Rows of one area stand together and should stay so, since the help window lists them in this
// order. A Shortcut row needs a binding and exactly one combination, because its whole text is
// parsed as a key sequence, where ", " would separate keys pressed one after the other. The same
// text may recur: "Ctrl+F" stands for FindBar in the main window and for DumpFind in the hex dump.
// KeyShortcut names are written in full because KeyArea has a FindBar too.
constexpr KeyAction kKeys[] = {
    {MainWindow, Shortcut, "F1", "This list of keys (with the About box)", KeyShortcut::Help},
    {MainWindow, Shortcut, "Ctrl+O", "Open another archive", KeyShortcut::OpenArchive},
    {MainWindow, Mouse, "Drop a file on the window", "Open it as the archive"},
    {MainWindow, Shortcut, "Ctrl+F", "Show the find bar, or move the keyboard to it", KeyShortcut::FindBar},
    {MainWindow, Shortcut, "Ctrl+E", "Export all shown entries into a folder", KeyShortcut::ExportAllShown},
    {MainWindow, Shortcut, "Ctrl+Shift+E", "Export the selected entries into a folder", KeyShortcut::ExportSelected},
    {MainWindow, Shortcut, "Ctrl+C",
        "In the list: copy the selected rows, tab-separated under a line of headings, as vellumark-cli list prints "
        "them",
        KeyShortcut::CopyRows},
    {MainWindow, Shortcut, "Ctrl+Shift+C", "In the list: copy the selected entries' 0-based indexes, one a line",
        KeyShortcut::CopyIndex},
    {MainWindow, Shortcut, "Ctrl+T", "Show or hide the gallery of the textures the list shows", KeyShortcut::Gallery},
    {MainWindow, Key, "Esc", "With the find bar hidden: close the window and end the program"},
    {MainWindow, Mouse, "Drop a .bmp file on the status line", "Use it as the status line's background"},

    {List, Key, "Up, Down, PgUp, PgDown, Home, End", "Select another entry and show it in the preview"},
    {List, Key, "Return", "Show the selected entry's preview again (also after the preview was closed)"},
    {List, Key, "Up", "On the first row, with the find bar shown: back to the bar's field"},
    {List, Mouse, "Click, or double-click a row", "Select the entry; a double click brings the preview back"},
    {List, Key, "Shift+Up, Shift+Down, Shift+PgUp, Shift+PgDown, Shift+Home, Shift+End", "Extend the selection"},
    {List, Key, "Ctrl+A", "Select every row"},
    {List, Mouse, "Shift+click, Ctrl+click a row", "Extend the selection to the row, or add or take away the row"},
    {List, Mouse, "Click a column heading", "Sort by that column; a second click reverses the order"},
    {List, Mouse, "Right-click", "Export the entry or all shown, open it with the default program, recent archives"},
    {List, Mouse, "Drag rows out of the list", "Drop the entries' files (named as an export names them) elsewhere"},

    {List, Mouse, "Click or right-click a thumbnail in the gallery",
        "Select its entry (the list and the preview follow); right: its exports"},
    {List, Key, "Left, Right, Up, Down in the gallery", "Select the thumbnail beside"},

    {FindBar, Mouse, "Type in the number field",
        "Show only the entries with that ID (hex as 0x7B), list number (#120) "
        "or entry index (@119); the kind box keeps one kind"},
    {FindBar, Key, "Esc", "Clear the bar; a second Esc hides it (wherever the keyboard is in the window)"},
    {FindBar, Key, "Return, Down", "Go to the first result row and show it"},

    {Preview, Mouse, "Right-click", "The image's or the dump's menu: background, columns, exports and more"},
    {Preview, Key, "Esc, Return", "Hide the preview"},

    {ImageView, Key, "Ctrl+=, Ctrl++", "Zoom in"},
    {ImageView, Key, "Ctrl+-", "Zoom out"},
    {ImageView, Key, "Ctrl+0", "Actual size (100 %)"},
    {ImageView, Key, "F", "Fit the image to the window"},
    {ImageView, Key, "R, G, B, A", "Show the red, green, blue or alpha channel as grey (the same key again: all)"},
    {ImageView, Key, "C", "Show the colour without alpha"},
    {ImageView, Key, "N", "Show all channels"},
    {ImageView, Key, "Ctrl+C", "Copy the image with its alpha"},
    {ImageView, Mouse, "Ctrl+wheel", "Zoom at the pointer"},
    {ImageView, Mouse, "Wheel, Shift+wheel", "Scroll up and down, or sideways"},
    {ImageView, Mouse, "Point at a pixel", "Its position and its R, G, B and A in the tooltip"},

    {HexDump, Key, "Left, Right, Up, Down, PgUp, PgDown, Home, End, Ctrl+Home, Ctrl+End", "Move the caret"},
    {HexDump, Key, "Shift+Left, Shift+Right, Shift+Up, Shift+Down", "Select a range"},
    {HexDump, Mouse, "Drag, or Shift+click", "Select a range"},
    {HexDump, Mouse, "Wheel", "Scroll by rows"},
    {HexDump, Key, "Return", "Open the value editor at the caret"},
    {HexDump, Mouse, "Double-click a value", "Open the value editor on it"},
    {HexDump, Mouse, "Point at a value", "Its value in every format in the tooltip and the header band"},
    {HexDump, Shortcut, "Ctrl+C", "Copy the selection as hex bytes (\"3B 2A 2A\")", KeyShortcut::DumpCopyHex},
    {HexDump, Shortcut, "Ctrl+Shift+C", "Copy the selection as text", KeyShortcut::DumpCopyText},
    {HexDump, Shortcut, "Ctrl+F", "Find text or hex bytes", KeyShortcut::DumpFind},
    {HexDump, Shortcut, "F3", "Find the next match", KeyShortcut::DumpFindNext},
    {HexDump, Shortcut, "Shift+F3", "Find the previous match", KeyShortcut::DumpFindPrevious},
    {HexDump, Shortcut, "Ctrl+G", "Go to an address", KeyShortcut::DumpGoTo},

    {DumpFindBar, Key, "Return", "Find the next match"},
    {DumpFindBar, Key, "Esc", "Stop a running search, or close the bar"},
};

} // namespace

// The span takes its length from the array, so a new row needs no count changed anywhere.
std::span<const KeyAction> KeyTable() { return kKeys; }

std::string_view KeyAreaTitle(KeyArea area)
{
    // There is no default case, so that compilers which check switches over enumerations can point
    // out an area added without a title.
    switch (area) {
    case KeyArea::MainWindow:
        return "Main window";
    case KeyArea::List:
        return "Entry list";
    case KeyArea::FindBar:
        return "Find bar of the list";
    case KeyArea::Preview:
        return "Preview window";
    case KeyArea::ImageView:
        return "Image view";
    case KeyArea::HexDump:
        return "Hex dump";
    case KeyArea::DumpFindBar:
        return "Find bar of the hex dump";
    }
    // Reached only for a value that is none of the enumerators, which a cast could produce.
    return {};
}

std::string_view BoundKeys(KeyShortcut binding)
{
    // Without this check the search would match the first row that has no binding, "Drop a file on
    // the window", and hand out its description as key text.
    if (binding == KeyShortcut::None)
        return {};
    // The first match wins, so a second row with the same binding would be listed in the help but
    // never bound. DumpFindNext, for example, passes over the other rows until it meets its own
    // and yields "F3".
    for (const KeyAction& key : kKeys)
        if (key.binding == binding)
            return key.keys;
    // Every shortcut but None has a row at present; one added to the enumeration without a row
    // would end here and give an empty key sequence.
    return {};
}

} // namespace vm
