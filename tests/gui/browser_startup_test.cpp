// Start-up of the main window: the archive found through the install
// location (or named directly), the messages when it cannot be found or
// opened, the scan to its end, the About box and the resizable layout.

#include "browser/CAboutDlg.h"
#include "browser/CStatusLabel.h"
#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <fstream>

using namespace vm;

namespace {

struct Shown {
    QString text;
    QString caption;
    MessageIcon icon;
};

// Takes the place of real message boxes, so Show returns at once instead of waiting for a user.
// Messages are kept in call order, which lets a test tell the first from the second by index.
// Tests declare it before the dialog, so it outlives the pointer handed over.
class CapturingMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override
    {
        shown.push_back({text, caption, icon});
    }
    std::vector<Shown> shown;
};

// Text entries of assorted kinds (";***" text, "ffna", "ID3" sound, unknown).
std::vector<uint8_t> SmallArchive(int n)
{
    // The order fixes what the tests expect by row: entry i gets kinds[i % 4], so row 0 is text,
    // row 3 is unknown, and 20 entries give five of each kind.
    const char* kinds[] = {";*** text", "ffna....", "ID3 sound", "plain"};
    std::vector<WriterEntry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string s = kinds[i % 4];
        // Copies the characters without a terminating null, so the stored size is exactly the
        // length of the string.
        entries[size_t(i)].stored.assign(s.begin(), s.end());
        // The ids start at 1000 to differ from the row numbers; a table that showed the row index
        // in place of the id would fail the check for "1003" in row 3.
        entries[size_t(i)].id = 1000 + i;
    }
    return BuildArchiveBytes(entries);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Each private slot runs as a test of its own with its own dialog, message recorder and, where it
// needs one, temporary directory. The QVERIFY and QCOMPARE macros return from the slot on failure,
// so anything that has to be undone must be undone before the first check that follows it.
class BrowserStartupTest : public QObject {
    Q_OBJECT
private slots:
    void opensTheArchiveNamedOnTheCommandLineAndScansItToTheEnd()
    {
        test::TempDir dir;
        const QString path = Q(dir.Write("RV.dat", SmallArchive(20)));
        CapturingMessageBoxes boxes;
        bool looked = false;
        // The three members are the archive named directly (or nullopt), the message service and
        // the lookup. This lookup only records that it was called, which a named archive must
        // prevent.
        CVellumarkDlg dlg({path, &boxes, [&] {
                               looked = true;
                               return ArchiveLocation {};
                           }});
        QVERIFY(dlg.OnInitDialog());
        QVERIFY(!dlg.EndRequested());
        QVERIFY(!looked); // the registry is not consulted
        QCOMPARE(dlg.windowTitle(), "Vellumark (" + path + ")");
        // The rows and the range of the bar are checked before the test runs the event loop: both
        // are in place when OnInitDialog returns and do not wait for the scan.
        QCOMPARE(dlg.entryModel()->rowCount(), 20);
        QCOMPARE(dlg.progressBar()->maximum(), 20);
        dlg.show();
        // Runs the event loop until the scan reports its end, or fails after the macro's timeout.
        // A plain QVERIFY would test the flag once, without giving the scan time to run.
        QTRY_VERIFY(dlg.ScanFinished());
        // Delivers what is still queued for the window, so that the label and the bar are read in
        // their final state.
        QCoreApplication::processEvents();
        QCOMPARE(dlg.statusLabel()->labelText(),
            QString(
                "Files read: 20 (100.00%) | Textures: 0 | Text: 5 | Sounds: 5 | FFNA: 5 | MFTBase: 0 | Unknown: 5"));
        QCOMPARE(dlg.progressBar()->value(), 20);
        QVERIFY(dlg.ProgressPaused());
        QCOMPARE(dlg.progressBar()->palette().color(QPalette::Highlight), kProgressPausedColor);
        // Column 6 holds the kind found by the scan and column 1 the id. Row 3 was made from
        // "plain", which matches no known kind, and has the id 1000 + 3.
        QCOMPARE(dlg.entryModel()->index(0, 6).data().toString(), QString("Text"));
        QCOMPARE(dlg.entryModel()->index(3, 6).data().toString(), QString("Unknown"));
        QCOMPARE(dlg.entryModel()->index(3, 1).data().toString(), QString("1003"));
        QVERIFY(boxes.shown.empty());
    }

