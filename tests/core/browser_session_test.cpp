// The main window's session without a window: where the archive comes from at
// start-up and what the user is told, another archive opened in its place,
// the scan started and stopped, and the selected and top entries kept through
// filtering and sorting.

#include "archive/ContentType.h"
#include "browser/model/BrowserSession.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

using namespace vm;
using namespace vm::test;

namespace {

WriterEntry Stored(const std::string& content, int32_t id = 0)
{
    WriterEntry e;
    e.stored.assign(content.begin(), content.end());
    e.id = id;
    return e;
}

// Twelve entries: texts at 0, 3, 6, 9, FFNA files at 1, 4, 7, 10, sounds at
// 2, 5, 8, 11; IDs run backwards, sizes grow with the index.
std::vector<WriterEntry> Mixed()
{
    std::vector<WriterEntry> entries;
    for (int i = 0; i < 12; ++i) {
        const char* kinds[] = {";*** text ", "ffna model ", "ID3 sound "};
        entries.push_back(Stored(kinds[i % 3] + std::string(size_t(i), 'x'), 100 - i));
    }
    return entries;
}

// Hears how the rows change.
struct RowChanges : EntryListRows::Listener {
    int resets = 0;
    bool resetOpen = false;
    void RowsAboutToReset() override { resetOpen = true; }
    void RowsReset() override
    {
        EXPECT_TRUE(resetOpen);
        resetOpen = false;
        ++resets;
    }
    void CellsChanged(int, int, int, int) override {}
};

FindBarState Bar(int32_t kind, std::string text = {}) { return {kind, std::move(text)}; }

class BrowserSessionTest : public ::testing::Test {
protected:
    TempDir dir;
    CapturingMessageSink messages;
    BrowserSession session {&messages};

    void OpenMixed()
    {
        StartupArchive found;
        found.openPath = dir.Write("mixed.dat", BuildArchiveBytes(Mixed()));
        ASSERT_EQ(session.OpenAtStartup(found), 12u);
        for (uint32_t row = 0; row < 12; ++row)
            ASSERT_TRUE(session.archive().ReadEntryAtRow(row)); // classified, as by a finished scan
    }

    std::vector<int32_t> ShownIndexes() const
    {
        std::vector<int32_t> shown;
        for (int row = 0; row < session.rows().RowCount(); ++row)
            shown.push_back(session.rows().EntryOfRow(row));
        return shown;
    }
};

TEST(StartupArchive, TheArgumentTheInstallLocationOrTheMessagesOfTheirFailure)
{
    bool looked = false;
    const StartupArchive named = FindStartupArchive(
        "/data/RV.dat",
        [&] {
            looked = true;
            return ArchiveLocation {};
        },
        "vellumark");
    EXPECT_FALSE(looked); // the registry is not consulted
    EXPECT_EQ(named.archivePath, u"/data/RV.dat");
    EXPECT_EQ(named.openPath, "/data/RV.dat");
    EXPECT_TRUE(named.messages.empty());
    EXPECT_FALSE(named.end || named.refused);

    ArchiveLocation installed;
    installed.keyOpened = true;
    installed.archivePath = u"C:\\Games\\X\\RV.dat";
    installed.openPath = "/prefix/drive_c/Games/X/RV.dat";
    const StartupArchive found = FindStartupArchive(
        std::nullopt, [&] { return installed; }, "vellumark");
    EXPECT_EQ(found.archivePath, u"C:\\Games\\X\\RV.dat");
    EXPECT_EQ(found.openPath, installed.openPath);
    EXPECT_TRUE(found.messages.empty());
    EXPECT_EQ(MainWindowTitle(found.archivePath), u"Vellumark (C:\\Games\\X\\RV.dat)");
    EXPECT_EQ(MainWindowTitle(u""), u"Vellumark");

    // No key: its message under the program's name, then the opening of
    // nothing says so too; the window ends.
    const StartupArchive noKey = FindStartupArchive(
        std::nullopt, [] { return ArchiveLocation {}; }, "vellumark");
    ASSERT_EQ(noKey.messages.size(), 1u);
    EXPECT_EQ(noKey.messages[0].text, "Couldn't open \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvorn\\Rhunevale\".");
    EXPECT_EQ(noKey.messages[0].caption, "vellumark");
    EXPECT_EQ(noKey.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(noKey.end);
    EXPECT_FALSE(noKey.refused);
    EXPECT_TRUE(noKey.openPath.empty() && noKey.archivePath.empty());

    // A "Path" value that cannot be read: no message of its own.
    ArchiveLocation unreadable;
    unreadable.keyOpened = true;
    const StartupArchive noPath = FindStartupArchive(
        std::nullopt, [&] { return unreadable; }, "vellumark");
    EXPECT_TRUE(noPath.messages.empty());
    EXPECT_FALSE(noPath.end || noPath.refused);

    // A relative install path is refused rather than opened from wherever
    // the program runs.
    ArchiveLocation relative;
    relative.keyOpened = true;
    relative.archivePath = u"Games\\RV.dat";
    const StartupArchive refused = FindStartupArchive(
        std::nullopt, [&] { return relative; }, "vellumark");
    EXPECT_TRUE(refused.refused && refused.end);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].text,
        "Error while opening \"Games\\RV.dat\": the game's install path names no drive or folder to start from");
    EXPECT_EQ(refused.messages[0].caption, "Error");
    EXPECT_EQ(refused.messages[0].icon, MessageIcon::Error);
}

