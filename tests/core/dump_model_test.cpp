// State rules of the dump control's model: data and style changes, the
// current item, hit testing against cell rectangles, hovering, clicks and
// drag selection, scroll requests, scrolling into view, caret movement, the
// editor's placing, moves and radix switches, editor area cycling and the
// tooltip's activation.

#include "dumpctrl/model/DumpModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace vm {
namespace {

TEST(DumpModel, NewControlShowsOneZeroItem)
{
    DumpModel m;
    EXPECT_EQ(m.GetDumpStyle(), 0x402F23u);
    EXPECT_EQ(m.ItemCount(), 1);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 4);
    EXPECT_EQ(m.CellText(FMT_ADDRESS, 0), u" 0000 ");
    EXPECT_EQ(m.CellText(FMT_HEX, 0), u" 00 ");
    EXPECT_EQ(m.GetCurrentItem(), 0);
    EXPECT_EQ(m.Color(DumpColor::Selection), 0xFFFF00u); // cyan in 0x00BBGGRR
    EXPECT_EQ(m.Color(DumpColor::AddressText), 0x00B000u);

    // The preview's first style change keeps the one item; so does DUMP_WORDS.
    m.SetDumpStyle((m.GetDumpStyle() | 0x90000) ^ 0x2C00);
    EXPECT_EQ(m.GetDumpStyle(), 0x490323u);
    EXPECT_EQ(m.ItemCount(), 1);
    m.SetDumpStyle(m.GetDumpStyle() | DUMP_WORDS);
    EXPECT_EQ(m.ItemCount(), 1);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 4);
}

TEST(DumpModel, SetDataCountsItemsAndResetsTheCaret)
{
    const std::vector<uint8_t> bytes(0x1235, 0xAB);
    DumpModel m;
    m.view.topItem = 32;
    m.selection.start = m.selection.end = m.selection.anchor = 7;
    m.SetData(bytes.data(), 0x1235);
    EXPECT_EQ(m.ItemCount(), 0x1235);
    EXPECT_EQ(m.view.topItem, 0);
    EXPECT_EQ(m.selection.start, 0);
    EXPECT_EQ(m.selection.anchor, 0);

    // Words: an odd last byte belongs to no item.
    m.SetDumpStyle(m.GetDumpStyle() | DUMP_WORDS);
    EXPECT_EQ(m.ItemCount(), 0x91A);

    // Length 0: no items, 12 address digits, the selection is left alone.
    m.selection.start = m.selection.end = 5;
    m.view.topItem = 16;
    m.SetData(bytes.data(), 0);
    EXPECT_EQ(m.ItemCount(), 0);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 12);
    EXPECT_EQ(m.view.topItem, 0);
    EXPECT_EQ(m.selection.start, 5);
    // The header band would read item 0: it shows 0 without touching the
    // (empty) buffer.
    EXPECT_EQ(m.ReadValue(m.GetCurrentItem()), 0u);
    m.ResetSelectionBeyondEnd();
    EXPECT_EQ(m.selection.start, 0);

    // A negative length is no data; a null pointer reads as zeros.
    m.SetData(bytes.data(), -5);
    EXPECT_EQ(m.ItemCount(), 0);
    m.SetData(nullptr, 4);
    EXPECT_EQ(m.ItemCount(), 2); // still words
    EXPECT_EQ(m.ReadValue(3, 4), 0u);
}

TEST(DumpModel, GrowingDataKeepsThePlaceAndTheAddressWidth)
{
    // A content decoded while it is shown: its start, then more of it.
    const std::vector<uint8_t> bytes(0x130000, 0x5A);
    DumpModel m;
    m.SetData(bytes.data(), 0x1000);
    m.ExtendData(bytes.data(), 0x1000, 0x130000);
    EXPECT_EQ(m.ItemCount(), 0x1000);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 6); // for 0x130000 bytes, not for 0x1000 (4)
    m.view.topItem = 0x200;
    m.selection.start = m.selection.end = m.selection.anchor = 0x234;
    m.ExtendData(bytes.data(), 0x120000, 0x130000);
    EXPECT_EQ(m.ItemCount(), 0x120000);
    EXPECT_EQ(m.view.topItem, 0x200);
    EXPECT_EQ(m.selection.start, 0x234);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 6);
    // A style change keeps the width meant for the whole content.
    m.SetDumpStyle(m.GetDumpStyle() | DUMP_WORDS);
    EXPECT_EQ(m.ItemCount(), 0x90000);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 5); // 0x98000 words
    m.SetDumpStyle(m.GetDumpStyle() & ~DUMP_WORDS);
    m.ExtendData(bytes.data(), 0x130000, 0x130000);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 6);
    // New data starts over: its own width, at the top.
    m.SetData(bytes.data(), 0x100);
    EXPECT_EQ(m.Digits()[FMT_ADDRESS], 4);
    EXPECT_EQ(m.view.topItem, 0);
}

TEST(DumpModel, StyleChangeScrollsBackAndMovesTheCaret)
{
    const std::vector<uint8_t> bytes(1000);
    DumpModel m;
    m.SetData(bytes.data(), 1000);
    m.geometry.itemsPerRow = 16;
    m.view.topItem = 320;
    m.selection.start = m.selection.end = m.selection.anchor = 400;
    m.SetDumpStyle(m.GetDumpStyle() ^ DUMP_COL_DEC);
    EXPECT_EQ(m.view.topItem, 0);
    EXPECT_EQ(m.selection.start, 0);
    EXPECT_EQ(m.selection.end, 0);
    EXPECT_EQ(m.selection.anchor, 0);
}

