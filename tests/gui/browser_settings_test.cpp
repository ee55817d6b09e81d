// What the window remembers between runs, kept in a settings file of the
// test's own (never the user's): window places, column widths, the folder
// of each file dialog, the image format chosen last and the recent
// archives; while the start-up (the archive given, the default background,
// no sort) stays as on the first run. Also what happens when a remembered
// archive has gone, when the settings are forgotten, and when the file is
// damaged.

#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "browser/SettingsStore.h"
#include "preview/CPreviewDlg.h"
#include "preview/model/PreviewCommands.h"
#include "preview/model/PreviewMenuTable.h"
#include "res/MenuCommands.h"
#include "tests/support/TestFiles.h"
#include "tests/support/qt/ScriptedOpenFileDialog.h"
#include "tests/support/qt/ScriptedSaveFileDialog.h"
#include "writer/ArchiveWriter.h"
#include "writer/SampleTextures.h"
#include "writer/TextureWriter.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <filesystem>

using namespace vm;

namespace {

class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString& text, const QString&, MessageIcon) override { shown << text; }
    QStringList shown;
};

// A texture first, then a text entry.
std::vector<uint8_t> Archive()
{
    TextureContainerOptions options;
    options.variant = '1';
    std::vector<WriterEntry> entries(2);
    entries[0].stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 16, 16), 16, 16, options);
    const std::string text = ";*** the lore of the vale";
    entries[1].stored.assign(text.begin(), text.end());
    return BuildArchiveBytes(entries);
}

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The texts of the "Recent archives" submenu of a right click on the list
// (on a selected row, as the list wants for its menu), and (when `choose` is
// set) the item with that command chosen.
QStringList RecentItems(CVellumarkDlg& dlg, int choose = 0)
{
    if (!dlg.entryList()->selectionModel()->hasSelection()) {
        dlg.entryList()->selectRow(1);
        QCoreApplication::processEvents();
    }
    QStringList texts;
    SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) {
        QMenu* recent = FindMenuHolding(&popup, ID_FILELIST_FORGETSETTINGS);
        QVERIFY(recent);
        QCOMPARE(recent->title(), QString("Recent archives"));
        for (QAction* a : recent->actions())
            if (!a->isSeparator())
                texts << a->text();
        if (QAction* chosen = choose ? FindMenuItem(&popup, choose) : nullptr)
            chosen->trigger();
    });
    QWidget* viewport = dlg.entryList()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &event);
    SetTrackPopupMenuFunction({});
    return texts;
}

} // namespace

class BrowserSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    QString settingsFile;
    QString archiveA;
    QString archiveB;
    SilentMessageBoxes boxes;
    test::ScriptedOpenFileDialog openDialog;
    test::ScriptedSaveFileDialog saveDialog;

    std::unique_ptr<CVellumarkDlg> Start(SettingsStore& store, const QString& archive)
    {
        CVellumarkDlg::Options options {archive, &boxes, {}, &openDialog};
        options.settings = &store;
        options.chooseExportAll = [this](QWidget*, uint32_t) {
            return std::optional(ExportAllChoice {Q(dir->path() / "all"), 3});
        };
        auto dlg = std::make_unique<CVellumarkDlg>(options);
        dlg->OnInitDialog();
        dlg->previewWindow()->SetSaveFileDialog(&saveDialog);
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            return nullptr;
        return dlg;
    }

    static void Select(CVellumarkDlg& dlg, int row)
    {
        dlg.entryList()->selectRow(row);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        dir = std::make_unique<test::TempDir>();
        std::filesystem::create_directories(dir->path() / "a");
        std::filesystem::create_directories(dir->path() / "b");
        // As the window shows paths (with backslashes on Windows).
        archiveA = QDir::toNativeSeparators(Q(dir->Write("a/RV.dat", Archive())));
        archiveB = QDir::toNativeSeparators(Q(dir->Write("b/RV.dat", Archive())));
        settingsFile = Q(dir->path() / "settings.ini");
        boxes.shown.clear();
        openDialog = {};
        saveDialog = {};
    }
    void cleanup() { dir.reset(); }
    // A folder of the test's as Qt writes paths (with "/" on Windows too),
    // the form the dialogs are given.
    QString QtPath(const char* name) const { return QDir::fromNativeSeparators(Q(dir->path() / name)); }

    void remembersTheUsersChoicesButNotTheStartUp()
    {
        {
            SettingsStore store(settingsFile);
            auto dlg = Start(store, archiveA);
            QVERIFY(dlg);
            dlg->resize(900, 520);
            dlg->entryList()->setColumnWidth(1, 123);
            dlg->entryList()->setColumnWidth(6, 140);
            Select(*dlg, 0);
            CPreviewDlg* preview = dlg->previewWindow();
            QVERIFY(preview->isVisible());
            preview->resize(520, 430);
            // Image exports in JPEG into out/, raw data into raw/.
            saveDialog.folder = Q(dir->path() / "out");
            std::filesystem::create_directories(dir->path() / "out");
            saveDialog.filterIndex = 3;
            preview->OnExportImage();
            QVERIFY(QFileInfo::exists(Q(dir->path() / "out" / "0_ATEXDXT1.jpg")));
            saveDialog.folder = Q(dir->path() / "raw");
            std::filesystem::create_directories(dir->path() / "raw");
            saveDialog.filterIndex = 1;
            preview->OnExportRawData();
            // A cancelled export leaves what was remembered.
            saveDialog.cancel = true;
            saveDialog.folder = Q(dir->path());
            preview->OnExportRawData();
            saveDialog.cancel = false;
            // A sort and another background, which are not remembered.
            dlg->OnColumnClick(1);
            preview->OnCommand(ID_BACKGROUND_BLACK);
            // Ctrl+O to archive B; "Export all shown..." into all/ as TIFF.
            openDialog.answers = {archiveB};
            dlg->OnOpenArchive();
            QCOMPARE(dlg->archivePath(), archiveB);
            dlg->OnExportAllShown();
            QTRY_VERIFY(dlg->ScanFinished());
            dlg->close();
        }
        QVERIFY(QFileInfo::exists(settingsFile));

        SettingsStore store(settingsFile);
        openDialog = {};
        saveDialog = {};
        auto dlg = Start(store, archiveA);
        QVERIFY(dlg);
        // The start-up is the standard one: the archive given, no sort, the
        // default background.
        QCOMPARE(dlg->archivePath(), archiveA);
        QVERIFY(!dlg->entryList()->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(dlg->sortState().sortColumn, SortState {}.sortColumn);
        QCOMPARE(dlg->previewWindow()->background(), int32_t(PreviewBackground::Check));
        // The window's place and the columns.
        QCOMPARE(dlg->size(), QSize(900, 520));
        QCOMPARE(dlg->entryList()->columnWidth(1), 123);
        QCOMPARE(dlg->entryList()->columnWidth(6), 140);
        QCOMPARE(dlg->entryList()->columnWidth(0), 60);
        Select(*dlg, 0);
        QCOMPARE(dlg->previewWindow()->size(), QSize(520, 430));
        // Each dialog opens where it was last used, the image format first.
        saveDialog.cancel = true;
        dlg->previewWindow()->OnExportImage();
        dlg->previewWindow()->OnExportRawData();
        QCOMPARE(saveDialog.requests.size(), size_t(2));
        QCOMPARE(saveDialog.requests[0].folder, QtPath("out"));
        // TIFF, chosen last (in "Export all shown...", after the JPEG export).
        QCOMPARE(saveDialog.requests[0].filterIndex, 4);
        QCOMPARE(saveDialog.requests[1].folder, QtPath("raw"));
        dlg->OnOpenArchive();
        QCOMPARE(openDialog.folders.size(), size_t(1));
        QCOMPARE(openDialog.folders.front(), QtPath("b"));
        QCOMPARE(QString::fromStdString(dlg->session().lastExportFolder()), Q(dir->path() / "all"));
        // A opened again: it leads the recent archives.
        QCOMPARE(RecentItems(*dlg), QStringList({"&1 " + archiveA, "&2 " + archiveB, "Forget Remembered Settings"}));
    }

    void aRecentArchiveOpensAndOneThatHasGoneLeavesTheList()
    {
        SettingsStore store(settingsFile);
        auto dlg = Start(store, archiveA);
        QVERIFY(dlg);
        QCOMPARE(RecentItems(*dlg), QStringList({"&1 " + archiveA, "Forget Remembered Settings"}));
        openDialog.answers = {archiveB};
        dlg->OnOpenArchive();
        QCOMPARE(dlg->archivePath(), archiveB);

        // Chosen from the menu while the scan of B runs: A is opened.
        RecentItems(*dlg, ID_FILELIST_RECENT_FIRST + 1);
        QTRY_COMPARE(dlg->archivePath(), archiveA);
        QCOMPARE(dlg->entryModel()->rowCount(), 2);

        // B is gone: its message, A stays open, and B leaves the list.
        QVERIFY(QFile::remove(archiveB));
        dlg->OnRecentArchive(1);
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.front().contains(archiveB));
        QCOMPARE(dlg->archivePath(), archiveA);
        QCOMPARE(RecentItems(*dlg), QStringList({"&1 " + archiveA, "Forget Remembered Settings"}));
        dlg->close();
        QCOMPARE(QSettings(settingsFile, QSettings::IniFormat).value("RecentArchives/paths").toStringList(),
            QStringList({archiveA}));
    }

    void forgettingLeavesNothingForTheNextRun()
    {
        {
            SettingsStore store(settingsFile);
            auto dlg = Start(store, archiveA);
            QVERIFY(dlg);
            dlg->entryList()->setColumnWidth(1, 123);
            RecentItems(*dlg, ID_FILELIST_FORGETSETTINGS);
            QVERIFY(QSettings(settingsFile, QSettings::IniFormat).allKeys().isEmpty());
            QCOMPARE(RecentItems(*dlg), QStringList({"(none)", "Forget Remembered Settings"}));
            // Nothing more is kept in this run, not even at its end.
            openDialog.answers = {archiveB};
            dlg->OnOpenArchive();
            dlg->close();
            QVERIFY(QSettings(settingsFile, QSettings::IniFormat).allKeys().isEmpty());
        }
        {
            // The command line's reset forgets what there was, and the run
            // remembers from then on.
            SettingsStore store(settingsFile);
            auto dlg = Start(store, archiveA);
            QVERIFY(dlg);
            dlg->close();
        }
        SettingsStore store(settingsFile);
        store.Forget(false);
        QVERIFY(QSettings(settingsFile, QSettings::IniFormat).allKeys().isEmpty());
        auto dlg = Start(store, archiveB);
        QVERIFY(dlg);
        QCOMPARE(dlg->entryList()->columnWidth(1), 80);
        QCOMPARE(RecentItems(*dlg), QStringList({"&1 " + archiveB, "Forget Remembered Settings"}));
        dlg->close();
        QVERIFY(!QSettings(settingsFile, QSettings::IniFormat).value("MainWindow/geometry").toByteArray().isEmpty());
    }

    void damagedValuesAreNotUsed()
    {
        {
            QSettings raw(settingsFile, QSettings::IniFormat);
            raw.setValue("List/columnWidths", QStringList({"60", "junk", "80", "80", "80", "80", "80"}));
            raw.setValue("Export/imageFormat", 99);
            raw.setValue("MainWindow/geometry", QByteArray("not a geometry"));
            raw.setValue("Preview/geometry", QByteArray(3, '\xff'));
            raw.setValue("RecentArchives/paths", QStringList({"", archiveB, archiveB}));
            raw.setValue("Folders/openArchive", 17);
        }
        SettingsStore store(settingsFile);
        auto dlg = Start(store, archiveA);
        QVERIFY(dlg);
        QCOMPARE(dlg->entryList()->columnWidth(1), 80);
        QCOMPARE(dlg->remembered().exports.imageFilter, 1);
        Select(*dlg, 0);
        QVERIFY(dlg->previewWindow()->isVisible());
        dlg->OnOpenArchive();
        QCOMPARE(openDialog.folders.front(), QString());
        QCOMPARE(RecentItems(*dlg), QStringList({"&1 " + archiveA, "&2 " + archiveB, "Forget Remembered Settings"}));
    }
};

QTEST_MAIN(BrowserSettingsTest)
#include "browser_settings_test.moc"
