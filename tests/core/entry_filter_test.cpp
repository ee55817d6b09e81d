// Which entries the find bar and extract-all --kind/--id select: the number
// a user types, kind names, and the rows a filter keeps in list order.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "browser/model/EntryFilter.h"
#include "browser/model/EntrySort.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vm;
using namespace vm::test;

TEST(EntryFilter, TheNumberFieldReadsIdsListNumbersAndEntryIndexes)
{
    using N = EntryQuery::Number;
    const struct {
        const char* text;
        bool valid;
        N number;
        int64_t value;
    } cases[] = {
        {"", true, N::None, 0},
        {"   ", true, N::None, 0},
        {"123", true, N::Id, 123},
        {" -4 ", true, N::Id, -4},
        {"0x7B", true, N::Id, 123},
        {"0XFFFFFFFF", true, N::Id, -1}, // hex is the ID's bits
        {"2147483647", true, N::Id, 2147483647},
        {"#120", true, N::ListNumber, 120},
        {"@119", true, N::EntryIndex, 119},
        {"@0", true, N::EntryIndex, 0},
        {"#0", false, N::None, 0}, // the list counts from 1
        {"2147483648", false, N::None, 0},
        {"0x100000000", false, N::None, 0},
        {"0x", false, N::None, 0},
        {"+5", false, N::None, 0},
        {"12a", false, N::None, 0},
        {"#-1", false, N::None, 0},
        {"@", false, N::None, 0},
        {"Text", false, N::None, 0},
    };
    for (const auto& c : cases) {
        const std::optional<EntryQuery> q = ParseEntryNumber(c.text);
        ASSERT_EQ(q.has_value(), c.valid) << '"' << c.text << '"';
        if (q) {
            EXPECT_EQ(q->number, c.number) << c.text;
            EXPECT_EQ(q->value, c.value) << c.text;
            EXPECT_EQ(q->kinds, 0u);
        }
    }
}

TEST(EntryFilter, KindNamesAreTheTypeColumnsNamesInAnyCase)
{
    EXPECT_EQ(ContentTypeFromKindName("Text"), Text);
    EXPECT_EQ(ContentTypeFromKindName("atexdxt5"), ATEXDXT5);
    EXPECT_EQ(ContentTypeFromKindName("MFTBase"), MFTBase);
    EXPECT_EQ(ContentTypeFromKindName("Not read"), NotRead);
    EXPECT_EQ(ContentTypeFromKindName("NotRead"), NotRead);
    EXPECT_EQ(ContentTypeFromKindName("Unknown"), Unknown);
    EXPECT_FALSE(ContentTypeFromKindName(""));
    EXPECT_FALSE(ContentTypeFromKindName("Texture"));
}

namespace {

// Entries 0..5: texts and an FFNA with IDs in no order; entry 6 is never read.
class FilteredArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* contents[] = {";*** a", "ffna b", ";*** c", ";=== d", "ffna e", ";*** f", "xxxxxxxx"};
        const int32_t ids[] = {50, 7, 7, -3, 1000, 123, 8};
        std::vector<WriterEntry> entries;
        for (size_t i = 0; i < 7; ++i) {
            WriterEntry e;
            e.stored.assign(contents[i], contents[i] + std::strlen(contents[i]));
            e.id = ids[i];
            entries.push_back(e);
        }
        path = dir.Write("RV.dat", BuildArchiveBytes(entries));
        ASSERT_EQ(archive.Open(path), 7u);
        for (uint32_t i = 0; i < 6; ++i)
            (void)archive.ReadEntryAtIndex(i); // classifies the entry
    }

    std::vector<uint32_t> Rows(const EntryQuery& q)
    {
        std::vector<uint32_t> rows;
        FilterDisplayRows(archive, q, rows);
        return rows;
    }
    // The entry indexes the rows show.
    std::vector<int32_t> Shown(const EntryQuery& q)
    {
        std::vector<int32_t> shown;
        for (uint32_t row : Rows(q))
            shown.push_back(archive.EntryAtRow(row).index);
        return shown;
    }

    TempDir dir;
    std::string path;
    DatArchive archive;
};

EntryQuery Kinds(std::initializer_list<int32_t> types)
{
    EntryQuery q;
    for (int32_t t : types)
        q.AddKind(t);
    return q;
}

EntryQuery Number(const char* text, std::initializer_list<int32_t> types = {})
{
    EntryQuery q = *ParseEntryNumber(text);
    for (int32_t t : types)
        q.AddKind(t);
    return q;
}

} // namespace

TEST_F(FilteredArchive, KindsNumbersAndTheirCombination)
{
    EXPECT_EQ(Shown(EntryQuery {}), (std::vector<int32_t> {0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Shown(Kinds({Text})), (std::vector<int32_t> {0, 2, 3, 5}));
    EXPECT_EQ(Shown(Kinds({FFNA, NotRead})), (std::vector<int32_t> {1, 4, 6}));
    EXPECT_EQ(Shown(Number("7")), (std::vector<int32_t> {1, 2}));
    EXPECT_EQ(Shown(Number("7", {Text})), (std::vector<int32_t> {2}));
    EXPECT_EQ(Shown(Number("0x3E8")), (std::vector<int32_t> {4}));
    EXPECT_EQ(Shown(Number("-3")), (std::vector<int32_t> {3}));
    EXPECT_EQ(Shown(Number("#1")), (std::vector<int32_t> {0}));
    EXPECT_EQ(Shown(Number("@6")), (std::vector<int32_t> {6}));
    EXPECT_EQ(Shown(Number("@6", {Text})), (std::vector<int32_t> {}));
    EXPECT_EQ(Shown(Number("#8")), (std::vector<int32_t> {}));
    EXPECT_EQ(Shown(Number("@4294967295")), (std::vector<int32_t> {}));
    EXPECT_EQ(MatchingEntries(archive, Kinds({Text})), (std::vector<uint32_t> {0, 2, 3, 5}));
}

TEST_F(FilteredArchive, RowsFollowTheListOrderAfterASort)
{
    SortState byId;
    ApplyColumnClick(byId, 1); // ID ascending: -3, 7, 7, 8, 50, 123, 1000
    SortDisplayOrder(archive, byId);
    const std::vector<uint32_t> rows = Rows(Kinds({Text}));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_EQ(Shown(Kinds({Text})), (std::vector<int32_t> {3, 2, 0, 5}));
    // The rows name the entries' own display rows.
    for (uint32_t row : rows)
        EXPECT_EQ(uint32_t(LoadDisplayRow(archive.EntryAtRow(row))), row);
    EXPECT_EQ(Rows(Number("#3")), (std::vector<uint32_t> {uint32_t(LoadDisplayRow(archive.entries()[2]))}));
}
