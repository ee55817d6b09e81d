// The entry list's cell texts and its sorting by column clicks.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "browser/model/EntryColumns.h"
#include "browser/model/EntrySort.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <random>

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
    auto flags = Keys(f.archive,
        [](const ArchiveEntry& e) { return int64_t(e.compression) << 16 | e.contentFlag << 8 | e.subFlags; });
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

// An archive of n entries whose fields the test then sets in memory.
struct Blank {
    TempDir dir;
    DatArchive archive;
    explicit Blank(size_t n)
    {
        std::vector<WriterEntry> entries(n);
        EXPECT_EQ(archive.Open(dir.Write("a.dat", BuildArchiveBytes(entries, {.alignEntriesToSector = false}))),
            uint32_t(n));
    }
    void Sort(int column, bool descending)
    {
        SortState s {column, descending};
        SortDisplayOrder(archive, s);
    }
    std::vector<int32_t> Indexes() const
    {
        std::vector<int32_t> out;
        for (uint32_t r = 0; r < archive.EntryCount(); ++r)
            out.push_back(archive.EntryAtRow(r).index);
        return out;
    }
};

TEST(EntrySort, PositionsNegativeAndAboveFourGigabytesAndFlagsAndLargeCompression)
{
    Blank b(6);
    auto& e = b.archive.entries();
    // Position: an order unlike the index order, signed 64-bit.
    const int64_t offsets[] = {int64_t(1) << 33, -5, 4096, (int64_t(1) << 32) + 1, INT64_MIN, 7};
    for (size_t i = 0; i < 6; ++i)
        e[i].offset = offsets[i];
    b.Sort(2, false);
    EXPECT_EQ(b.Indexes(), (std::vector<int32_t> {4, 1, 5, 2, 3, 0}));
    b.Sort(3, true); // Section sorts by the same key
    EXPECT_EQ(b.Indexes(), (std::vector<int32_t> {0, 3, 2, 5, 1, 4}));

    // Flags: compression, then contentFlag, then subFlags, each unsigned;
    // (1, 0, 5) before (1, 1, 0), and compression 0x8000 above 0x7FFF.
    struct Flags {
        uint16_t compression;
        uint8_t contentFlag, subFlags;
    };
    const Flags flags[] = {{1, 1, 0}, {0x8000, 0, 0}, {1, 0, 5}, {0x7FFF, 255, 255}, {0xFFFF, 0, 1}, {0, 200, 0}};
    for (size_t i = 0; i < 6; ++i) {
        e[i].compression = flags[i].compression;
        e[i].contentFlag = flags[i].contentFlag;
        e[i].subFlags = flags[i].subFlags;
    }
    b.Sort(5, false);
    EXPECT_EQ(b.Indexes(), (std::vector<int32_t> {5, 2, 0, 3, 1, 4}));
    b.Sort(5, true);
    EXPECT_EQ(b.Indexes(), (std::vector<int32_t> {4, 1, 3, 0, 2, 5}));
}

// Random entries, every column and direction, against std::stable_sort by a
// key written here from the column's rule: 10,000 entries, and 300,000, which
// a machine of several processors sorts in parts, once with keys spread
// widely and once with a few wide keys among narrow ones (a few large groups
// and many of one or two entries). Equal keys may end in any order, so the
// rows' keys are compared, and the rows must be a permutation whose entries
// know their rows.
struct RandomTable {
    size_t entries;
    uint32_t wideOneIn; // one key in this many is drawn from the whole range
};

void PrintTo(const RandomTable& table, std::ostream* out)
{
    *out << table.entries << " entries, one wide key in " << table.wideOneIn;
}

class EntrySortRandom : public testing::TestWithParam<RandomTable> {};

TEST_P(EntrySortRandom, AgreesWithAStableSortByAnIndependentKey)
{
    const size_t n = GetParam().entries;
    Blank b(n);
    std::mt19937_64 rng(2024);
    for (ArchiveEntry& e : b.archive.entries()) {
        // Narrow ranges, so that equal keys occur.
        const bool narrow = rng() % GetParam().wideOneIn != 0;
        e.offset = narrow ? int64_t(rng() % 8) - 4 : int64_t(rng());
        e.size = narrow ? int32_t(rng() % 5) - 2 : int32_t(uint32_t(rng()));
        e.id = narrow ? int32_t(rng() % 3) : int32_t(uint32_t(rng()));
        e.compression = uint16_t(narrow ? rng() % 3 : rng());
        e.contentFlag = uint8_t(rng() % 3);
        e.subFlags = uint8_t(narrow ? rng() % 2 : rng());
        StoreContentType(e, int32_t(rng() % 23));
    }
    // The key of each column as a signed 64-bit number (Flags packed so that
    // its three unsigned fields compare in order).
    auto key = [](const ArchiveEntry& e, int column) -> int64_t {
        switch (column) {
        case 0:
            return e.index;
        case 1:
            return e.id;
        case 2:
        case 3:
            return e.offset;
        case 4:
            return e.size;
        case 5:
            return (int64_t(e.compression) << 16) + (int64_t(e.contentFlag) << 8) + e.subFlags;
        default:
            return e.contentType;
        }
    };
    for (int column = 0; column < 7; ++column) {
        for (bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (descending ? " descending" : " ascending"));
            // Start from a shuffled order, as after other sorts.
            std::shuffle(b.archive.displayOrder().begin(), b.archive.displayOrder().end(), rng);
            std::vector<uint32_t> expected = b.archive.displayOrder();
            const auto& entries = b.archive.entries();
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
                return descending ? key(entries[x], column) > key(entries[y], column)
                                  : key(entries[x], column) < key(entries[y], column);
            });
            b.Sort(column, descending);
            const std::vector<uint32_t>& got = b.archive.displayOrder();
            for (size_t r = 0; r < n; ++r) {
                ASSERT_EQ(key(entries[got[r]], column), key(entries[expected[r]], column)) << r;
                ASSERT_EQ(LoadDisplayRow(entries[got[r]]), int32_t(r));
            }
            std::vector<uint32_t> sorted = got;
            std::sort(sorted.begin(), sorted.end());
            std::vector<uint32_t> all(n);
            std::iota(all.begin(), all.end(), 0u);
            ASSERT_EQ(sorted, all);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EntrySort, EntrySortRandom,
    testing::Values(RandomTable {10000, 2}, RandomTable {300000, 2}, RandomTable {300000, 2000}),
    [](const testing::TestParamInfo<RandomTable>& info) {
        return std::to_string(info.param.entries) + "Entries_OneWideKeyIn" + std::to_string(info.param.wideOneIn);
    });

// A table of more than 32 MiB of entries has its rows gathered before they
// are written into the table: every entry must still know its row.
TEST(EntrySort, ALargeTableKnowsTheRowOfEveryEntry)
{
    const size_t n = 1000000;
    Blank b(n);
    std::mt19937 rng(9);
    for (ArchiveEntry& e : b.archive.entries())
        e.size = int32_t(rng() % 1000);
    for (bool descending : {true, false}) {
        b.Sort(4, descending);
        const auto& entries = b.archive.entries();
        const std::vector<uint32_t>& order = b.archive.displayOrder();
        for (size_t r = 0; r < n; ++r) {
            ASSERT_EQ(LoadDisplayRow(entries[order[r]]), int32_t(r));
            if (r > 0) {
                ASSERT_TRUE(descending ? entries[order[r - 1]].size >= entries[order[r]].size
                                       : entries[order[r - 1]].size <= entries[order[r]].size);
            }
        }
    }
}
