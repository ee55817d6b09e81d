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
#include <limits>

using namespace vm;
using namespace vm::test;

// Checks the text-to-query-to-rows path of the entry filter. Typed text and kind names are first
// parsed on their own, with no archive. A fixture then builds a small archive, and queries made by
// the same parsers run against it. Number, size and kind conditions narrow one another, while
// several kinds in one query widen it. Results are display rows, so the later tests map them back
// to entry indexes, and a sort has to come before the rows are asked for.
TEST(EntryFilter, TheNumberFieldReadsIdsListNumbersAndEntryIndexes)
{
    using N = EntryQuery::Number;
    // In rows marked invalid, number and value are fillers: they are compared only when the parse
    // succeeds.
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
            // Typed text leaves the kind mask at zero, which means no restriction by kind; callers
            // add kinds afterwards.
            EXPECT_EQ(q->kinds, 0u);
        }
    }
}

TEST(EntryFilter, IdStartsSizesAndSeveralTermsAtOnce)
{
    using N = EntryQuery::Number;
    // The two extremes of int64_t stand for an absent size limit, so a query without a size term
    // still has a usable range.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Size limits are stored inclusive, so a strict comparison moves by one: "size>1M" gives a
    // minimum of 1048576 + 1, and "size<4k" a maximum of 4096 - 1. Two size terms intersect. A hex
    // prefix is kept in upper case without its 0x, and nine hex digits are refused because a
    // 32-bit ID has at most eight.
    const struct {
        const char* text;
        bool valid;
        N number;
        const char* prefix;
        bool hex;
        int64_t sizeMin;
        int64_t sizeMax;
    } cases[] = {
        {"110*", true, N::IdPrefix, "110", false, kMin, kMax}, {"-1*", true, N::IdPrefix, "-1", false, kMin, kMax},
        {"0x7b*", true, N::IdPrefix, "7B", true, kMin, kMax},
        {"size>1M", true, N::None, "", false, (1 << 20) + 1, kMax}, {"size<4k", true, N::None, "", false, kMin, 4095},
        {"SIZE>=10 size<=20", true, N::None, "", false, 10, 20}, {"size=512", true, N::None, "", false, 512, 512},
        {"size<2g size<1G", true, N::None, "", false, kMin, (int64_t(1) << 30) - 1}, // the narrower holds
        {" 110*\tsize>4K ", true, N::IdPrefix, "110", false, 4097, kMax}, {"*", false, N::None, "", false, kMin, kMax},
        {"-*", false, N::None, "", false, kMin, kMax}, {"0x*", false, N::None, "", false, kMin, kMax},
        {"0x123456789*", false, N::None, "", false, kMin, kMax}, {"1a*", false, N::None, "", false, kMin, kMax},
        {"1*2", false, N::None, "", false, kMin, kMax}, {"size>", false, N::None, "", false, kMin, kMax},
        {"size>-1", false, N::None, "", false, kMin, kMax}, {"size>1T", false, N::None, "", false, kMin, kMax},
        {"size>99999999999999", false, N::None, "", false, kMin, kMax},
        {"size 5", false, N::None, "", false, kMin, kMax},
        {"7 #3", false, N::None, "", false, kMin, kMax}, // one number at most
    };
    for (const auto& c : cases) {
        const std::optional<EntryQuery> q = ParseEntryNumber(c.text);
        ASSERT_EQ(q.has_value(), c.valid) << '"' << c.text << '"';
        if (q) {
            EXPECT_EQ(q->number, c.number) << c.text;
            EXPECT_EQ(q->prefix, c.prefix) << c.text;
            EXPECT_EQ(q->prefixHex, c.hex) << c.text;
            EXPECT_EQ(q->sizeMin, c.sizeMin) << c.text;
            EXPECT_EQ(q->sizeMax, c.sizeMax) << c.text;
        }
    }
    // Empty text is a valid query, not a failure, and leaves the choice to the kinds alone. A size
    // limit is enough to end that, even without a number.
    EXPECT_TRUE(ParseEntryNumber("")->ChoosesByKindOnly());
    EXPECT_FALSE(ParseEntryNumber("size<1")->ChoosesByKindOnly());
}

