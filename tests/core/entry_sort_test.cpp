// The entry list's cell texts and its sorting by column clicks.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "browser/model/EntryColumns.h"
#include "browser/model/EntrySort.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vm;
using namespace vm::test;

namespace {

// Six entries with keys that disagree between columns. Entry 1 holds the
// auxiliary list, as in the game's archives.
struct Fixture {
    TempDir dir;
    DatArchive archive;
    Fixture()
    {
        std::vector<WriterEntry> entries(6);
        const int32_t ids[] = {50, -7, 12, 50, 3, 900};
        const uint16_t compression[] = {1, 0, 1, 0, 300, 2};
        const uint8_t flag[] = {1, 1, 0, 1, 1, 1};
        const uint8_t sub[] = {5, 0, 0, 9, 0, 0};
        const int sizes[] = {40, 8, 10, 30, 20, 5};
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].stored.assign(size_t(sizes[i]), uint8_t('a' + i));
            entries[i].id = ids[i];
            entries[i].compression = compression[i];
            entries[i].contentFlag = flag[i];
            entries[i].subFlags = sub[i];
        }
        ArchiveWriterOptions options;
        options.alignEntriesToSector = false;
        EXPECT_EQ(archive.Open(dir.Write("a.dat", BuildArchiveBytes(entries, options))), 6u);
    }
    std::vector<uint32_t> Order() const { return archive.displayOrder(); }
    void Click(SortState& s, int column)
    {
        ApplyColumnClick(s, column);
        SortDisplayOrder(archive, s);
    }
};

std::vector<int64_t> Keys(const DatArchive& a, auto key)
{
    std::vector<int64_t> out;
    for (uint32_t r = 0; r < a.EntryCount(); ++r)
        out.push_back(int64_t(key(a.EntryAtRow(r))));
    return out;
}

} // namespace

TEST(EntryCells, FormatsEveryColumn)
{
    ArchiveEntry e;
    e.index = 0;
    e.id = -42;
    e.offset = 5000000000;
    e.size = 1234;
    e.compression = 8;
    e.contentFlag = 1;
    e.subFlags = 0;
    e.contentType = ATEXDXT1;
    const char* expected[] = {"1", "-42", "5000000000", "9765625", "1234", "08 01 00", "ATEXDXT1"};
    for (int c = 0; c < kEntryColumnCount; ++c)
        EXPECT_EQ(EntryCellText(e, c, 512), expected[c]) << c;
    EXPECT_EQ(EntryCellText(e, 7, 512), "");
    EXPECT_EQ(EntryCellText(e, -1, 512), "");

    e.compression = 300;
    EXPECT_EQ(EntryCellText(e, 5, 512), "300 01 00");
    e.contentType = NotRead;
    EXPECT_EQ(EntryCellText(e, 6, 512), "");
    e.index = INT_MAX; // the stored field's wrap, not an overflow
    EXPECT_EQ(EntryCellText(e, 0, 512), "-2147483648");
    // Section: signed division truncating toward zero, and no quotient where
    // the division is undefined.
    e.offset = -1000;
    EXPECT_EQ(EntryCellText(e, 3, 512), "-1");
    EXPECT_EQ(EntryCellText(e, 3, -3), "333");
    EXPECT_EQ(EntryCellText(e, 3, 0), "n/a");
    e.offset = INT64_MIN;
    EXPECT_EQ(EntryCellText(e, 3, -1), "n/a");
}

TEST(EntrySort, ClickSequences)
{
    Fixture f;
    SortState s;
    // The start state is "#" ascending: the first click on "#" reverses it.
    f.Click(s, 0);
    EXPECT_TRUE(s.sortDescending);
    EXPECT_EQ(f.Order(), (std::vector<uint32_t> {5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(f.archive.EntryAtRow(0).index, 5);

    // Size, Size, ID, Size: ascending, descending, ascending, ascending.
    const std::pair<int, bool> sequence[] = {{4, false}, {4, true}, {1, false}, {4, false}};
    for (auto [column, descending] : sequence) {
        f.Click(s, column);
        EXPECT_EQ(s.sortColumn, column);
        EXPECT_EQ(s.sortDescending, descending);
    }
    EXPECT_EQ(Keys(f.archive, [](const ArchiveEntry& e) { return e.size; }),
        (std::vector<int64_t> {5, 8, 10, 20, 30, 40}));
    // Every entry knows its row.
    for (uint32_t r = 0; r < 6; ++r)
        EXPECT_EQ(uint32_t(f.archive.EntryAtRow(r).displayRow), r);
}

TEST(EntrySort, KeysOfEachColumn)
{
    Fixture f;
    SortState s;
    f.Click(s, 1);
    EXPECT_EQ(Keys(f.archive, [](const ArchiveEntry& e) { return e.id; }),
        (std::vector<int64_t> {-7, 3, 12, 50, 50, 900}));

    f.Click(s, 2);
    const auto byPosition = f.Order();
    f.Click(s, 3);
    EXPECT_EQ(f.Order(), byPosition); // "Section" sorts by the same key as "Position"
    f.Click(s, 3);
    EXPECT_EQ(f.Order(), std::vector<uint32_t>(byPosition.rbegin(), byPosition.rend()));

    // Flags: compression first, then contentFlag, then subFlags, all unsigned.
    f.Click(s, 5);
    auto flags = Keys(f.archive, [](const ArchiveEntry& e) {
        return int64_t(e.compression) << 16 | e.contentFlag << 8 | e.subFlags;
    });
    EXPECT_TRUE(std::is_sorted(flags.begin(), flags.end()));
    EXPECT_EQ(f.archive.EntryAtRow(0).compression, 0);
    EXPECT_EQ(f.archive.EntryAtRow(2).index, 2); // (1, 0, 0) before (1, 1, 5)
    EXPECT_EQ(f.archive.EntryAtRow(3).index, 0);
    EXPECT_EQ(f.archive.EntryAtRow(5).compression, 300);
}

TEST(EntrySort, TypeSortsByNumericCodeWithUnreadEntriesBetweenMftBaseAndSound)
{
    Fixture f;
    const int32_t types[] = {Unknown, NotRead, Amp, Sound, MFTBase, ATTXDXTL};
    for (size_t i = 0; i < 6; ++i)
        StoreContentType(f.archive.entries()[i], types[i]);
    SortState s;
    f.Click(s, 6);
    EXPECT_EQ(Keys(f.archive, [](const ArchiveEntry& e) { return LoadContentType(e); }),
        (std::vector<int64_t> {Amp, ATTXDXTL, MFTBase, NotRead, Sound, Unknown}));
    f.Click(s, 6);
    EXPECT_EQ(LoadContentType(f.archive.EntryAtRow(0)), Unknown);
}

TEST(EntrySort, ColumnOutsideTheListLeavesTheOrder)
{
    Fixture f;
    SortState s;
    f.Click(s, 4);
    const auto before = f.Order();
    for (int column : {7, -1, 1000}) {
        SortState odd {column, false};
        SortDisplayOrder(f.archive, odd);
        EXPECT_EQ(f.Order(), before);
    }
}