TEST_F(BrowserSessionTest, ARefusedArchiveIsNotOpenedAndAMissingOneToldOfOnce)
{
    StartupArchive refused;
    refused.archivePath = u"Games\\RV.dat";
    refused.refused = true;
    EXPECT_EQ(session.OpenAtStartup(refused), 0u);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(session.WindowTitle(), u"Vellumark (Games\\RV.dat)");

    EXPECT_EQ(session.OpenAtStartup(StartupArchive {}), 0u);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text.rfind("Error while opening \"\"", 0), 0u) << messages.messages[0].text;
    EXPECT_EQ(session.rows().RowCount(), 0);
}

TEST_F(BrowserSessionTest, AnotherArchiveReplacesTheOneShownOnlyWhenItOpens)
{
    OpenMixed();
    RowChanges changes;
    session.rows().SetListener(&changes);
    session.SortByColumn(4, std::nullopt, {});
    session.ApplyFilter(Bar(Text), {});
    ASSERT_EQ(session.rows().RowCount(), 4);
    const DatArchive* first = &session.archive();
    std::promise<void> scanned;
    session.StartScan([](uint32_t, uint32_t) {}, [&] { scanned.set_value(); });

    // Not an archive: its message, and everything stays as it was.
    bool letGo = false;
    const std::string junk = dir.Write("junk.dat", std::vector<uint8_t>(64, 'j'));
    EXPECT_FALSE(session.OpenArchive(junk, u"junk.dat", [&] { letGo = true; }));
    EXPECT_FALSE(letGo);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("is not a Rhunevale datafile!"), std::string::npos);
    EXPECT_EQ(&session.archive(), first);
    EXPECT_EQ(session.rows().RowCount(), 4);
    EXPECT_EQ(session.sort().sortColumn, 4);

    // An archive: whatever reads the old one lets go while it is still the
    // one shown; then the new one is listed whole, unsorted and unfiltered.
    const std::string second
        = dir.Write("second.dat", BuildArchiveBytes(std::vector<WriterEntry> {Stored(";*** a"), Stored("ffna b")}));
    const int resetsBefore = changes.resets;
    EXPECT_TRUE(session.OpenArchive(second, u"second.dat", [&] {
        letGo = true;
        EXPECT_EQ(&session.archive(), first);
        EXPECT_TRUE(session.ScanThreadFinished()); // the old archive's scan is over
    }));
    EXPECT_TRUE(letGo);
    EXPECT_EQ(session.archive().EntryCount(), 2u);
    EXPECT_EQ(session.rows().RowCount(), 2);
    EXPECT_FALSE(session.rows().Filtered());
    EXPECT_EQ(session.sort().sortColumn, 0);
    EXPECT_FALSE(session.sort().sortDescending);
    EXPECT_EQ(session.WindowTitle(), u"Vellumark (second.dat)");
    EXPECT_GT(changes.resets, resetsBefore);
    session.rows().SetListener(nullptr);
}

TEST_F(BrowserSessionTest, TheScanStopsWhenAskedOrRunsToTheEnd)
{
    std::vector<WriterEntry> entries;
    for (int i = 0; i < 3000; ++i)
        entries.push_back(Stored(i % 2 ? ";*** text" : "ffna model"));
    StartupArchive found;
    found.openPath = dir.Write("many.dat", BuildArchiveBytes(entries));
    ASSERT_EQ(session.OpenAtStartup(found), 3000u);

    // Asked to stop at its first report: it ends after the entries under way.
    std::atomic<int> reports {0};
    std::promise<void> over;
    session.StartScan(
        [&](uint32_t, uint32_t) {
            ++reports;
            session.RequestStop();
        },
        [&] { over.set_value(); });
    over.get_future().wait();
    session.StopScan();
    EXPECT_TRUE(session.ScanThreadFinished());
    const ScanProgressView stopped = session.Progress();
    EXPECT_GE(reports.load(), 1);
    EXPECT_LT(stopped.filesRead, 3000u);
    EXPECT_FALSE(stopped.complete);

    // Started again, it classifies the rest.
    std::promise<void> done;
    session.StartScan([](uint32_t, uint32_t) {}, [&] { done.set_value(); });
    done.get_future().wait();
    session.StopScan();
    const ScanProgressView complete = session.Progress();
    EXPECT_EQ(complete.filesRead, 3000u);
    EXPECT_TRUE(complete.complete);
    EXPECT_EQ(complete.statusText,
        "Files read: 3000 (100.00%) | Textures: 0 | Text: 1500 | Sounds: 0 | FFNA: 1500 | MFTBase: 0 | Unknown: 0");
}

