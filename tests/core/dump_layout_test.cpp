// Layout arithmetic of the dump control: digits, columns, header band,
// vertical stack and scroll range, checked against worked numbers.

#include "dumpctrl/model/DumpLayout.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(DumpLayout, AddressDigitsCoverTheHighestAddress)
{
    struct Case {
        int32_t count;
        int digits;
    };
    const Case cases[] = {
        {0, 12}, // count - 1 = -1 is sign-extended before the logical shifts
        {1, 4},
        {0x10000, 4},
        {0x10001, 5},
        {0x100000, 5},
        {0x100001, 6},
        {0x1000001, 7},
        {INT32_MAX, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeDigits(c.count, false)[FMT_ADDRESS], c.digits) << c.count;
        EXPECT_EQ(ComputeDigits(c.count, true)[FMT_ADDRESS], c.digits) << c.count;
    }
}

TEST(DumpLayout, ValueDigitsDependOnWords)
{
    const DumpDigits bytes = ComputeDigits(16, false);
    const DumpDigits words = ComputeDigits(16, true);
    EXPECT_EQ(DumpDigits({4, 2, 3, 8, 3, 1}), bytes);
    EXPECT_EQ(DumpDigits({4, 4, 5, 17, 6, 1}), words);
}

TEST(DumpLayout, ItemsPerRowForWidths)
{
    struct Case {
        const char* what;
        uint32_t style;
        bool words;
        int width, cw, scrollBar;
        int itemsPerRow;
    };
    const Case cases[] = {
        // Address (6 chars = 42 px), hex cells 21 px, character cells 8 px:
        // (258 - 42 - 17 - 7 - 13) / (21 + 8) = 6.1.
        {"preview size", 0x23, false, 258, 7, 17, 6},
        {"wider", 0x23, false, 600, 7, 17, 17},
        // Units 3 + 4 + 9 + 4 + 1, unit = 169 px; free = 952 - 16 - 32 - 15.
        {"every column", 0x3F, false, 1000, 8, 16, 5},
        {"words, hex only", DUMP_COL_HEX, true, 200, 6, 0, 6},
        {"no room for any cell", 0x23, false, 60, 7, 17, 0},
        {"address only", DUMP_COL_ADDR, false, 1000, 7, 17, 0},
        {"nothing shown", 0, false, 1000, 7, 17, 0},
        // Nine characters fit, so cells > 0, yet 62 px < one 63 px binary cell.
        {"cells left but no whole item", DUMP_COL_BIN, false, 69, 7, 0, 0},
        {"exactly one binary item", DUMP_COL_BIN, false, 70, 7, 0, 1},
    };
    for (const Case& c : cases) {
        std::array<ViewRect, kFormatCount> columns {};
        const int ipr
            = LayoutColumns({0, 0, c.width, 300}, c.cw, c.scrollBar, c.style, ComputeDigits(256, c.words), columns);
        EXPECT_EQ(ipr, c.itemsPerRow) << c.what;
    }
}

TEST(DumpLayout, ColumnRectanglesFollowEachOther)
{
    std::array<ViewRect, kFormatCount> columns {};
    const int ipr = LayoutColumns({10, 5, 510, 263}, 7, 17, 0x3F, ComputeDigits(256, false), columns);
    ASSERT_EQ(ipr, 2);
    EXPECT_EQ(columns[FMT_ADDRESS], ViewRect({10, 5, 52, 263}));
    // Value columns are ((d + 1) * ipr + 1) characters wide.
    EXPECT_EQ(columns[FMT_HEX], ViewRect({52, 5, 52 + 7 * 7, 263}));
    EXPECT_EQ(columns[FMT_DEC], ViewRect({101, 5, 101 + 9 * 7, 263}));
    EXPECT_EQ(columns[FMT_BIN], ViewRect({164, 5, 164 + 19 * 7, 263}));
    EXPECT_EQ(columns[FMT_OCT], ViewRect({297, 5, 297 + 9 * 7, 263}));
    // The character column is (ipr + 2) characters and ipr pixels wide.
    EXPECT_EQ(columns[FMT_ASCII], ViewRect({360, 5, 360 + 4 * 7 + 2, 263}));
}

TEST(DumpLayout, TooNarrowKeepsPreviousValueColumns)
{
    std::array<ViewRect, kFormatCount> columns {};
    const ViewRect previous {50, 0, 99, 10};
    columns[FMT_HEX] = previous;
    EXPECT_EQ(LayoutColumns({0, 0, 60, 300}, 7, 17, 0x23, ComputeDigits(16, false), columns), 0);
    EXPECT_EQ(columns[FMT_HEX], previous);
    EXPECT_EQ(columns[FMT_ADDRESS], ViewRect({0, 0, 42, 300})); // placed before the check
}