TEST(DumpModel, CurrentItemFollowsHoverEditorAndCaret)
{
    struct Case {
        bool hot;
        int hoverArea;
        bool editorOpen;
        int editorArea;
        int expected;
    };
    // Caret 3, hover item 9, editor item 5.
    const Case cases[] = {
        {false, AREA_COL_HEX, false, AREA_NONE, 3},
        {true, AREA_COL_HEX, false, AREA_NONE, 9},
        {true, AREA_COL_ADDR, false, AREA_NONE, 9},
        {true, AREA_HDR_HEX, false, AREA_NONE, 3}, // hovering the band itself
        {true, AREA_NONE, false, AREA_NONE, 3},
        {false, AREA_COL_HEX, true, AREA_COL_HEX, 5},
        {true, AREA_COL_HEX, true, AREA_COL_HEX, 9},
        {true, AREA_COL_HEX, true, AREA_HDR_HEX, 5},
    };
    for (const Case& c : cases) {
        DumpModel m;
        m.selection.start = 3;
        m.hover.item = 9;
        m.editor.item = 5;
        m.hover.hotCell = c.hot ? ViewRect {1, 1, 5, 5} : ViewRect {};
        m.hover.area = c.hoverArea;
        m.editor.open = c.editorOpen;
        m.editor.area = c.editorArea;
        EXPECT_EQ(m.GetCurrentItem(), c.expected) << c.hot << " " << c.hoverArea << " " << c.editorArea;
    }
}

// A laid-out control: 20 bytes with address, hex, decimal and character
// columns, cw 7, rh 13, 258 x 258 pixels, header band on two lines
// (bottom 28), 3 items per row, 17 rows per page.
class DumpLaidOut : public ::testing::Test {
protected:
    DumpLaidOut()
        : bytes(20)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(0x41 + i);
        m.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        m.SetDumpStyle(kDefaultDumpStyle | DUMP_COL_DEC);
        m.Layout({0, 0, 258, 258}, 7, 13, 17);
        m.UpdateScrollRange();
        m.selection.start = m.selection.end = m.selection.anchor = 2;
    }

    static ViewRect Center(const ViewRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0}; }

    std::vector<uint8_t> bytes;
    DumpModel m;
};

TEST_F(DumpLaidOut, GeometryOfThePaint)
{
    EXPECT_EQ(m.geometry.itemsPerRow, 3);
    EXPECT_EQ(m.geometry.headerBand.bottom, 28);
    EXPECT_EQ(m.geometry.contentTop, 28);
    EXPECT_EQ(m.geometry.itemsPerPage, 3 * 17);
    EXPECT_EQ(m.geometry.columns[FMT_DEC], ViewRect({112, 28, 203, 258}));
    EXPECT_EQ(m.geometry.columns[FMT_HEX].top, 28);
    EXPECT_EQ(m.geometry.dataArea, ViewRect({0, 28, 258, 258}));
}

TEST_F(DumpLaidOut, EveryCellHitsBack)
{
    for (int item = 0; item < m.ItemCount(); ++item) {
        for (int area : {AREA_COL_HEX, AREA_COL_DEC, AREA_COL_ASCII}) {
            const ViewRect cell = m.GetCellRect(item, area);
            ASSERT_FALSE(cell.IsEmpty());
            EXPECT_EQ(cell.Height(), 13);
            // Character cell frames overlap their neighbour by one pixel.
            for (const ViewRect p :
                {Center(cell), ViewRect {cell.left, cell.top}, ViewRect {cell.right - 2, cell.bottom - 1}}) {
                const DumpHit hit = m.HitTest(p.left, p.top);
                EXPECT_EQ(hit.area, area) << item << " at " << p.left << "," << p.top;
                EXPECT_EQ(hit.item, item) << area << " at " << p.left << "," << p.top;
            }
        }
        // The address column gives the first item of the row.
        const ViewRect address = m.GetCellRect(item - item % 3, AREA_COL_ADDR);
        const ViewRect c = Center(address);
        EXPECT_EQ(m.HitTest(c.left, c.top).item, item - item % 3);
        EXPECT_EQ(m.HitTest(c.left, c.top).area, AREA_COL_ADDR);
    }
}