    void findsTheArchiveBesideTheInstalledProgram()
    {
        test::TempDir dir;
        const std::string file = dir.Write("RV.dat", SmallArchive(3));
        CapturingMessageBoxes boxes;
        // With nullopt for the path the dialog has to ask the lookup. The location carries two
        // paths on purpose: archivePath is the one shown to the user, openPath the file that is
        // really read. The title must show the first while the three rows can only come from the
        // second.
        CVellumarkDlg dlg({std::nullopt, &boxes, [&] {
                               ArchiveLocation l;
                               l.keyOpened = true;
                               l.archivePath = u"C:\\Games\\X\\RV.dat";
                               l.openPath = file;
                               return l;
                           }});
        dlg.OnInitDialog();
        QVERIFY(!dlg.EndRequested());
        QCOMPARE(dlg.windowTitle(), QString("Vellumark (C:\\Games\\X\\RV.dat)"));
        QCOMPARE(dlg.archivePath(), QString("C:\\Games\\X\\RV.dat"));
        QCOMPARE(dlg.entryModel()->rowCount(), 3);
        QVERIFY(boxes.shown.empty());
    }

    void refusesAnInstallPathThatNamesNoDrive()
    {
        CapturingMessageBoxes boxes;
        // The key was opened but its path has no drive. One message is expected, quoting
        // archivePath as it stands, and the dialog asks to end without trying a file.
        CVellumarkDlg dlg({std::nullopt, &boxes, [] {
                               ArchiveLocation l;
                               l.keyOpened = true;
                               l.archivePath = u"Games\\RV.dat";
                               return l;
                           }});
        dlg.OnInitDialog();
        QVERIFY(dlg.EndRequested());
        QCOMPARE(int(boxes.shown.size()), 1);
        QCOMPARE(boxes.shown[0].text,
            QString("Error while opening \"Games\\RV.dat\": the game's install path names no "
                    "drive or folder to start from"));
    }

#ifdef _WIN32
    // On Windows the lookup reads the registry itself: the key is written
    // in the 32-bit view, where the game's installer writes it, and removed
    // again. A system where the game is installed keeps its entry untouched.
    void findsTheArchiveThroughTheRegistry()
    {
        // The same view flag goes to the open, create and delete calls. Without it a 64-bit build
        // would look at, write or delete a different key from the one in the 32-bit view.
        const REGSAM view = KEY_WOW64_32KEY;
        HKEY existing = nullptr;
        // This must come before anything is created, because the end of the test deletes the key.
        // QSKIP returns from the slot, so the handle is closed first.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Talvorn\\Rhunevale", 0, KEY_READ | view, &existing)
            == ERROR_SUCCESS) {
            RegCloseKey(existing);
            QSKIP("skipped: the game's registry entry exists on this system and is left as it is");
        }
        test::TempDir dir;
        dir.Write("RV.dat", SmallArchive(4));
        // The value names a program file that is never written. Only its directory matters: the
        // archive is expected beside it as RV.dat.
        const std::wstring value = (dir.path() / "Rhunevale.exe").wstring();
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Talvorn\\Rhunevale", 0, nullptr, 0, KEY_WRITE | view,
                     nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
        // The size is in bytes and includes the terminating null: a path of 10 characters gives
        // (10 + 1) * 2 = 22. The result is kept rather than checked here, since a failing check
        // would return before the key is closed and deleted.
        const LSTATUS written = RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
            DWORD((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        CapturingMessageBoxes boxes;
        // An empty function as the lookup leaves the dialog to its own search, which is what this
        // test is about.
        CVellumarkDlg dlg({std::nullopt, &boxes, {}});
        if (written == ERROR_SUCCESS)
            dlg.OnInitDialog();
        // The key, then its parent if nothing else is in it.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Talvorn\\Rhunevale", view, 0);
        // RegDeleteKeyExW refuses a key that still has subkeys, which is what keeps this parent
        // when other programs' keys are under it.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Talvorn", view, 0);
        // The checks start only now that the registry is cleaned up, so a failure among them
        // leaves no key behind.
        QCOMPARE(written, LSTATUS(ERROR_SUCCESS));
        QVERIFY(boxes.shown.empty());
        QCOMPARE(dlg.windowTitle(), "Vellumark (" + QString::fromStdWString((dir.path() / "RV.dat").wstring()) + ")");
        QCOMPARE(dlg.entryModel()->rowCount(), 4);
    }
#else
    void findsTheArchiveThroughTheWinePrefix()
    {
        namespace fs = std::filesystem;
        test::TempDir prefix;
        // The directories are in lower case while the registry value below says Games\Rhunevale,
        // so the lookup must match names without regard to case, as Windows would.
        fs::create_directories(prefix.path() / "drive_c" / "games" / "rhunevale");
        fs::create_directories(prefix.path() / "dosdevices");
        // The link target is relative to the directory that holds the link, so from dosdevices it
        // leads to drive_c in the same prefix.
        fs::create_directory_symlink("../drive_c", prefix.path() / "dosdevices" / "c:");
        const auto bytes = SmallArchive(4);
        // The stream is a temporary: it is flushed and closed at the end of the statement, before
        // the dialog opens the file.
        std::ofstream((prefix.path() / "drive_c" / "games" / "rhunevale" / "RV.dat").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The file needs doubled backslashes for single ones, and the C++ literal doubles them
        // once more, hence four in the source for one in the path.
        std::ofstream((prefix.path() / "system.reg").string())
            << "WINE REGISTRY Version 2\n\n[Software\\\\Talvorn\\\\Rhunevale] 1\n"
               "\"Path\"=\"C:\\\\Games\\\\Rhunevale\\\\Rhunevale.exe\"\n";
        const QByteArray old = qgetenv("WINEPREFIX");
        qputenv("WINEPREFIX", QByteArray::fromStdString(prefix.path().string()));

        CapturingMessageBoxes boxes;
        CVellumarkDlg dlg({std::nullopt, &boxes, {}});
        dlg.OnInitDialog();
        // The earlier value goes back before the first check, since a failing check returns and
        // would leave later tests with this prefix.
        qputenv("WINEPREFIX", old);
        QVERIFY(boxes.shown.empty());
        // The title keeps the spelling of the registry value, with RV.dat in place of the
        // program's file name, not the lower-case path on disk.
        QCOMPARE(dlg.windowTitle(), QString("Vellumark (C:\\Games\\Rhunevale\\RV.dat)"));
        QCOMPARE(dlg.entryModel()->rowCount(), 4);
    }
#endif

    void missingKeyShowsBothMessagesAndEnds()
    {
        CapturingMessageBoxes boxes;
        // A default ArchiveLocation says that the key was not opened and has no path, so two
        // messages follow: one for the key, then one for the archive with an empty name in quotes.
        CVellumarkDlg dlg({std::nullopt, &boxes, [] { return ArchiveLocation {}; }});
        QCOMPARE(dlg.DoModal(), 0); // ends at once, no modal loop
        QVERIFY(dlg.EndRequested());
        QCOMPARE(boxes.shown.size(), size_t(2));
        QCOMPARE(boxes.shown[0].text, QString("Couldn't open \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvorn\\Rhunevale\"."));
        // The caption is the name of the running program without its extension, not the window
        // title.
        QCOMPARE(boxes.shown[0].caption, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
        QCOMPARE(boxes.shown[0].icon, MessageIcon::None);
        QVERIFY2(boxes.shown[1].text.startsWith("Error while opening \"\""), qPrintable(boxes.shown[1].text));
        QCOMPARE(boxes.shown[1].icon, MessageIcon::Error);
        QCOMPARE(dlg.windowTitle(), QString("Vellumark"));
        QCOMPARE(dlg.entryModel()->rowCount(), 0);
        // True although no scan took place, so code that waits for the end of the scan does not
        // hang after a failed start.
        QVERIFY(dlg.ScanFinished());
    }

    void unreadablePathValueShowsOnlyTheOpenMessage()
    {
        CapturingMessageBoxes boxes;
        // Differs from the missing key only in keyOpened, which is enough to drop the first
        // message: the one about the archive now stands at index 0.
        CVellumarkDlg dlg({std::nullopt, &boxes, [] {
                               ArchiveLocation l;
                               l.keyOpened = true;
                               return l;
                           }});
        QCOMPARE(dlg.DoModal(), 0);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(boxes.shown[0].text.startsWith("Error while opening \"\""));
    }

    void badMagicShowsTheArchiveMessageAndEnds()
    {
        test::TempDir dir;
        ArchiveWriterOptions options;
        // The archive is well formed except for its first bytes, so the refusal can only come from
        // the check of the magic.
        options.magic = {'N', 'O', 'P', 'E'};
        const QString path = Q(dir.Write("RV.dat", BuildArchiveBytes(std::vector<WriterEntry>(2), options)));
        CapturingMessageBoxes boxes;
        CVellumarkDlg dlg({path, &boxes, {}});
        QCOMPARE(dlg.DoModal(), 0);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown[0].text, "The input file \"" + path + "\"is not a Rhunevale datafile!");
        QCOMPARE(boxes.shown[0].icon, MessageIcon::Error);
    }

    void aboutCommandOpensTheAboutBox()
    {
        test::TempDir dir;
        CapturingMessageBoxes boxes;
        CVellumarkDlg dlg({Q(dir.Write("RV.dat", SmallArchive(2))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        QAction* about = nullptr;
        // The command is found by the id in its data, so that a wrong text shows up in the
        // comparison below and not as a missing action.
        for (QAction* a : dlg.actions())
            if (a->data().toInt() == IDM_ABOUTBOX)
                about = a;
        QVERIFY(about);
        QCOMPARE(about->text(), QString("&About Vellumark..."));
        // No key: F1 is the help window's, which has a button for the About box.
        QVERIFY(about->shortcut().isEmpty());
#ifdef Q_OS_WIN
        // On Windows the command is an item of the window's system menu, which
        // only the Windows platform gives a window.
        if (QGuiApplication::platformName() == QStringLiteral("windows")) {
            wchar_t item[64] = {};
            const HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(dlg.winId()), FALSE);
            QVERIFY(GetMenuStringW(menu, IDM_ABOUTBOX, item, 64, MF_BYCOMMAND) > 0);
            QCOMPARE(QString::fromWCharArray(item), QString("&About Vellumark..."));
        }
#endif
        bool sawAbout = false;
        // Must be queued before the trigger: the About box runs a modal loop of its own, and
        // trigger() does not return until the box is closed. The timer fires inside that loop and
        // accepts the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            sawAbout = box != nullptr;
            if (box)
                box->accept();
        });
        about->trigger();
        QVERIFY(sawAbout);
        QVERIFY(dlg.isVisible()); // the main window goes on
    }

    void controlsFollowTheirAnchorsAndTheWindowKeepsItsMinimumSize()
    {
        test::TempDir dir;
        CapturingMessageBoxes boxes;
        CVellumarkDlg dlg({Q(dir.Write("RV.dat", SmallArchive(2))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        // The size at start-up is also the smallest allowed, so the resizes below can only grow
        // the window from its standard layout.
        QCOMPARE(dlg.minimumSize(), dlg.size());
        const QRect list = dlg.entryList()->geometry();
        const QRect bar = dlg.progressBar()->geometry();
        const QRect label = dlg.statusLabel()->geometry();
        QVERIFY(list.width() > 500 && list.bottom() < bar.top() && bar.bottom() < label.top());
        dlg.resize(dlg.size() + QSize(100, 60));
        // The list is anchored to all four sides and grows by 100 by 60. The bar and the label get
        // the same 60 added to top and bottom, so they move down and widen but keep their height.
        QCOMPARE(dlg.entryList()->geometry(), list.adjusted(0, 0, 100, 60));
        QCOMPARE(dlg.progressBar()->geometry(), bar.adjusted(0, 60, 100, 60));
        QCOMPARE(dlg.statusLabel()->geometry(), label.adjusted(0, 60, 100, 60));
    }

    void aStatusLineTooLongForTheLabelTakesASecondLine()
    {
        test::TempDir dir;
        CapturingMessageBoxes boxes;
        CVellumarkDlg dlg({Q(dir.Write("RV.dat", SmallArchive(2))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        QTRY_VERIFY(dlg.ScanFinished());
        QCoreApplication::processEvents();
        CStatusLabel* status = dlg.statusLabel();
        const QRect list = dlg.entryList()->geometry();
        const QRect bar = dlg.progressBar()->geometry();
        const QRect label = status->geometry();
        QCOMPARE(status->TextLineCount(), 1);

        // A large archive's counts, wider than the label at the default size:
        // the label wraps them at a blank, and shows the line it wrapped to,
        // taking the room from the list.
        status->SetLabelText(QStringLiteral("Files read: 1200000 (100.00%) | Textures: 412345 | Text: 300000 | "
                                            "Sounds: 300000 | FFNA: 300000 | MFTBase: 10234 | Unknown: 300000"));
        QCOMPARE(status->TextLineCount(), 2);
        // One pixel of extra width forces a new layout while the text still needs two lines; it is
        // the 1 in the rectangles below.
        dlg.resize(dlg.size() + QSize(1, 0));
        const int line = status->LineHeight();
        // The label's bottom edge stays and its top rises by one line. The bar moves up by that
        // line at the same height, and the list loses it from its lower edge.
        QCOMPARE(status->geometry(), label.adjusted(0, -line, 1, 0));
        QCOMPARE(dlg.progressBar()->geometry(), bar.adjusted(0, -line, 1, -line));
        QCOMPARE(dlg.entryList()->geometry(), list.adjusted(0, 0, 1, -line));
        QVERIFY(status->height() >= 2 * line);

        // Wide enough for one line: the standard layout again.
        dlg.resize(dlg.size() + QSize(399, 0));
        QCOMPARE(status->TextLineCount(), 1);
        QCOMPARE(status->geometry(), label.adjusted(0, 0, 400, 0));
        QCOMPARE(dlg.entryList()->geometry(), list.adjusted(0, 0, 400, 0));
        // And at the default size the short text of this archive keeps one line.
        dlg.resize(dlg.minimumSize());
        QCOMPARE(status->TextLineCount(), 2);
        // Makes the dialog write this archive's own short status text again. No resize follows, so
        // the change of text alone must bring back the one-line layout.
        dlg.OnScanProgress(0, 0);
        QCOMPARE(status->TextLineCount(), 1);
        QCOMPARE(status->geometry(), label);
        QCOMPARE(dlg.entryList()->geometry(), list);
    }
};

QTEST_MAIN(BrowserStartupTest)
#include "browser_startup_test.moc"
