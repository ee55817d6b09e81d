// The list's selection of several rows without a view: its ranges, the row
// that stands for it, its entries kept through a sort and a filter, and
// which changes show an entry in the preview.

#include "archive/DatArchive.h"
#include "browser/model/EntryListRows.h"
#include "browser/model/EntrySort.h"
#include "browser/model/ListSelection.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

using namespace vm;
using namespace vm::test;

namespace {

TEST(ListSelection, RangesAreSortedJoinedAndTheLeadRowIsTheCurrentOneWhenSelected)
{
    const struct {
        std::vector<RowRange> given;
        std::vector<RowRange> normalized;
    } cases[] = {
        {{}, {}}, {{{5, 5}}, {{5, 5}}}, {{{7, 9}, {1, 2}}, {{1, 2}, {7, 9}}}, {{{1, 2}, {3, 4}}, {{1, 4}}}, // touching
        {{{1, 6}, {3, 4}, {5, 8}}, {{1, 8}}}, // inside and overlapping
        {{{4, 3}, {2, 2}}, {{2, 2}}},         // empty range dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizedRanges(c.given), c.normalized);

    const std::vector<RowRange> selected {{2, 3}, {8, 9}};
    const struct {
        int current;
        int shown;
        std::vector<RowRange> selected;
        int lead;
    } leads[] = {
        {9, 2, selected, 9}, // the current row
        {5, 8, selected, 8}, // current row not selected: the row the preview shows
        {5, 6, selected, 2}, // neither: the first selected row
        {-1, -1, selected, 2},
        {4, 4, {}, -1},
    };
    for (const auto& l : leads)
        EXPECT_EQ(LeadRow(l.current, l.shown, l.selected), l.lead) << l.current << " " << l.shown;
}

TEST(ListSelection, TheSelectedEntriesAreFoundAgainAfterASortAndAFilter)
{
    TempDir dir;
    DatArchive archive;
    // Sizes fall with the index, so sorting by size reverses the list.
    std::vector<WriterEntry> entries(6);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].stored.assign(10 - i, 'x');
    ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), 6u);
    EntryListRows rows(archive);
    rows.SetItemCount(6);

    const std::vector<uint32_t> chosen = EntriesOfRanges(rows, {{4, 5}, {0, 1}});
    EXPECT_EQ(chosen, (std::vector<uint32_t> {0, 1, 4, 5})); // list order
    SortState bySize;
    ApplyColumnClick(bySize, 4);
    SortDisplayOrder(archive, bySize);
    EXPECT_EQ(RangesOfEntries(rows, chosen), (std::vector<RowRange> {{0, 1}, {4, 5}}));
    EXPECT_EQ(EntriesOfRanges(rows, {{0, 1}}), (std::vector<uint32_t> {5, 4}));

    // Filtered to list rows 1, 2 and 4 (entries 4, 3 and 1): entry 1 is at
    // view row 2 and 4 at view row 0; the others are not shown.
    rows.SetFilter(std::vector<uint32_t> {1, 2, 4});
    EXPECT_EQ(RangesOfEntries(rows, chosen), (std::vector<RowRange> {{0, 0}, {2, 2}}));
    EXPECT_EQ(EntriesOfRanges(rows, {{0, 9}}), (std::vector<uint32_t> {4, 3, 1})); // rows past the end: none
}

TEST(ListSelection, ThePreviewFollowsTheCurrentRowWhileItIsSelected)
{
    PreviewFollower follower;
    EXPECT_TRUE(follower.Follow(3, true));   // a click
    EXPECT_FALSE(follower.Follow(3, true));  // Ctrl+A, or a row added elsewhere
    EXPECT_FALSE(follower.Follow(6, false)); // Ctrl+click took the current row away
    EXPECT_TRUE(follower.Follow(2, true));   // Shift+Up shrank the range onto row 2
    EXPECT_TRUE(follower.Follow(0, true));   // Ctrl+Home onto a selected row
    EXPECT_FALSE(follower.Follow(-1, false));
    // After the rows changed, the row the entry went to is the one shown.
    follower.Reset(1);
    EXPECT_FALSE(follower.Follow(1, true));
    EXPECT_TRUE(follower.Follow(0, true));
}

} // namespace