TEST_F(DumpLaidOut, MissesAndTheHeaderBand)
{
    // Cells are d + 1 characters apart; the first starts half a character in.
    // Item 5: second row, third cell.
    EXPECT_EQ(m.GetCellRect(5, AREA_COL_HEX), ViewRect({42 + 3 + 2 * 21, 44, 42 + 3 + 3 * 21, 57}));
    EXPECT_EQ(m.GetCellRect(5, AREA_COL_ASCII), ViewRect({203 + 6 + 2 * 8, 44, 203 + 6 + 2 * 8 + 9, 57}));

    struct Miss {
        int x, y;
        int area, item;
    };
    const int hexRight = m.geometry.columns[FMT_HEX].right;
    const Miss misses[] = {
        {hexRight - 1, 50, AREA_NONE, -1},                              // the spare half character at the column's end
        {m.geometry.columns[FMT_HEX].left + 1, 50, AREA_NONE, -1},      // the one before the first cell
        {m.geometry.columns[FMT_HEX].left + 30, 28 + 1, AREA_NONE, -1}, // the quarter row above the first row
        {42 + 3 + 2 * 21 + 10, 28 + 3 + 13 * 6 + 5, AREA_NONE, -1},     // item 20: no such item
        {250, 100, AREA_NONE, -1},                                      // right of every column
        {2, 2, AREA_NONE, -1},                                          // band, outside every cell
    };
    for (const Miss& miss : misses) {
        const DumpHit hit = m.HitTest(miss.x, miss.y);
        EXPECT_EQ(hit.area, miss.area) << miss.x << "," << miss.y;
        EXPECT_EQ(hit.item, miss.item) << miss.x << "," << miss.y;
    }
    // Item 19 itself exists.
    EXPECT_EQ(m.HitTest(42 + 3 + 21 + 10, 28 + 3 + 13 * 6 + 5).item, 19);

    // A header cell answers with its area and the current item.
    const ViewRect hex = Center(m.geometry.headerCells[FMT_HEX]);
    EXPECT_EQ(m.HitTest(hex.left, hex.top).area, AREA_HDR_HEX);
    EXPECT_EQ(m.HitTest(hex.left, hex.top).item, 2);
    EXPECT_EQ(m.GetCellRect(2, AREA_HDR_HEX), m.geometry.headerCells[FMT_HEX]);
    EXPECT_TRUE(m.GetCellRect(2, AREA_NONE).IsEmpty());

    // Without any column the data area answers with the current item.
    m.SetDumpStyle(DUMP_HDR_HEX);
    m.Layout({0, 0, 258, 258}, 7, 13, 17);
    m.selection.start = 2;
    EXPECT_EQ(m.HitTest(100, 100).area, AREA_NONE);
    EXPECT_EQ(m.HitTest(100, 100).item, 2);
}

TEST_F(DumpLaidOut, TooNarrowForAnyCell)
{
    m.Layout({0, 0, 60, 258}, 7, 13, 17);
    EXPECT_EQ(m.geometry.itemsPerRow, 0);
    EXPECT_EQ(m.geometry.itemsPerPage, 0);
    const ScrollRange r = m.UpdateScrollRange();
    EXPECT_EQ(m.geometry.itemsPerRow, 1); // safe for navigation until the next paint
    EXPECT_EQ(r.maximum, 0);
}

TEST_F(DumpLaidOut, HoverSetsTheHotCellAndDragsTheSelection)
{
    auto at = [&](int item, int area) { return Center(m.GetCellRect(item, area)); };

    ViewRect p = at(7, AREA_COL_DEC);
    DumpHover hover = m.HoverAt(p.left, p.top);
    EXPECT_EQ(m.hover.area, AREA_COL_DEC);
    EXPECT_EQ(m.hover.item, 7);
    EXPECT_EQ(m.hover.hotCell, m.GetCellRect(7, AREA_COL_DEC));
    EXPECT_TRUE(hover.previousHot.IsEmpty());
    EXPECT_TRUE(hover.bandFollows);
    EXPECT_FALSE(hover.selectionChanged);
    EXPECT_EQ(m.GetCurrentItem(), 7);

    // Over the band: the previous cell's frame goes, the band stays as it is
    // and describes the caret.
    p = Center(m.geometry.headerCells[FMT_HEX]);
    hover = m.HoverAt(p.left, p.top);
    EXPECT_EQ(hover.previousHot, m.GetCellRect(7, AREA_COL_DEC));
    EXPECT_EQ(m.hover.area, AREA_HDR_HEX);
    EXPECT_EQ(m.hover.item, 2);
    EXPECT_FALSE(hover.bandFollows);
    m.Unhover();
    EXPECT_TRUE(m.hover.hotCell.IsEmpty());
    EXPECT_EQ(m.hover.area, AREA_HDR_HEX);

    // Without DUMP_DRAG_SELECT a press and a move select nothing more than
    // the pressed item; with it the selection runs from the anchor.
    for (const bool drag : {false, true}) {
        m.SetDumpStyle(drag ? m.GetDumpStyle() | DUMP_DRAG_SELECT : m.GetDumpStyle() & ~DUMP_DRAG_SELECT);
        m.Layout({0, 0, 258, 258}, 7, 13, 17);
        p = at(11, AREA_COL_HEX);
        m.HoverAt(p.left, p.top);
        const DumpClick click = m.LeftButtonDown();
        EXPECT_TRUE(click.onValueCell);
        EXPECT_TRUE(click.caretMoved);
        EXPECT_EQ(m.IsDragging(), drag);
        p = at(4, AREA_COL_ASCII);
        hover = m.HoverAt(p.left, p.top);
        EXPECT_EQ(hover.selectionChanged, drag);
        EXPECT_EQ(m.selection.start, drag ? 4 : 11);
        EXPECT_EQ(m.selection.end, 11);
        EXPECT_EQ(m.selection.anchor, 11);
        // The address column and the gaps do not extend it.
        p = at(0, AREA_COL_ADDR);
        EXPECT_FALSE(m.HoverAt(p.left, p.top).selectionChanged);
        m.LeftButtonUp();
        EXPECT_FALSE(m.IsDragging());
        p = at(16, AREA_COL_HEX);
        EXPECT_FALSE(m.HoverAt(p.left, p.top).selectionChanged);
        EXPECT_EQ(m.selection.start, drag ? 4 : 11);
    }
}

