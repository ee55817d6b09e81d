// The entry list's rows without a view: view rows through a filter, the
// entries they show, and which cells a scan frame repaints.

#include "archive/DatArchive.h"
#include "browser/model/EntryListRows.h"
#include "browser/model/EntrySort.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace vm;
using namespace vm::test;

namespace {

// Records each change as "reset" or "row,column-row,column".
struct Recorder : EntryListRows::Listener {
    std::vector<std::string> changes;
    void RowsAboutToReset() override {}
    void RowsReset() override { changes.push_back("reset"); }
    void CellsChanged(int first, int last, int firstColumn, int lastColumn) override
    {
        changes.push_back(std::to_string(first) + "," + std::to_string(firstColumn) + "-" + std::to_string(last) + ","
            + std::to_string(lastColumn));
    }
};

class EntryListRowsTest : public ::testing::Test {
protected:
    TempDir dir;
    DatArchive archive;

    void SetUp() override
    {
        // Sizes fall with the index, so sorting by size reverses the list.
        std::vector<WriterEntry> entries(6);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].stored.assign(10 - i, 'x');
        ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), 6u);
    }
};

TEST_F(EntryListRowsTest, AFilterMapsViewRowsToTheListRowsItKeeps)
{
    EntryListRows rows(archive);
    EXPECT_EQ(rows.RowCount(), 0); // until the count is set
    rows.SetItemCount(6);
    EXPECT_EQ(rows.RowCount(), 6);
    EXPECT_EQ(rows.ViewRowOf(5), 5);
    EXPECT_EQ(rows.ViewRowOf(6), -1);

    // Rows beyond the count are dropped.
    rows.SetFilter(std::vector<uint32_t> {1, 3, 4, 9});
    EXPECT_TRUE(rows.Filtered());
    EXPECT_EQ(rows.RowCount(), 3);
    EXPECT_EQ(rows.DisplayRowOf(2), 4u);
    EXPECT_EQ(rows.ViewRowOf(3), 1);
    EXPECT_EQ(rows.ViewRowOf(2), -1);
    EXPECT_EQ(rows.ViewRowOf(9), -1);
    EXPECT_EQ(rows.ShownEntries(), (std::vector<uint32_t> {1, 3, 4}));

    // After a sort the list rows show other entries; the view follows them.
    SortState bySize;
    ApplyColumnClick(bySize, 4);
    SortDisplayOrder(archive, bySize);
    rows.SetFilter(std::vector<uint32_t> {0, 1});
    EXPECT_EQ(rows.ShownEntries(), (std::vector<uint32_t> {5, 4}));
    EXPECT_EQ(rows.EntryOfRow(1), 4);
    EXPECT_EQ(rows.ViewRowOfEntry(5), 0);
    EXPECT_EQ(rows.ViewRowOfEntry(0), -1); // not shown
    for (int row : {-1, 2})
        EXPECT_EQ(rows.EntryOfRow(row), -1);
    for (int32_t entry : {-1, 6})
        EXPECT_EQ(rows.ViewRowOfEntry(entry), -1);

    const ListPlace place = rows.PlaceOf(1, -1);
    EXPECT_EQ(place.selectedEntry, 4);
    EXPECT_EQ(place.topEntry, -1);
    rows.SetFilter(std::nullopt);
    const ListRestore restore = rows.RowsOf(place);
    EXPECT_EQ(restore.selectedRow, 1);
    EXPECT_EQ(restore.topRow, -1);
}

// While the scan runs, a frame repaints only the on-screen Type cells whose
// kind changed; every cell of the rows after a scroll or a sort, whose
// pixels or entries may be other ones.
TEST_F(EntryListRowsTest, ScanFramesRepaintOnlyTheTypeCellsThatChanged)
{
    EntryListRows rows(archive);
    Recorder recorder;
    rows.SetListener(&recorder);
    rows.SetItemCount(6);
    EXPECT_EQ(recorder.changes, std::vector<std::string> {"reset"});
    recorder.changes.clear();

    rows.RedrawChangedTypes(1, 4);
    rows.RedrawChangedTypes(1, 4); // nothing classified since
    EXPECT_EQ(recorder.changes, std::vector<std::string> {"1,0-4,6"});

    StoreContentType(archive.EntryAtRow(2), 5);
    StoreContentType(archive.EntryAtRow(5), 5); // not on screen
    rows.RedrawChangedTypes(1, 4);
    rows.RedrawChangedTypes(2, 5); // scrolled by a row
    rows.RedrawAll();              // a sort
    rows.RedrawChangedTypes(2, 5);
    rows.RedrawChangedTypes(3, 40);  // past the last row: up to it
    rows.RedrawChangedTypes(-1, -1); // no row on screen
    rows.RedrawRow(4);
    EXPECT_EQ(recorder.changes,
        (std::vector<std::string> {"1,0-4,6", "2,6-2,6", "2,0-5,6", "0,0-5,6", "2,0-5,6", "3,0-5,6", "4,0-4,6"}));

    // A filter starts the tracking again, and a row it hides is not repainted.
    recorder.changes.clear();
    rows.SetFilter(std::vector<uint32_t> {0, 2});
    rows.RedrawChangedTypes(0, 1);
    rows.RedrawRow(1);
    rows.RedrawRow(2);
    EXPECT_EQ(recorder.changes, (std::vector<std::string> {"reset", "0,0-1,6", "1,0-1,6"}));
}

} // namespace
