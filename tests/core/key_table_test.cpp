// The key table that the help window lists and the windows bind from: each
// bound shortcut has one entry of one key combination, every key a menu
// item shows is in the table where that menu belongs, and the preview's
// title for an image.

#include "preview/model/PreviewMenuTable.h"
#include "res/KeyTable.h"
#include "res/MenuCommands.h"
#include "res/MenuTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vm;

namespace {

// Splits an entry's keys at each comma followed by a blank: "Ctrl+C, Ctrl+Ins" gives "Ctrl+C" and
// "Ctrl+Ins". A comma without the blank stays in its part, and empty text gives one empty string,
// so the result always has an element.
std::vector<std::string> Alternatives(std::string_view keys)
{
    std::vector<std::string> out;
    for (size_t start = 0;;) {
        const size_t comma = keys.find(", ", start);
        // At the last part comma is npos, and npos - start is at least the length that is left, so
        // substr stops at the end of the text.
        out.emplace_back(keys.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return out;
        start = comma + 2;
    }
}

// The comparison is exact, so a menu's "Ctrl+C" is not found where the table spells it "Ctrl + C".
// A match with a mouse entry does not count.
bool Lists(KeyArea area, const std::string& key)
{
    for (const KeyAction& entry : KeyTable())
        if (entry.area == area && entry.kind != KeyKind::Mouse)
            for (const std::string& alternative : Alternatives(entry.keys))
                if (alternative == key)
                    return true;
    return false;
}

// Every "text\tkey" item of `popup` and its submenus, with the key.
void MenuKeys(const MenuPopup& popup, std::vector<std::pair<std::string, std::string>>& out)
{
    // Submenus are entered where they stand and their own text is not collected; an item without a
    // tab shows no key and is left out.
    for (const MenuItem& item : popup.items) {
        if (item.kind == MenuItemKind::Submenu)
            MenuKeys(*item.submenu, out);
        else if (const size_t tab = item.text.find('\t'); tab != std::string_view::npos)
            out.emplace_back(std::string(item.text), std::string(item.text.substr(tab + 1)));
    }
}

} // namespace

TEST(KeyTable, EachShortcutIsBoundByOneEntryOfOneKeyCombination)
{
    std::map<KeyShortcut, int> entries;
    for (const KeyAction& key : KeyTable()) {
        EXPECT_FALSE(key.keys.empty());
        EXPECT_FALSE(key.action.empty()) << key.keys;
        EXPECT_FALSE(KeyAreaTitle(key.area).empty());
        if (key.binding == KeyShortcut::None)
            continue;
        EXPECT_EQ(key.kind, KeyKind::Shortcut) << key.keys;
        EXPECT_EQ(Alternatives(key.keys).size(), 1u) << key.keys;
        ++entries[key.binding];
    }
    for (KeyShortcut b : {KeyShortcut::Help, KeyShortcut::FindBar, KeyShortcut::OpenArchive,
             KeyShortcut::ExportAllShown, KeyShortcut::ExportSelected, KeyShortcut::CopyRows, KeyShortcut::CopyIndex,
             KeyShortcut::DumpCopyHex, KeyShortcut::DumpCopyText, KeyShortcut::DumpFind, KeyShortcut::DumpGoTo,
             KeyShortcut::DumpFindNext, KeyShortcut::DumpFindPrevious}) {
        // Operator [] gives a missing shortcut the count 0, so a shortcut without an entry fails
        // just as one with two does. A new KeyShortcut has to be added to the loop's list to be
        // counted.
        EXPECT_EQ(entries[b], 1) << int(b);
        EXPECT_FALSE(BoundKeys(b).empty());
    }
    EXPECT_EQ(BoundKeys(KeyShortcut::Help), "F1");
    EXPECT_TRUE(BoundKeys(KeyShortcut::None).empty());
}

TEST(KeyTable, EveryKeyAMenuShowsIsListedForItsWindow)
{
    const std::pair<int, KeyArea> popups[]
        = {{kImagePopup, KeyArea::ImageView}, {kHexPopup, KeyArea::HexDump}, {kFileListPopup, KeyArea::MainWindow}};
    for (const auto& [position, area] : popups) {
        std::vector<std::pair<std::string, std::string>> keys;
        MenuKeys(*ContextMenuTable().items[size_t(position)].submenu, keys);
        // A popup that yields no keys would otherwise pass, as the loop below would have nothing
        // to check.
        EXPECT_FALSE(keys.empty());
        for (const auto& [item, key] : keys)
            EXPECT_TRUE(Lists(area, key)) << item << " in " << KeyAreaTitle(area);
    }
}

TEST(PreviewTitle, ImageSizeFormatAndZoomFollowTheSpecifiedText)
{
    EXPECT_EQ(ImageTitleSuffix(256, 256, "ATEXDXT1", "ATEXDXT1", 200), " 256 \u00d7 256, 200 %");
    // A DDS file's kind is not in its type's name.
    EXPECT_EQ(ImageTitleSuffix(64, 32, "DDS DXT5", "DDS", 100), " 64 \u00d7 32 DXT5, 100 %");
    // With nothing after the type's name there is no format to show, and the comma follows the
    // size directly.
    EXPECT_EQ(ImageTitleSuffix(4096, 1, "DDS", "DDS", 3), " 4096 \u00d7 1, 3 %");
    EXPECT_EQ(ImageTitleSuffix(16, 16, "", "ATTXDXT5", 100), " 16 \u00d7 16, 100 %");
}