TEST_F(DumpLaidOut, ClicksMoveTheCaretOnlyOnValueCells)
{
    struct Case {
        const char* what;
        ViewRect at;
        bool onValueCell;
    };
    const Case cases[] = {
        {"hex cell", Center(m.GetCellRect(13, AREA_COL_HEX)), true},
        {"character cell", Center(m.GetCellRect(13, AREA_COL_ASCII)), true},
        {"address", Center(m.GetCellRect(12, AREA_COL_ADDR)), false},
        {"header cell", Center(m.geometry.headerCells[FMT_DEC]), false},
        {"gap before the first cell", {m.geometry.columns[FMT_HEX].left + 1, 50}, false},
    };
    for (const Case& c : cases) {
        m.selection.start = m.selection.end = m.selection.anchor = 2;
        m.HoverAt(c.at.left, c.at.top);
        const DumpClick click = m.LeftButtonDown();
        EXPECT_EQ(click.onValueCell, c.onValueCell) << c.what;
        EXPECT_EQ(m.selection.start, c.onValueCell ? 13 : 2) << c.what;
        EXPECT_EQ(m.selection.anchor, c.onValueCell ? 13 : 2) << c.what;
    }
}

TEST_F(DumpLaidOut, DoubleClickOpensByArea)
{
    struct Case {
        const char* what;
        uint32_t extraStyle;
        ViewRect at;
        bool editorClosed;
        bool open;
        int area, item, caret;
    };
    const ViewRect hex13 = Center(m.GetCellRect(13, AREA_COL_HEX));
    const ViewRect addr12 = Center(m.GetCellRect(12, AREA_COL_ADDR));
    const ViewRect bandHex = Center(m.geometry.headerCells[FMT_HEX]);
    // The caret starts on item 2.
    const Case cases[] = {
        {"value cell", 0, hex13, false, true, AREA_COL_HEX, 13, 13},
        {"value cell, read-only: the caret moves only", DUMP_READONLY, hex13, false, false, AREA_NONE, -1, 13},
        {"address column: its row's first item", DUMP_READONLY, addr12, false, true, AREA_COL_ADDR, 12, 2},
        {"header cell on the caret", 0, bandHex, false, true, AREA_HDR_HEX, 2, 2},
        {"header cell after closing an editor keeps its item", 0, bandHex, true, true, AREA_HDR_HEX, -1, 2},
        {"header cell, read-only", DUMP_READONLY, bandHex, false, false, AREA_NONE, -1, 2},
        {"nowhere", 0, {250, 250}, false, false, AREA_NONE, -1, 2},
    };
    for (const Case& c : cases) {
        m.SetDumpStyle(kDefaultDumpStyle | DUMP_COL_DEC | c.extraStyle);
        m.Layout({0, 0, 258, 258}, 7, 13, 17);
        m.selection.start = m.selection.end = m.selection.anchor = 2;
        m.HoverAt(c.at.left, c.at.top);
        const DumpDoubleClick click = m.DoubleClickHovered(c.editorClosed);
        EXPECT_EQ(click.open, c.open) << c.what;
        EXPECT_EQ(click.area, c.area) << c.what;
        EXPECT_EQ(click.item, c.item) << c.what;
        EXPECT_EQ(m.selection.start, c.caret) << c.what;
        EXPECT_EQ(click.caretMoved, c.caret != 2) << c.what;
    }
}

TEST(DumpModel, ScrollRequestsMoveTheBarAndTheRows)
{
    // 1000 items, 16 per row, 10 rows per page; the bar's range is 0..53.
    const std::vector<uint8_t> bytes(1000);
    struct Case {
        ScrollRequest request;
        int position, track;
        int positionAfter;
    };
    const Case cases[] = {
        {ScrollRequest::LineBack, 5, 0, 4},
        {ScrollRequest::LineBack, 0, 0, 0},
        {ScrollRequest::LineForward, 5, 0, 6},
        {ScrollRequest::LineForward, 53, 0, 53},
        {ScrollRequest::PageBack, 25, 0, 15},
        {ScrollRequest::PageBack, 4, 0, 0},
        {ScrollRequest::PageForward, 25, 0, 35},
        {ScrollRequest::PageForward, 50, 0, 53},
        {ScrollRequest::ThumbTrack, 5, 40, 40},
        {ScrollRequest::ThumbTrack, 5, 99, 53},
        {ScrollRequest::ToStart, 30, 0, 0},
        {ScrollRequest::ToEnd, 3, 0, 53},
        {ScrollRequest::ThumbPosition, 7, 40, 7},
        {ScrollRequest::EndScroll, 7, 40, 7},
    };
    for (const Case& c : cases) {
        DumpModel m;
        m.SetData(bytes.data(), 1000);
        m.geometry.itemsPerRow = 16;
        m.geometry.itemsPerPage = 160;
        m.view.topItem = c.position * 16;
        m.selection.start = m.selection.end = m.selection.anchor = 21;
        const DumpScroll scroll = m.ScrollBy(c.request, {c.position, 0, 53, c.track});
        const int code = static_cast<int>(c.request);
        EXPECT_EQ(scroll.position, c.positionAfter) << code << " from " << c.position;
        EXPECT_EQ(m.view.topItem, 16 * c.positionAfter) << code;
        EXPECT_EQ(scroll.topChanged, c.positionAfter != c.position) << code;
        EXPECT_EQ(m.selection.start, 21); // scrolling leaves the caret alone
    }
    EXPECT_EQ(WheelScrollRequest(-1), ScrollRequest::LineForward);
    EXPECT_EQ(WheelScrollRequest(-960), ScrollRequest::LineForward);
    EXPECT_EQ(WheelScrollRequest(120), ScrollRequest::LineBack);
}