TEST(EntryFilter, KindGroupsStandForTheirKindsUnderOneName)
{
    // The expected mask has one bit per kind, built from the enumerators. The loop relies on the
    // texture kinds from ATEXDXT1 to ATTXDXTL being contiguous; a kind inserted between them would
    // be counted as a texture here.
    uint32_t textures = 0;
    for (int32_t type = ATEXDXT1; type <= ATTXDXTL; ++type)
        textures |= uint32_t(1) << type;
    textures |= uint32_t(1) << DDS; // as the status line counts textures
    EXPECT_EQ(KindsFromName("All textures"), textures);
    EXPECT_EQ(KindsFromName(" all SOUNDS and text "),
        (uint32_t(1) << Sound) | (uint32_t(1) << Amp) | (uint32_t(1) << Text));
    EXPECT_EQ(KindsFromName("Text"), uint32_t(1) << Text);
    EXPECT_EQ(KindsFromName("NotRead"), uint32_t(1) << NotRead);
    // A group needs its whole name: neither the first word nor the last is accepted as a
    // shorthand.
    EXPECT_FALSE(KindsFromName("All"));
    EXPECT_FALSE(KindsFromName("Textures"));
    ASSERT_EQ(KindGroups().size(), 2u);
    EXPECT_EQ(KindGroups()[0].name, "All textures");
    EXPECT_EQ(KindGroups()[1].name, "All sounds and text");
}

// A lookup that fails returns an empty optional rather than Unknown, which is itself a kind that
// can be asked for by name.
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
        // The leading characters decide the kind found on reading: ";***" and ";===" give Text,
        // "ffna" gives FFNA. The first six are 6 bytes long and the last is 8, so a size limit can
        // single it out.
        const char* contents[] = {";*** a", "ffna b", ";*** c", ";=== d", "ffna e", ";*** f", "xxxxxxxx"};
        // Entries 1 and 2 share ID 7 but differ in kind, which lets a test tell an ID match from
        // an ID and kind match.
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
        // Stops before entry 6, which therefore stays NotRead.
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

    // Declared before the archive, so it is destroyed after it: the archive is gone before its
    // directory goes.
    TempDir dir;
    std::string path;
    DatArchive archive;
};

// With an empty list the query has no kind restriction and keeps all entries, not none.
EntryQuery Kinds(std::initializer_list<int32_t> types)
{
    EntryQuery q;
    for (int32_t t : types)
        q.AddKind(t);
    return q;
}

// The text must be one the parser accepts, as the result is dereferenced without a check.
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
    // The largest 32-bit index parses but lies past the end. It must match nothing, and must not
    // wrap to -1 or to an existing entry.
    EXPECT_EQ(Shown(Number("@4294967295")), (std::vector<int32_t> {}));
    EXPECT_EQ(MatchingEntries(archive, Kinds({Text})), (std::vector<uint32_t> {0, 2, 3, 5}));

    // IDs 50, 7, 7, -3, 1000, 123, 8; every content is 6 bytes but the last.
    EXPECT_EQ(Shown(Number("1*")), (std::vector<int32_t> {4, 5}));
    EXPECT_EQ(Shown(Number("-3*")), (std::vector<int32_t> {3}));
    EXPECT_EQ(Shown(Number("0x3*")), (std::vector<int32_t> {0, 4})); // 0x32 and 0x3E8
    EXPECT_EQ(Shown(Number("0xF*")), (std::vector<int32_t> {3}));    // -3 is 0xFFFFFFFD
    // Entry 6 was never read, yet its size is known, so size terms work before the scan has
    // classified an entry.
    EXPECT_EQ(Shown(Number("size>6")), (std::vector<int32_t> {6}));
    EXPECT_EQ(Shown(Number("size<=6 5*")), (std::vector<int32_t> {0}));
    EXPECT_EQ(Shown(Number("size<6")), (std::vector<int32_t> {}));
    EXPECT_EQ(Shown(Number("@6 size>6")), (std::vector<int32_t> {6}));
    EXPECT_EQ(Shown(Number("@6 size<7")), (std::vector<int32_t> {}));
    // The prefix alone matches entries 1 and 2, both with ID 7; the group's mask then removes
    // entry 1, an FFNA.
    EntryQuery soundsAndText = Number("7*");
    soundsAndText.kinds = *KindsFromName("All sounds and text");
    EXPECT_EQ(Shown(soundsAndText), (std::vector<int32_t> {2}));
}

TEST_F(FilteredArchive, RowsFollowTheListOrderAfterASort)
{
    SortState byId;
    ApplyColumnClick(byId, 1); // ID ascending: -3, 7, 7, 8, 50, 123, 1000
    SortDisplayOrder(archive, byId);
    const std::vector<uint32_t> rows = Rows(Kinds({Text}));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    // The two entries with ID 7 may land in either order, but only entry 2 is a Text, so the
    // expected list does not depend on how the sort breaks ties.
    EXPECT_EQ(Shown(Kinds({Text})), (std::vector<int32_t> {3, 2, 0, 5}));
    // The rows name the entries' own display rows.
    for (uint32_t row : rows)
        EXPECT_EQ(uint32_t(LoadDisplayRow(archive.EntryAtRow(row))), row);
    // A list number belongs to the entry, not to its current place: "#3" still means entry index 2
    // after the sort, and the filter returns the row that entry has moved to.
    EXPECT_EQ(Rows(Number("#3")), (std::vector<uint32_t> {uint32_t(LoadDisplayRow(archive.entries()[2]))}));
}