TEST(DumpLayout, HeaderGroupsFlowAndWrap)
{
    // cw 7, rh 13: groups "Addr:" 77, "Hex:" 56, "Dec:" 63, "Bin:" 98,
    // "Ascii:" 63 px; the usable band runs from 7 to 251.
    const HeaderLayout h = LayoutHeader({0, 0, 258, 258}, 7, 13, 0x2F00, ComputeDigits(16, false));
    EXPECT_EQ(h.cells[FMT_ADDRESS], ViewRect({42, 2, 84, 13}));
    EXPECT_EQ(h.cells[FMT_HEX], ViewRect({119, 2, 147, 13}));
    EXPECT_EQ(h.cells[FMT_DEC], ViewRect({182, 2, 217, 13}));
    EXPECT_EQ(h.cells[FMT_BIN], ViewRect({35, 15, 105, 26})); // wrapped to line 2
    EXPECT_EQ(h.cells[FMT_ASCII], ViewRect({154, 15, 175, 26}));
    EXPECT_TRUE(h.cells[FMT_OCT].IsEmpty()); // bit not set
    EXPECT_EQ(h.band, ViewRect({0, 0, 258, 28}));
}

TEST(DumpLayout, HeaderGroupAsWideAsTheBandIsNeverPlaced)
{
    const DumpDigits digits = ComputeDigits(16, false);
    // The binary group is 98 px; the band offers R - 14 px.
    const HeaderLayout tight = LayoutHeader({0, 0, 112, 200}, 7, 13, 0x2F00, digits);
    EXPECT_TRUE(tight.cells[FMT_BIN].IsEmpty());
    // The others still flow, one per line here, and the band grows with them.
    EXPECT_EQ(tight.cells[FMT_ADDRESS], ViewRect({42, 2, 84, 13}));
    EXPECT_EQ(tight.cells[FMT_HEX], ViewRect({35, 15, 63, 26}));
    EXPECT_EQ(tight.cells[FMT_DEC], ViewRect({35, 28, 70, 39}));
    EXPECT_EQ(tight.cells[FMT_ASCII], ViewRect({49, 41, 70, 52}));
    EXPECT_EQ(tight.band.bottom, 54);

    const HeaderLayout wider = LayoutHeader({0, 0, 113, 200}, 7, 13, 0x2F00, digits);
    EXPECT_FALSE(wider.cells[FMT_BIN].IsEmpty());
}

TEST(DumpLayout, StackAndItemsPerPage)
{
    const ViewRect client {0, 0, 258, 258};
    const ViewRect band {0, 0, 258, 28};
    StackLayout s = LayoutStack(client, 13, 0x23, band);
    EXPECT_EQ(s.contentTop, 0);
    EXPECT_TRUE(s.titleRow.IsEmpty());
    EXPECT_EQ(ItemsPerPage(6, s.contentTop, 258, 13), 6 * 19); // (258 - 3) / 13 rows

    s = LayoutStack(client, 13, 0x2F23 | DUMP_COL_TITLES, band);
    EXPECT_EQ(s.titleRow, ViewRect({0, 28, 258, 41}));
    EXPECT_EQ(s.contentTop, 41);
    EXPECT_EQ(ItemsPerPage(6, s.contentTop, 258, 13), 6 * 16);

    EXPECT_EQ(ItemsPerPage(6, 300, 258, 13), 0); // band taller than the client
    EXPECT_EQ(ItemsPerPage(0, 0, 258, 13), 0);
}

TEST(DumpLayout, ScrollRangeInRows)
{
    struct Case {
        int count, ipr, ipp, top;
        int iprOut, maximum, position;
    };
    const Case cases[] = {
        {100, 0, 0, 0, 1, 0, 0},      // nothing fits: 1 per row, no range
        {0, 16, 160, 0, 16, 0, 0},    // no items
        {150, 16, 160, 0, 16, 0, 0},  // partial last row still fits the page
        {160, 16, 160, 0, 16, 0, 0},  // exactly one page
        {170, 16, 160, 0, 16, 1, 0},  // one more partial row
        {176, 16, 160, 16, 16, 1, 1}, // one more full row
        {177, 16, 160, 0, 16, 2, 0}, {1000, 16, 160, 320, 16, 53, 20}, {32, 16, 0, 0, 16, 2, 0}, // no row fits the page
    };
    for (const Case& c : cases) {
        const ScrollRange r = ComputeScrollRange(c.count, c.ipr, c.ipp, c.top);
        EXPECT_EQ(r.itemsPerRow, c.iprOut) << c.count;
        EXPECT_EQ(r.maximum, c.maximum) << c.count;
        EXPECT_EQ(r.position, c.position) << c.count;
    }
}

} // namespace
} // namespace vm