TEST(DumpModel, AreaGroups)
{
    for (int area = -2; area < 32; ++area) {
        const bool header = area >= 1 && area <= 6;
        const bool column = area >= 17 && area <= 22;
        EXPECT_EQ(IsHeaderArea(area), header) << area;
        EXPECT_EQ(IsColumnArea(area), column) << area;
        EXPECT_EQ(IsValueColumn(area), column && area != AREA_COL_ADDR) << area;
    }
}

TEST_F(DumpLaidOut, EditorPlacesAndMoves)
{
    // Unknown areas and, read-only, value areas open nothing.
    EXPECT_FALSE(m.PlaceEditor(AREA_NONE, 3));
    EXPECT_FALSE(m.PlaceEditor(16, 3));
    EXPECT_TRUE(m.PlaceEditor(AREA_HDR_BIN, 3));
    m.SetDumpStyle(m.GetDumpStyle() | DUMP_READONLY);
    m.Layout({0, 0, 258, 258}, 7, 13, 17);
    EXPECT_FALSE(m.PlaceEditor(AREA_COL_HEX, 3));
    EXPECT_FALSE(m.PlaceEditor(AREA_HDR_HEX, 3));
    const std::optional<DumpEditorPlace> address = m.PlaceEditor(AREA_COL_ADDR, 9);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->cell, m.GetCellRect(9, AREA_COL_ADDR));
    EXPECT_EQ(address->setup.value, 9u);
    EXPECT_EQ(address->setup.high, 19u);

    // -1 keeps the area and the item; a data column's item is scrolled into
    // view before its cell is taken. 20 items of 3 per row fit one page, so
    // a page of one row shows the scrolling.
    m.SetDumpStyle(kDefaultDumpStyle | DUMP_COL_DEC);
    m.Layout({0, 0, 258, 28 + 3 + 13}, 7, 13, 17);
    ASSERT_EQ(m.geometry.itemsPerPage, 3);
    m.TargetHeaderEditor(AREA_COL_DEC, 17);
    const std::optional<DumpEditorPlace> dec = m.PlaceEditor(-1, -1);
    ASSERT_TRUE(dec);
    EXPECT_EQ(m.view.topItem, 15);
    EXPECT_EQ(dec->cell, m.GetCellRect(17, AREA_COL_DEC));
    EXPECT_EQ(dec->setup.mode, NUMEDIT_DEC);
    EXPECT_EQ(dec->setup.value, 0x41u + 17);

    // Enter edits the first shown value column on the caret.
    m.selection.start = m.selection.end = m.selection.anchor = 4;
    m.TargetEnterEditor();
    EXPECT_EQ(m.editor.area, AREA_COL_HEX);
    EXPECT_EQ(m.editor.item, 4);

    // A move action moves the caret and takes the editor along.
    m.SetEditorOpen(true);
    EXPECT_TRUE(m.IsEditorInColumns());
    DumpMove move = m.MoveEditor(NEA_DOWN);
    EXPECT_TRUE(move.selectionMoved);
    EXPECT_EQ(m.selection.start, 7);
    EXPECT_EQ(m.editor.item, 7);
    EXPECT_EQ(m.editor.area, AREA_COL_HEX);
    move = m.MoveEditor(NEA_NEXT_COLUMN);
    EXPECT_EQ(m.editor.area, AREA_COL_DEC);
    EXPECT_EQ(m.editor.item, 7);
    move = m.MoveEditor(NEA_NEXT);
    EXPECT_EQ(m.editor.item, 8);

    // Radix switches: to a shown header cell that is not already edited.
    EXPECT_EQ(m.SwitchTarget(NEA_TO_BIN, true), AREA_HDR_BIN);
    EXPECT_EQ(m.SwitchTarget(NEA_TO_OCT, true), AREA_NONE); // hidden
    EXPECT_EQ(m.SwitchTarget(NEA_PAGE_UP, false), AREA_NONE);
    m.TargetHeaderEditor(AREA_HDR_BIN, 8);
    EXPECT_TRUE(m.IsEditorInHeader());
    EXPECT_EQ(m.SwitchTarget(NEA_TO_BIN, true), AREA_NONE);
    EXPECT_EQ(m.SwitchTarget(NEA_TO_BIN, false), AREA_HDR_BIN);

    // A typed address moves the caret only when the item exists.
    EXPECT_TRUE(m.GoToAddress(19));
    EXPECT_EQ(m.selection.start, 19);
    EXPECT_FALSE(m.GoToAddress(20));
    EXPECT_EQ(m.selection.start, 19);
}

