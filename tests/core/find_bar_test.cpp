// The find bar without its widgets: the query its kind and number make, the
// kinds it offers, and how often it follows the scan.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "browser/model/FindBarRefresh.h"
#include "browser/model/FindBarState.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vm;
using namespace vm::test;

namespace {

TEST(FindBarState, TheKindNarrowsTheNumberAndTextThatNamesNothingMatchesNothing)
{
    const FindBarState clear;
    EXPECT_TRUE(clear.IsClear());
    EXPECT_FALSE(clear.FiltersByKind());
    ASSERT_TRUE(clear.Query());
    EXPECT_EQ(clear.Query()->kinds, 0u);

    const FindBarState kindAndId {FFNA, "0x5E"};
    EXPECT_FALSE(kindAndId.IsClear());
    const std::optional<EntryQuery> query = kindAndId.Query();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->kinds, uint32_t(1) << FFNA);
    EXPECT_EQ(query->number, EntryQuery::Number::Id);
    EXPECT_EQ(query->value, 0x5E);

    const FindBarState notRead {NotRead, ""};
    EXPECT_TRUE(notRead.FiltersByKind());
    EXPECT_EQ(notRead.Query()->kinds, uint32_t(1) << NotRead);

    // A group of kinds chosen in the box: its kinds, with the number typed.
    const FindBarState group {KindGroupChoice(0), "size>1k"};
    EXPECT_TRUE(group.FiltersByKind());
    ASSERT_TRUE(group.Query());
    EXPECT_EQ(group.Query()->kinds, *KindsFromName("All textures"));
    EXPECT_EQ(group.Query()->sizeMin, 1025);
    // The box's groups are never offered again among the kinds present.
    EXPECT_EQ(KindsToOffer({Text}, KindGroupChoice(1)), (std::vector<int32_t> {Text}));

    const FindBarState nonsense {kAllKinds, "@11x"};
    EXPECT_FALSE(nonsense.IsClear());
    EXPECT_FALSE(nonsense.Query());
}

TEST(FindBarState, TheKindsOfferedAreThoseFoundByNameAndTheOneChosen)
{
    TempDir dir;
    std::vector<WriterEntry> entries(4);
    const char* contents[] = {"ID3 sound", ";*** text", "ffna model", "not read yet"};
    for (size_t i = 0; i < 4; ++i)
        entries[i].stored.assign(contents[i], contents[i] + std::strlen(contents[i]));
    DatArchive archive;
    ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), 4u);
    EXPECT_TRUE(KindsPresent(archive).empty()); // nothing read: only "Not read", which the bar always offers
    for (uint32_t row = 0; row < 3; ++row)
        (void)archive.ReadEntryAtRow(row); // classifies the entry
    const std::vector<int32_t> present = KindsPresent(archive);
    EXPECT_EQ(present, (std::vector<int32_t> {FFNA, Sound, Text}));

    EXPECT_EQ(KindsToOffer(present, kAllKinds), present);
    EXPECT_EQ(KindsToOffer(present, NotRead), present);
    EXPECT_EQ(KindsToOffer(present, Sound), present);
    // A kind chosen before stays offered although no entry has it (yet).
    EXPECT_EQ(KindsToOffer(present, ATEXDXT1), (std::vector<int32_t> {FFNA, Sound, Text, ATEXDXT1}));
}

TEST(FindBarRefresh, EachFollowsTheScanAtMostEveryIntervalAndOnlyWhenItMatters)
{
    using namespace std::chrono_literals;
    FindBarRefresh refresh;
    const auto t0 = FindBarRefresh::Clock::time_point {} + 1h;
    const struct {
        bool shown, kindListOpen, byKind;
        bool kinds, filter;
    } never[] = {
        {false, false, true, false, false}, // the bar hidden
        {true, true, false, false, false},  // its kind list open, no kind chosen
    };
    for (const auto& c : never) {
        const FindBarRefresh::Due due = refresh.OnScanReport(t0, c.shown, c.kindListOpen, c.byKind);
        EXPECT_EQ(due.kinds, c.kinds);
        EXPECT_EQ(due.filter, c.filter);
    }
    // Never refreshed: both at once.
    FindBarRefresh::Due due = refresh.OnScanReport(t0, true, false, true);
    EXPECT_TRUE(due.kinds && due.filter);

    refresh.KindsRefreshed(t0);
    refresh.FilterRefreshed(t0 + 100ms); // typing refreshes the filter
    due = refresh.OnScanReport(t0 + FindBarRefresh::kInterval - 1ms, true, false, true);
    EXPECT_FALSE(due.kinds || due.filter);
    due = refresh.OnScanReport(t0 + FindBarRefresh::kInterval, true, false, true);
    EXPECT_TRUE(due.kinds);
    EXPECT_FALSE(due.filter);
    due = refresh.OnScanReport(t0 + 100ms + FindBarRefresh::kInterval, true, false, true);
    EXPECT_TRUE(due.filter);
    EXPECT_FALSE(refresh.OnScanReport(t0 + 1s, true, false, false).filter); // no kind chosen
}

} // namespace