TEST_F(BrowserSessionTest, FilteringKeepsTheSelectedAndTopEntriesWhereTheyAreStillShown)
{
    OpenMixed();
    RowChanges changes;
    session.rows().SetListener(&changes);

    // The bar hidden or clear on an unfiltered list changes nothing.
    EXPECT_FALSE(session.ApplyFilter(std::nullopt, {}));
    EXPECT_FALSE(session.ApplyFilter(Bar(kAllKinds), {}));
    EXPECT_EQ(changes.resets, 0);

    // Entry 4 selected and entry 3 on top: both are FFNA or text...
    std::optional<ListRestore> restore = session.ApplyFilter(Bar(FFNA), session.rows().PlaceOf(4, 3));
    ASSERT_TRUE(restore);
    EXPECT_EQ(ShownIndexes(), (std::vector<int32_t> {1, 4, 7, 10}));
    EXPECT_EQ(restore->selectedRow, 1); // entry 4
    EXPECT_EQ(restore->topRow, -1);     // entry 3 is a text: not shown

    // ... a number narrows the kind; text that names nothing shows nothing.
    restore = session.ApplyFilter(Bar(FFNA, "@7"), session.rows().PlaceOf(2, 0));
    EXPECT_EQ(ShownIndexes(), (std::vector<int32_t> {7}));
    EXPECT_EQ(restore->selectedRow, 0);
    EXPECT_EQ(restore->topRow, -1);
    session.ApplyFilter(Bar(FFNA, "@7x"), {});
    EXPECT_EQ(session.rows().RowCount(), 0);

    // Cleared: every row again, the entry selected before found again.
    restore = session.ApplyFilter(Bar(kAllKinds), {7, 1});
    EXPECT_EQ(session.rows().RowCount(), 12);
    EXPECT_EQ(restore->selectedRow, 7);
    EXPECT_EQ(restore->topRow, 1);
    session.rows().SetListener(nullptr);
}

TEST_F(BrowserSessionTest, ASortKeepsTheSelectedEntryAndReappliesTheFilterInTheNewOrder)
{
    OpenMixed();
    // Unfiltered: the selected entry's new row.
    SortOutcome sorted = session.SortByColumn(1, std::nullopt, session.rows().PlaceOf(2, 0)); // ID ascending
    EXPECT_FALSE(sorted.refiltered);
    EXPECT_EQ(session.rows().EntryOfRow(0), 11);
    EXPECT_EQ(sorted.selectedRow, 9); // entry 2, ID 98
    EXPECT_EQ(session.rows().EntryOfRow(sorted.selectedRow), 2);

    // Filtered: the same entries in the new order, the place kept.
    session.ApplyFilter(Bar(Sound), {});
    EXPECT_EQ(ShownIndexes(), (std::vector<int32_t> {11, 8, 5, 2}));
    sorted = session.SortByColumn(1, Bar(Sound), session.rows().PlaceOf(1, 0)); // ID descending
    ASSERT_TRUE(sorted.refiltered);
    EXPECT_EQ(ShownIndexes(), (std::vector<int32_t> {2, 5, 8, 11}));
    EXPECT_EQ(sorted.selectedRow, 2); // entry 8
    EXPECT_EQ(sorted.refiltered->selectedRow, 2);
    EXPECT_EQ(sorted.refiltered->topRow, 3); // entry 11

    // An entry that left the filter since (a "Not read" filter, the entry
    // read meanwhile) selects no other entry after the sort.
    StartupArchive found;
    found.openPath = dir.Write("unread.dat", BuildArchiveBytes(Mixed()));
    BrowserSession unread(&messages);
    ASSERT_EQ(unread.OpenAtStartup(found), 12u);
    unread.ApplyFilter(Bar(NotRead), {});
    ASSERT_EQ(unread.rows().RowCount(), 12);
    const ListPlace place = unread.rows().PlaceOf(1, 0);
    ASSERT_TRUE(unread.archive().ReadEntryAtRow(1)); // classifies entry 1
    sorted = unread.SortByColumn(1, Bar(NotRead), place);
    EXPECT_EQ(unread.rows().RowCount(), 11);
    EXPECT_EQ(unread.rows().EntryOfRow(0), 11);
    EXPECT_EQ(sorted.selectedRow, -1);
    EXPECT_EQ(sorted.refiltered->selectedRow, -1);
}

} // namespace