TEST(DumpModel, NavigationTargetsAndScrolling)
{
    struct Case {
        const char* what;
        int count, top, caret;
        DumpKey key;
        int caretAfter, topAfter;
    };
    // 16 items per row; 160 per page unless the count is small (2 rows).
    const Case cases[] = {
        {"left on item 0 scrolls item 0 into view", 1000, 32, 0, DumpKey::Left, 0, 0},
        {"up in the first row", 1000, 32, 5, DumpKey::Up, 5, 0},
        {"right", 1000, 0, 5, DumpKey::Right, 6, 0},
        {"down with no item below: last item into view", 100, 0, 85, DumpKey::Down, 85, 80},
        {"down in the last row", 100, 0, 97, DumpKey::Down, 97, 96 + 16 - 32},
        {"page up to the same column of the first row", 1000, 16, 21, DumpKey::PageUp, 5, 0},
        {"page down", 1000, 0, 5, DumpKey::PageDown, 165, 16},
        {"home", 1000, 0, 37, DumpKey::Home, 32, 0},
        {"ctrl+home", 1000, 160, 300, DumpKey::CtrlHome, 0, 0},
        {"end in the last partial row", 100, 80, 97, DumpKey::End, 99, 80},
        {"end in a full row", 100, 0, 17, DumpKey::End, 31, 0},
        {"ctrl+end", 1000, 0, 3, DumpKey::CtrlEnd, 999, 992 + 16 - 160},
        {"ctrl+end without items scrolls to the top", 0, 32, 7, DumpKey::CtrlEnd, 7, 0},
        {"ctrl+home without items", 0, 32, 7, DumpKey::CtrlHome, 7, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes(static_cast<size_t>(c.count));
        DumpModel m;
        m.SetData(bytes.data(), c.count);
        m.geometry.itemsPerRow = 16;
        m.geometry.itemsPerPage = c.count > 200 ? 160 : 32;
        m.view.topItem = c.top;
        m.selection.start = m.selection.end = m.selection.anchor = c.caret;
        const DumpMove move = m.ApplyMove(m.KeyTarget(c.key));
        EXPECT_EQ(m.selection.start, c.caretAfter) << c.what;
        EXPECT_EQ(m.selection.end, c.caretAfter) << c.what;
        EXPECT_EQ(m.selection.anchor, c.caretAfter) << c.what;
        EXPECT_EQ(m.view.topItem, c.topAfter) << c.what;
        EXPECT_EQ(move.selectionMoved, c.caretAfter != c.caret || (c.key == DumpKey::CtrlHome && c.count > 0))
            << c.what;
        EXPECT_EQ(move.topChanged, c.topAfter != c.top) << c.what;
    }
}

TEST(DumpModel, EditAreasCycleWithinTheirGroup)
{
    struct Case {
        uint32_t style;
        int from, next, prev;
    };
    const Case cases[] = {
        {0x23, AREA_COL_HEX, AREA_COL_ASCII, AREA_COL_ASCII}, {0x23, AREA_COL_ASCII, AREA_COL_HEX, AREA_COL_HEX},
        {0x23, AREA_COL_ADDR, AREA_COL_HEX, AREA_COL_ASCII}, // never back to the address
        {0x3F, AREA_COL_HEX, AREA_COL_DEC, AREA_COL_ASCII}, {0x3F, AREA_COL_OCT, AREA_COL_ASCII, AREA_COL_BIN},
        {0x3F, AREA_COL_ASCII, AREA_COL_HEX, AREA_COL_OCT},
        {0x01, AREA_COL_ADDR, AREA_COL_ADDR, AREA_COL_ADDR}, // no value column: unchanged
        {0x02, AREA_COL_HEX, AREA_COL_HEX, AREA_COL_HEX}, {0x2F00, AREA_HDR_HEX, AREA_HDR_DEC, AREA_HDR_ASCII},
        {0x2F00, AREA_HDR_BIN, AREA_HDR_ASCII, AREA_HDR_DEC}, {0x2F00, AREA_HDR_ADDR, AREA_HDR_HEX, AREA_HDR_ASCII},
        {0x2F23, AREA_HDR_ASCII, AREA_HDR_HEX, AREA_HDR_BIN}, // columns do not count for the band
    };
    for (const Case& c : cases) {
        DumpModel m;
        m.SetDumpStyle(c.style);
        EXPECT_EQ(m.NextEditArea(c.from), c.next) << std::hex << c.style << " " << c.from;
        EXPECT_EQ(m.PrevEditArea(c.from), c.prev) << std::hex << c.style << " " << c.from;
    }
}

TEST(DumpModel, EnsureVisibleWithoutAVisibleRow)
{
    // Before the first paint (one item per row, none per page) and in a
    // control too low for one row, a row scrolled into view becomes the top
    // row rather than the row just above the top.
    const std::vector<uint8_t> bytes(100);
    DumpModel m;
    m.SetData(bytes.data(), 100);
    EXPECT_EQ(m.geometry.itemsPerRow, 1);
    EXPECT_EQ(m.geometry.itemsPerPage, 0);
    m.ApplyMove(m.KeyTarget(DumpKey::Right));
    EXPECT_EQ(m.selection.start, 1);
    EXPECT_EQ(m.view.topItem, 1);
    EXPECT_FALSE(m.EnsureVisible(1));
    m.ApplyMove(m.KeyTarget(DumpKey::CtrlEnd));
    EXPECT_EQ(m.view.topItem, 99);
    m.geometry.itemsPerRow = 16;
    EXPECT_TRUE(m.EnsureVisible(40));
    EXPECT_EQ(m.view.topItem, 32);
}

TEST(DumpModel, EditorSetupPerArea)
{
    std::vector<uint8_t> bytes(0x1234);
    bytes[5] = 0x41;
    bytes[6] = 0x42;
    DumpModel m;
    m.SetData(bytes.data(), 0x1234);
    struct Case {
        uint32_t style;
        int area, item;
        uint32_t value;
        NumEditMode mode;
        NumEditLimit limit;
        uint32_t high;
    };
    const Case cases[] = {
        {kDefaultDumpStyle, AREA_COL_ADDR, 0x30, 0x30, NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233},
        {kDefaultDumpStyle, AREA_HDR_ADDR, 7, 7, NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233},
        {kDefaultDumpStyle, AREA_COL_HEX, 5, 0x41, NUMEDIT_HEX, NUMEDIT_BYTE, 0},
        {kDefaultDumpStyle, AREA_HDR_DEC, 5, 0x41, NUMEDIT_DEC, NUMEDIT_BYTE, 0},
        {kDefaultDumpStyle, AREA_COL_BIN, 6, 0x42, NUMEDIT_BIN, NUMEDIT_BYTE, 0},
        {kDefaultDumpStyle, AREA_HDR_OCT, 6, 0x42, NUMEDIT_OCT, NUMEDIT_BYTE, 0},
        {kDefaultDumpStyle, AREA_COL_ASCII, 5, 0x41, NUMEDIT_CHAR, NUMEDIT_BYTE, 0},
        // Words: item 2 holds bytes 4 and 5; the address range counts words.
        {kDefaultDumpStyle | DUMP_WORDS, AREA_COL_HEX, 2, 0x0041, NUMEDIT_HEX, NUMEDIT_WORD, 0},
        {kDefaultDumpStyle | DUMP_WORDS | DUMP_LITTLE_ENDIAN, AREA_COL_HEX, 2, 0x4100, NUMEDIT_HEX, NUMEDIT_WORD, 0},
        {kDefaultDumpStyle | DUMP_WORDS, AREA_COL_ADDR, 3, 3, NUMEDIT_HEX, NUMEDIT_RANGE, 0x919},
    };
    for (const Case& c : cases) {
        m.SetDumpStyle(c.style);
        const DumpEditorSetup s = m.EditorSetupFor(c.area, c.item);
        EXPECT_EQ(s.value, c.value) << c.area;
        EXPECT_EQ(s.mode, c.mode) << c.area;
        EXPECT_EQ(s.limit, c.limit) << c.area;
        if (c.limit == NUMEDIT_RANGE) {
            EXPECT_EQ(s.low, 0u);
            EXPECT_EQ(s.high, c.high) << c.area;
        }
    }

    // No data: values read 0. No items: the address range wraps to every
    // 32-bit value, and no address is then below the item count.
    m.SetDumpStyle(kDefaultDumpStyle);
    m.SetData(nullptr, 16);
    EXPECT_EQ(m.EditorSetupFor(AREA_COL_HEX, 3).value, 0u);
    m.SetData(bytes.data(), 0);
    EXPECT_EQ(m.EditorSetupFor(AREA_COL_ADDR, 0).high, 0xFFFFFFFFu);
    EXPECT_EQ(m.EditorSetupFor(AREA_COL_HEX, 0).value, 0u);
}

TEST(DumpModel, EditorMovesAndSwitches)
{
    struct Case {
        int action;
        int caret;
        int target;
        int area;
    };
    // 100 items, 16 per row, 32 per page; hex and character columns, editor
    // in the hex column.
    const Case cases[] = {
        {NEA_ROW_START, 21, 16, AREA_COL_HEX},
        {NEA_ROW_END, 21, 31, AREA_COL_HEX},
        {NEA_ROW_END, 97, 99, AREA_COL_HEX},
        {NEA_PREV, 0, -1, AREA_COL_HEX},
        {NEA_NEXT, 5, 6, AREA_COL_HEX},
        {NEA_UP, 21, 5, AREA_COL_HEX},
        {NEA_DOWN, 90, 106, AREA_COL_HEX},
        {NEA_PAGE_UP, 21, 5, AREA_COL_HEX},
        {NEA_PAGE_UP, 40, 8, AREA_COL_HEX},
        {NEA_PAGE_DOWN, 5, 37, AREA_COL_HEX},
        {NEA_NEXT_COLUMN, 5, 5, AREA_COL_ASCII},
        {NEA_PREV_COLUMN, 5, 5, AREA_COL_ASCII},
        {NEA_COMMIT, 5, 5, AREA_COL_HEX},
    };
    const std::vector<uint8_t> bytes(100);
    for (const Case& c : cases) {
        DumpModel m;
        m.SetData(bytes.data(), 100);
        m.SetDumpStyle(DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII);
        m.geometry.itemsPerRow = 16;
        m.geometry.itemsPerPage = 32;
        m.selection.start = m.selection.end = m.selection.anchor = c.caret;
        m.editor.area = AREA_COL_HEX;
        const DumpEditorMove move = m.EditorMoveTarget(c.action);
        EXPECT_EQ(move.target, c.target) << c.action;
        EXPECT_EQ(move.area, c.area) << c.action;
    }

    EXPECT_EQ(SwitchHeaderArea(NEA_TO_HEX), AREA_HDR_HEX);
    EXPECT_EQ(SwitchHeaderArea(NEA_TO_DEC), AREA_HDR_DEC);
    EXPECT_EQ(SwitchHeaderArea(NEA_TO_BIN), AREA_HDR_BIN);
    EXPECT_EQ(SwitchHeaderArea(NEA_TO_OCT), AREA_HDR_OCT);
    EXPECT_EQ(SwitchHeaderArea(NEA_TO_ASCII), AREA_HDR_ASCII);
    EXPECT_EQ(SwitchHeaderArea(NEA_PAGE_DOWN), AREA_NONE);
    EXPECT_EQ(SwitchHeaderArea(19), AREA_NONE);
    EXPECT_EQ(CtrlLetterHeaderArea('A'), AREA_HDR_ASCII);
    EXPECT_EQ(CtrlLetterHeaderArea('B'), AREA_HDR_BIN);
    EXPECT_EQ(CtrlLetterHeaderArea('D'), AREA_HDR_DEC);
    EXPECT_EQ(CtrlLetterHeaderArea('H'), AREA_HDR_HEX);
    EXPECT_EQ(CtrlLetterHeaderArea('O'), AREA_HDR_OCT);
    EXPECT_EQ(CtrlLetterHeaderArea('X'), AREA_NONE);
}

TEST(DumpModel, EditorNotificationsByFieldAndStyle)
{
    struct Case {
        uint32_t style;
        int area;
        uint32_t code;
        DumpEditorNotice notice;
    };
    const uint32_t readOnly = kDefaultDumpStyle | DUMP_READONLY;
    const Case cases[] = {
        {kDefaultDumpStyle, AREA_COL_HEX, NEN_COMMIT, DumpEditorNotice::Commit},
        {kDefaultDumpStyle, AREA_COL_HEX, NEN_CANCEL, DumpEditorNotice::Cancel},
        {kDefaultDumpStyle, AREA_COL_HEX, NEN_MOVE, DumpEditorNotice::Move},
        {kDefaultDumpStyle, AREA_HDR_DEC, NEN_MOVE, DumpEditorNotice::Move},
        {kDefaultDumpStyle, AREA_COL_HEX, NEN_SWITCH, DumpEditorNotice::Switch},
        // The address fields stay where they are; read-only switches nothing.
        {kDefaultDumpStyle, AREA_COL_ADDR, NEN_MOVE, DumpEditorNotice::Ignore},
        {kDefaultDumpStyle, AREA_HDR_ADDR, NEN_MOVE, DumpEditorNotice::Ignore},
        {readOnly, AREA_COL_ADDR, NEN_SWITCH, DumpEditorNotice::Ignore},
        {readOnly, AREA_COL_ADDR, NEN_COMMIT, DumpEditorNotice::Commit},
        {kDefaultDumpStyle, AREA_COL_HEX, NEN_CANCEL - 1, DumpEditorNotice::Ignore},
    };
    for (const Case& c : cases) {
        DumpModel m;
        m.SetDumpStyle(c.style);
        m.editor.area = c.area;
        EXPECT_EQ(m.EditorNotice(c.code), c.notice) << c.area << " " << c.code;
    }

    // Applying: only a changed address that exists moves the caret.
    const std::vector<uint8_t> bytes(0x40);
    DumpModel m;
    m.SetData(bytes.data(), 0x40);
    m.editor.area = AREA_COL_ADDR;
    EXPECT_FALSE(m.CommitEditor(0x30, false));
    EXPECT_FALSE(m.CommitEditor(0x40, true));
    EXPECT_EQ(m.selection.start, 0);
    EXPECT_TRUE(m.CommitEditor(0x30, true));
    EXPECT_EQ(m.selection.start, 0x30);
    m.editor.area = AREA_COL_HEX;
    EXPECT_FALSE(m.CommitEditor(0x10, true));
    EXPECT_EQ(m.selection.start, 0x30);

    // A double click while the editor is open: over no cell it keeps the
    // keyboard; over a cell a value field is applied before it closes, the
    // address field closes with a repaint.
    m.hover.hotCell = {};
    EXPECT_TRUE(m.EditorDoubleClick().keepEditor);
    m.hover.hotCell = {1, 1, 5, 5};
    DumpEditorDoubleClick click = m.EditorDoubleClick();
    EXPECT_FALSE(click.keepEditor);
    EXPECT_TRUE(click.commit);
    EXPECT_FALSE(click.invalidate);
    m.editor.area = AREA_HDR_ADDR;
    click = m.EditorDoubleClick();
    EXPECT_FALSE(click.commit);
    EXPECT_TRUE(click.invalidate);
}

TEST(DumpModel, TooltipShowsFromTheSecondMoveOverAnItem)
{
    DumpModel m;
    struct Step {
        int area, item;
        TooltipAction action;
        int tipItem;
    };
    const Step steps[] = {
        {AREA_COL_HEX, 5, TooltipAction::SetText, 5},
        {AREA_COL_HEX, 5, TooltipAction::Activate, 5},
        {AREA_COL_ASCII, 5, TooltipAction::Activate, 5}, // same item in another radix
        {AREA_COL_HEX, 6, TooltipAction::SetText, 6},
        {AREA_COL_ADDR, 6, TooltipAction::Clear, -1},
        {AREA_COL_HEX, 6, TooltipAction::SetText, 6},
        {AREA_HDR_HEX, 6, TooltipAction::Clear, -1},
        {AREA_NONE, -1, TooltipAction::Clear, -1},
    };
    for (const Step& s : steps) {
        m.hover.area = s.area;
        m.hover.item = s.item;
        EXPECT_EQ(m.UpdateTooltipState(true), s.action) << s.area << " " << s.item;
        EXPECT_EQ(m.hover.tipItem, s.tipItem);
    }
    m.hover.area = AREA_COL_HEX;
    m.hover.item = 6;
    m.hover.tipItem = 6;
    EXPECT_EQ(m.UpdateTooltipState(false), TooltipAction::None);
    EXPECT_EQ(m.hover.tipItem, -1);
}

} // namespace
} // namespace vm
