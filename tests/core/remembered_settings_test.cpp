// What is remembered between runs, read back from a file anyone may edit:
// the recent archives' order and limit, the submenu's texts, and the checks
// that keep a damaged value from being used.

#include "browser/model/RememberedSettings.h"

#include <gtest/gtest.h>

using namespace vm;

TEST(RecentArchives, NewestFirstEachOnceAndNoMoreThanTheLimit)
{
    RecentArchives recent;
    recent.Add(u"/a/RV.dat");
    recent.Add(u"/b/RV.dat");
    recent.Add(u"/a/RV.dat"); // again: back to the front, not twice
    EXPECT_EQ(recent.paths(), (std::vector<std::u16string> {u"/a/RV.dat", u"/b/RV.dat"}));
    // An empty path is ignored, so the list still holds the two entries from before.
    recent.Add(u"");
    EXPECT_EQ(recent.paths().size(), 2u);

    // Twenty distinct paths, /many/a to /many/t, overflow the list. Each goes to the front and the
    // oldest fall off the back, /a and /b among them. With t in front and m at the back, eight
    // remain: t, s, r, q, p, o, n, m.
    for (int i = 0; i < 20; ++i)
        recent.Add(u"/many/" + std::u16string(1, char16_t(u'a' + i)));
    ASSERT_EQ(recent.paths().size(), kRecentArchiveLimit);
    EXPECT_EQ(recent.paths().front(), u"/many/t");
    EXPECT_EQ(recent.paths().back(), u"/many/m");

    recent.Remove(u"/many/t");
    EXPECT_EQ(recent.paths().front(), u"/many/s");
    // Removing a path that is not listed changes nothing, so the size is down by one from the
    // first removal alone.
    recent.Remove(u"/not/there");
    EXPECT_EQ(recent.paths().size(), kRecentArchiveLimit - 1);
}

TEST(RecentArchives, StoredListLosesEmptiesRepeatsAndWhatIsBeyondTheLimit)
{
    // A stored list is already newest first, so its order is kept and the cut falls on the tail.
    // Of 25 strings, two empties and the second /x go, which leaves 22 to be cut to the limit.
    std::vector<std::u16string> stored {u"", u"/x", u"/y", u"/x", u""};
    for (int i = 0; i < 20; ++i)
        stored.push_back(u"/z" + std::u16string(1, char16_t(u'a' + i)));
    const RecentArchives recent(stored);
    ASSERT_EQ(recent.paths().size(), kRecentArchiveLimit);
    EXPECT_EQ(recent.paths()[0], u"/x");
    EXPECT_EQ(recent.paths()[1], u"/y");
    EXPECT_EQ(recent.paths()[2], u"/za");
}

TEST(RecentArchives, MenuTextNumbersThePathAndKeepsItsAmpersands)
{
    // The row counts from 0 but the text from 1. An ampersand marks the next character as the
    // menu's shortcut key, so one in the path is doubled to show as itself.
    EXPECT_EQ(RecentArchiveMenuText(0, u"/games/RV.dat"), u"&1 /games/RV.dat");
    EXPECT_EQ(RecentArchiveMenuText(1, u"/Tom & Jerry/RV.dat"), u"&2 /Tom && Jerry/RV.dat");
    // The tenth row reads 10 with the mark before the 0, since 1 already belongs to the first row.
    EXPECT_EQ(RecentArchiveMenuText(9, u"C:\\RV.dat"), u"1&0 C:\\RV.dat");
}

TEST(RememberedValues, DamagedValuesAreNotUsed)
{
    const std::vector<int> seven {60, 80, 80, 80, 80, 80, 80};
    EXPECT_EQ(CheckedColumnWidths(seven, 7), seven);
    // One bad width or a wrong count rejects the whole list; nothing is padded, trimmed or
    // clamped.
    EXPECT_EQ(CheckedColumnWidths({}, 7), std::nullopt);
    EXPECT_EQ(CheckedColumnWidths({60, 80, 80, 80, 80, 80}, 7), std::nullopt);
    EXPECT_EQ(CheckedColumnWidths({60, 80, 80, 80, 80, 80, 80, 80}, 7), std::nullopt);
    EXPECT_EQ(CheckedColumnWidths({60, 80, 80, 0, 80, 80, 80}, 7), std::nullopt);
    EXPECT_EQ(CheckedColumnWidths({60, 80, 80, -5, 80, 80, 80}, 7), std::nullopt);
    EXPECT_EQ(CheckedColumnWidths({60, 80, 80, 1 << 30, 80, 80, 80}, 7), std::nullopt);

    // Both ends of the range, 16 and 65536, are accepted; 15 and 65537 below are the nearest
    // values refused.
    for (int64_t megabytes : std::initializer_list<int64_t> {16, 256, 65536})
        EXPECT_EQ(CheckedGalleryCacheMegabytes(megabytes), uint32_t(megabytes));
    for (int64_t megabytes : std::initializer_list<int64_t> {0, 15, -256, 65537, int64_t(1) << 40})
        EXPECT_EQ(CheckedGalleryCacheMegabytes(megabytes), std::nullopt) << megabytes;

    for (int filter : {1, 2, 3, 4})
        EXPECT_EQ(CheckedImageFilter(filter), filter);
    for (int filter : {0, -1, 5, 1000})
        EXPECT_EQ(CheckedImageFilter(filter), std::nullopt) << filter;
}
