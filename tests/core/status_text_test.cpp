// The main window's status line, written out literally: every counter in its
// place, the percentage with two decimals and always a point, whatever the
// user's locale.

#include "archive/DatArchive.h"
#include "browser/model/StatusText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace vm;

namespace {

// Every expected status line is compared whole with what FormatStatusText builds from a row of
// plain numbers. Format copies such a row into ArchiveCounters, and both tests walk the same table
// of rows and texts. The first test runs under the locale already in force, the second under one
// that writes a decimal comma. That second test changes the locale of the whole process, so it
// puts the earlier one back at its end.
struct Counts {
    uint32_t filesRead, textures, text, sounds, ffna, mftBase, unknown, entries;
};

std::string Format(const Counts& n)
{
    ArchiveCounters c;
    c.filesRead = n.filesRead;
    c.textureCount = n.textures;
    c.textCount = n.text;
    c.soundCount = n.sounds;
    c.ffnaCount = n.ffna;
    c.mftBaseCount = n.mftBase;
    c.unrecognizedCount = n.unknown;
    return FormatStatusText(c, n.entries);
}

// The first row uses different counts for each kind, so two swapped counters show. Zero entries
// must give 0.00% instead of a division by zero, and 999999 of 1000000 (99.9999%) rounds up to
// 100.00%.
const struct {
    Counts counts;
    const char* expected;
} kCases[] = {
    {{51, 2, 3, 5, 11, 13, 17, 51},
        "Files read: 51 (100.00%) | Textures: 2 | Text: 3 | Sounds: 5 | FFNA: 11 | MFTBase: 13 | Unknown: 17"},
    {{1, 0, 0, 0, 0, 0, 1, 3},
        "Files read: 1 (33.33%) | Textures: 0 | Text: 0 | Sounds: 0 | FFNA: 0 | MFTBase: 0 | Unknown: 1"},
    {{2, 1, 0, 0, 0, 0, 0, 3},
        "Files read: 2 (66.67%) | Textures: 1 | Text: 0 | Sounds: 0 | FFNA: 0 | MFTBase: 0 | Unknown: 0"},
    {{1, 0, 1, 0, 0, 0, 0, 8}, // an exact half of a hundredth rounds to even
        "Files read: 1 (12.50%) | Textures: 0 | Text: 1 | Sounds: 0 | FFNA: 0 | MFTBase: 0 | Unknown: 0"},
    {{0, 0, 0, 0, 0, 0, 0, 0},
        "Files read: 0 (0.00%) | Textures: 0 | Text: 0 | Sounds: 0 | FFNA: 0 | MFTBase: 0 | Unknown: 0"},
    {{999999, 7, 6, 5, 4, 3, 2, 1000000},
        "Files read: 999999 (100.00%) | Textures: 7 | Text: 6 | Sounds: 5 | FFNA: 4 | MFTBase: 3 | Unknown: 2"},
    {{1, 0, 0, 0, 0, 1, 0, 1000000},
        "Files read: 1 (0.00%) | Textures: 0 | Text: 0 | Sounds: 0 | FFNA: 0 | MFTBase: 1 | Unknown: 0"},
};

} // namespace

TEST(StatusText, EveryCounterInItsPlaceWithTwoDecimals)
{
    for (const auto& c : kCases)
        EXPECT_EQ(Format(c.counts), c.expected);
}

TEST(StatusText, APointEvenWhenTheLocaleWritesDecimalsWithAComma)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* german = nullptr;
    // A name that is not installed returns null and leaves the locale unchanged, so the skip below
    // has nothing to restore.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            german = name;
            break;
        }
    if (german == nullptr)
        GTEST_SKIP() << "skipped: no comma-decimal locale on this machine (scripts/setup makes de_DE.UTF-8)";
    char probe[16];
    // Without a real comma from printf, the cases below would pass and prove nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale " << german << " does not write a comma";
    for (const auto& c : kCases)
        EXPECT_EQ(Format(c.counts), c.expected) << german;
    std::setlocale(LC_ALL, previous.c_str());
}
