// The context menus as data: every command has one item, and every item the
// preview interprets has its meaning in the preview's model, in the popup
// the meaning belongs to.

#include "dumpctrl/model/DumpTypes.h"
#include "preview/model/ImageMenuTable.h"
#include "preview/model/PreviewCommands.h"
#include "preview/model/PreviewMenuTable.h"
#include "res/MenuCommands.h"
#include "res/MenuTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace vm;

namespace {

// Every command of `popup` and its submenus, with the title of the popup
// that holds it.
void Collect(const MenuPopup& popup, std::multimap<int, std::string>& commands)
{
    for (const MenuItem& item : popup.items) {
        if (item.kind == MenuItemKind::Submenu) {
            ASSERT_NE(item.submenu, nullptr);
            EXPECT_EQ(item.text, item.submenu->text);
            Collect(*item.submenu, commands);
        } else if (item.kind == MenuItemKind::Command) {
            commands.emplace(item.id, std::string(popup.text));
        }
    }
}

const MenuPopup& Popup(std::string_view path)
{
    // "Hex/Columns": the submenus named, from the top of menu 130.
    const MenuPopup* popup = &ContextMenuTable();
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const MenuPopup* next = nullptr;
        for (const MenuItem& item : popup->items)
            if (item.kind == MenuItemKind::Submenu && item.text == name)
                next = item.submenu;
        EXPECT_NE(next, nullptr) << name;
        if (next == nullptr)
            return ContextMenuTable();
        popup = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return *popup;
}

TEST(MenuTable, EveryCommandHasOneItemAndThePopupsStandWhereTheirPositionsSay)
{
    std::multimap<int, std::string> commands;
    Collect(ContextMenuTable(), commands);
    Collect(MenuPopup {"Hex", SoundMenuItems()}, commands);
    for (const auto& [id, popup] : commands) {
        EXPECT_EQ(commands.count(id), 1u) << id << " in " << popup;
        EXPECT_NE(id, 0) << "in " << popup;
    }
    const auto top = ContextMenuTable().items;
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[kImagePopup].text, "Image");
    EXPECT_EQ(top[kHexPopup].text, "Hex");
    EXPECT_EQ(top[kFileListPopup].text, "FileList");
    EXPECT_EQ(top[kGalleryPopup].text, "Gallery");
    ASSERT_NE(FindMenuTableItem(ContextMenuTable(), ID_FILELIST_EXPORTALLSHOWN), nullptr);
    EXPECT_FALSE(FindMenuTableItem(ContextMenuTable(), ID_FILELIST_EXPORTALLSHOWN)->grayed);
    EXPECT_TRUE(FindMenuTableItem(ContextMenuTable(), ID_FILELIST_EXPORTIMAGE)->grayed);
    EXPECT_EQ(FindMenuTableItem(ContextMenuTable(), 32793), nullptr);
}

TEST(MenuTable, ThePreviewModelGivesEachItemItsMeaning)
{
    // Each background item selects a background of its own, named by its text.
    std::set<int32_t> backgrounds;
    for (const MenuItem& item : Popup("Image/Background").items) {
        const std::optional<int32_t> background = BackgroundForCommand(item.id);
        ASSERT_TRUE(background) << item.text;
        backgrounds.insert(*background);
        EXPECT_EQ(BackgroundCommandFor(*background), item.id);
    }
    EXPECT_EQ(backgrounds.size(), 5u);

    // Columns items toggle column bits, Header items header bits, each its own.
    std::set<uint32_t> bits;
    const std::pair<const char*, uint32_t> popups[]
        = {{"Hex/Columns", DUMP_COL_MASK | DUMP_COL_TITLES}, {"Hex/Header", DUMP_HDR_MASK}};
    for (const auto& [path, mask] : popups)
        for (const MenuItem& item : Popup(path).items) {
            const std::optional<int> position = HexCheckPosition(item.id);
            ASSERT_TRUE(position) << item.text;
            const uint32_t bit = kHexCheckItems[size_t(*position)].styleBit;
            EXPECT_NE(bit & mask, 0u) << path << " " << item.text;
            bits.insert(bit);
        }
    EXPECT_EQ(bits.size(), size_t(kHexCheckCount));

    // A row width item sets the width its text names, and exactly one of them
    // is checked for any width.
    for (const MenuItem& item : Popup("Hex/Row Width").items) {
        const std::optional<int> bytes = RowWidthForCommand(item.id);
        ASSERT_TRUE(bytes) << item.text;
        EXPECT_EQ(item.text, *bytes == 0 ? "Automatic" : std::to_string(*bytes) + " Bytes");
        EXPECT_TRUE(item.checkable && item.group > 0);
        EXPECT_EQ(RowWidthCommandFor(*bytes), item.id);
    }
    EXPECT_EQ(RowWidthCommandFor(12), ID_HEX_ROWWIDTH_AUTO);

    std::set<int> channels;
    for (const MenuItem& item : Popup("Image/Channels").items) {
        const std::optional<ImageChannels> view = ChannelsForCommand(item.id);
        ASSERT_TRUE(view) << item.text;
        channels.insert(int(*view));
        EXPECT_EQ(ChannelCommandFor(*view), item.id);
    }
    EXPECT_EQ(channels.size(), 6u);
}

} // namespace
