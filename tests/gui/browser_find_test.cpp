// The main window's additions: the find bar (Ctrl+F) filtering the list,
// following the scan and composing with sorting; opening another archive
// (Ctrl+O, a dropped file, the start-up offer); and "Export all shown...".

#include "archive/ContentType.h"
#include "archive/ScanPipeline.h"
#include "browser/CExportAllDlg.h"
#include "browser/CFindBar.h"
#include "browser/CStatusLabel.h"
#include "browser/CVellumarkApp.h"
#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "common/Diagnostics.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "preview/CDumpFindBar.h"
#include "preview/CPreviewDlg.h"
#include "preview/PreviewDumpTools.h"
#include "tests/support/TestFiles.h"
#include "tests/support/qt/ScriptedOpenFileDialog.h"
#include "writer/ArchiveWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>

using namespace vm;
namespace fs = std::filesystem;

namespace {

class CapturingMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString& text, const QString& caption, MessageIcon) override
    {
        texts << text;
        captions << caption;
    }
    QStringList texts;
    QStringList captions;
};

WriterEntry Stored(const std::string& content, int32_t id = 0, uint8_t contentFlag = 1)
{
    WriterEntry e;
    e.stored.assign(content.begin(), content.end());
    e.id = id;
    e.contentFlag = contentFlag;
    return e;
}

// Twelve entries: texts at 0, 3, 6, 9; FFNA files at 1, 4, 7, 10; sounds
// at 2, 5, 8, 11. IDs run backwards.
std::vector<WriterEntry> Mixed()
{
    std::vector<WriterEntry> entries;
    for (int i = 0; i < 12; ++i) {
        const char* kinds[] = {";*** text ", "ffna model ", "ID3 sound "};
        entries.push_back(Stored(kinds[i % 3] + std::to_string(i), 100 - i));
    }
    return entries;
}

QStringList Column(CVellumarkDlg& dlg, int column)
{
    QStringList cells;
    for (int row = 0; row < dlg.entryModel()->rowCount(); ++row)
        cells << dlg.entryModel()->index(row, column).data().toString();
    return cells;
}

void Type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(w, c.toLatin1());
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A drag's entry and then its drop with one file, sent to `target` as to the
// widget under the pointer. True when the drop was taken.
bool DropFile(QWidget* target, const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Runs `act` on the export choice dialog once it is shown modally.
void WhenExportChoiceShows(std::function<void(CExportAllDlg&)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<CExportAllDlg*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
            if (dialog->isVisible()) // a check failed before the dialog was answered
                dialog->reject();
        }
    });
    poll->start();
}

} // namespace

class BrowserFindTest : public QObject {
    Q_OBJECT

    test::TempDir dir;
    CapturingMessageBoxes boxes;
    test::ScriptedOpenFileDialog openDialog;

    std::unique_ptr<CVellumarkDlg> Open(const std::string& path, CVellumarkDlg::Options options = {})
    {
        options.archiveArgument = QString::fromStdString(path);
        options.messageBoxes = &boxes;
        options.openDialog = &openDialog;
        auto dlg = std::make_unique<CVellumarkDlg>(options);
        dlg->OnInitDialog();
        dlg->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dlg.get())); }();
        return dlg;
    }

    std::string Archive(const std::string& name, const std::vector<WriterEntry>& entries)
    {
        return dir.Write(name, BuildArchiveBytes(entries));
    }

private slots:
    void init()
    {
        boxes = CapturingMessageBoxes();
        openDialog = test::ScriptedOpenFileDialog();
    }

    void theBarAppearsFiltersCountsAndEscClearsThenHides()
    {
        auto dlg = Open(Archive("mixed.dat", Mixed()));
        QTRY_VERIFY(dlg->ScanFinished());
        CFindBar* bar = dlg->findBar();
        const QRect listBefore = dlg->entryList()->geometry();
        QVERIFY(!bar->isVisible()); // the standard layout until it is used
        // Nothing of the bar's costs start-up: its clear button, whose themed
        // icon is slow to look up, is made when the bar is first shown.
        QVERIFY(!bar->numberField()->isClearButtonEnabled());

        QTest::keyClick(dlg.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->numberField()->hasFocus());
        QVERIFY(bar->numberField()->isClearButtonEnabled());
        QCOMPARE(bar->geometry().top(), listBefore.top());
        QVERIFY(dlg->entryList()->geometry().top() > bar->geometry().bottom());
        QCOMPARE(dlg->entryList()->geometry().bottom(), listBefore.bottom());
        QCOMPARE(bar->countLabel()->text(), QString("12 of 12 entries"));

        Type(bar->numberField(), "#5");
        QCOMPARE(Column(*dlg, 0), QStringList {"5"});
        QCOMPARE(bar->countLabel()->text(), QString("1 of 12 entries"));
        bar->numberField()->clear();
        Type(bar->numberField(), "0x5E"); // ID 94: entry 6
        QCOMPARE(Column(*dlg, 0), QStringList {"7"});
        bar->numberField()->clear();
        Type(bar->numberField(), "@11");
        QCOMPARE(Column(*dlg, 0), QStringList {"12"});
        Type(bar->numberField(), "x"); // "@11x" names nothing
        QCOMPARE(dlg->entryModel()->rowCount(), 0);
        bar->numberField()->clear();

        bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("Text"));
        QCOMPARE(Column(*dlg, 0), (QStringList {"1", "4", "7", "10"}));
        QVERIFY(bar->kindBox()->findText("FFNA") >= 0);
        QVERIFY(bar->kindBox()->findText("ATEXDXT1") < 0); // only kinds present

        // The groups above the single kinds; the start of an ID, sizes.
        QCOMPARE(bar->kindBox()->itemText(1), QString("All textures"));
        bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("All sounds and text"));
        QCOMPARE(Column(*dlg, 0), (QStringList {"1", "3", "4", "6", "7", "9", "10", "12"}));
        Type(bar->numberField(), "9*"); // IDs 99 down to 90
        QCOMPARE(Column(*dlg, 0), (QStringList {"3", "4", "6", "7", "9", "10"}));
        bar->numberField()->clear();
        Type(bar->numberField(), "size<12");
        QCOMPARE(Column(*dlg, 0), (QStringList {"1", "3", "4", "6", "7", "9", "10"}));
        bar->numberField()->clear();
        bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("Text"));

        // Esc clears, then hides; the window stays.
        QTest::keyClick(bar->numberField(), Qt::Key_Escape);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->IsClear());
        QCOMPARE(dlg->entryModel()->rowCount(), 12);
        QTest::keyClick(bar->numberField(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->entryList()->geometry(), listBefore);

        // The layout follows resizing in both states.
        QTest::keyClick(dlg.get(), Qt::Key_F, Qt::ControlModifier);
        dlg->resize(dlg->width() + 100, dlg->height() + 60);
        QCOMPARE(bar->width(), dlg->entryList()->width());
        QCOMPARE(dlg->entryList()->geometry().bottom(), listBefore.bottom() + 60);
    }

    void escAnywhereInTheWindowClearsThenHidesTheBarBeforeItEndsTheWindow()
    {
        auto dlg = Open(Archive("mixed.dat", Mixed()));
        QTRY_VERIFY(dlg->ScanFinished());
        CFindBar* bar = dlg->findBar();
        // From the list and from the kind box, as from the field.
        for (QWidget* focus : {static_cast<QWidget*>(dlg->entryList()), static_cast<QWidget*>(bar->kindBox())}) {
            dlg->ShowFindBar();
            Type(bar->numberField(), "#3");
            QCOMPARE(dlg->entryModel()->rowCount(), 1);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Escape);
            QVERIFY(dlg->isVisible());
            QVERIFY(bar->isVisible());
            QVERIFY(bar->IsClear());
            QCOMPARE(dlg->entryModel()->rowCount(), 12);
            QTest::keyClick(focus, Qt::Key_Escape);
            QVERIFY(dlg->isVisible());
            QVERIFY(!bar->isVisible());
            QVERIFY(dlg->entryList()->hasFocus());
        }
        // With the bar hidden Esc ends the window, as it always has.
        QTest::keyClick(dlg->entryList(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
    }

    void enterOrDownInTheFieldGoesToTheFirstResultAndUpOnItGoesBack()
    {
        auto dlg = Open(Archive("mixed.dat", Mixed()));
        QTRY_VERIFY(dlg->ScanFinished());
        CFindBar* bar = dlg->findBar();
        QTableView* list = dlg->entryList();

        // Without the bar, Up on the first row stays in the list.
        list->setFocus();
        list->selectRow(0);
        QTest::keyClick(list, Qt::Key_Up);
        QVERIFY(list->hasFocus());

        dlg->ShowFindBar();
        bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("FFNA"));
        QCOMPARE(Column(*dlg, 0), (QStringList {"2", "5", "8", "11"}));
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter}) {
            bar->numberField()->setFocus();
            list->clearSelection();
            QTest::keyClick(bar->numberField(), key);
            QVERIFY(list->hasFocus());
            QCOMPARE(list->currentIndex().row(), 0);
            QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(list->selectionModel()->selectedRows().front().row(), 0);
            // Selected as a click selects it: the preview shows the entry.
            QVERIFY(dlg->previewWindow()->entry());
            QCOMPARE(dlg->previewWindow()->entry()->index, 1);
            QTest::keyClick(list, Qt::Key_Up);
            QVERIFY(bar->numberField()->hasFocus());
            QVERIFY(bar->isVisible());
        }
        // Down and Up inside the list move between rows as before.
        QTest::keyClick(bar->numberField(), Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->hasFocus());

        // No result: the keyboard stays in the field.
        bar->numberField()->setFocus();
        Type(bar->numberField(), "@999");
        QCOMPARE(dlg->entryModel()->rowCount(), 0);
        QTest::keyClick(bar->numberField(), Qt::Key_Return);
        QVERIFY(bar->numberField()->hasFocus());
        QVERIFY(dlg->isVisible());
    }

    void ctrlFInThePreviewFindsInItsDump()
    {
        // The preview shares the main window's shortcuts unless they are
        // limited to it: Ctrl+F there must open the dump's find, not both.
        auto dlg = Open(Archive("mixed.dat", Mixed()));
        QTRY_VERIFY(dlg->ScanFinished());
        dlg->show();
        dlg->entryList()->selectRow(0);
        CPreviewDlg* preview = dlg->previewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        preview->activateWindow();
        QTRY_VERIFY(preview->isActiveWindow());
        preview->dumpCtrl()->setFocus();
        QTest::keyClick(preview->dumpCtrl(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(preview->dumpTools()->findBar()->isVisible());
        QVERIFY(!dlg->findBar()->isVisible());
        QVERIFY(preview->isAncestorOf(QApplication::focusWidget()));

        dlg->activateWindow();
        QTRY_VERIFY(dlg->isActiveWindow());
        dlg->entryList()->setFocus();
        QTest::keyClick(dlg->entryList(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dlg->findBar()->isVisible());
    }

    void theFilterComposesWithSortingAndRowsActOnTheirEntries()
    {
        auto dlg = Open(Archive("mixed.dat", Mixed()));
        QTRY_VERIFY(dlg->ScanFinished());
        dlg->ShowFindBar();
        CFindBar* bar = dlg->findBar();
        bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("FFNA"));
        QCOMPARE(Column(*dlg, 0), (QStringList {"2", "5", "8", "11"}));
        QHeaderView* header = dlg->entryList()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2)); // ID ascending
        QCOMPARE(Column(*dlg, 0), (QStringList {"11", "8", "5", "2"}));
        QCOMPARE(Column(*dlg, 1), (QStringList {"90", "93", "96", "99"}));

        dlg->entryList()->selectRow(1);
        QCOMPARE(dlg->previewWindow()->entry()->index, 7);
        QCOMPARE(dlg->previewWindow()->windowTitle(), QString("Preview (# 7 Type: FFNA Size: 12)"));
        // Switching the kind keeps the selected entry selected when it stays.
        bar->kindBox()->setCurrentIndex(0);
        QCOMPARE(dlg->entryModel()->rowCount(), 12);
        const int row = dlg->entryList()->selectionModel()->selectedRows().front().row();
        QCOMPARE(dlg->entryModel()->index(row, 0).data().toString(), QString("8"));
    }

    void aSortAfterTheSelectedEntryLeftTheFilterSelectsNoOtherEntry()
    {
        // "Not read" while the scan waits: selecting a row reads and
        // classifies its entry, so the next refresh of the filter drops it.
        // The sort that refreshes it must not select the entry that now sits
        // in the old row, while the preview still shows the first one.
        auto path = Archive("mixed.dat", Mixed());
        CVellumarkDlg::Options options;
        options.archiveArgument = QString::fromStdString(path);
        options.messageBoxes = &boxes;
        auto dlg = std::make_unique<CVellumarkDlg>(options);
        std::unique_lock<std::recursive_mutex> holdScan(dlg->archive().lock());
        dlg->OnInitDialog();
        dlg->show();
        dlg->ShowFindBar();
        CFindBar* bar = dlg->findBar();
        bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("Not read"));
        QCOMPARE(dlg->entryModel()->rowCount(), 12);
        dlg->entryList()->selectRow(1);
        QCOMPARE(dlg->previewWindow()->entry()->index, 1);

        QHeaderView* header = dlg->entryList()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2)); // ID ascending
        QCOMPARE(dlg->entryModel()->rowCount(), 11);
        QCOMPARE(Column(*dlg, 1).front(), QString("89")); // entry 11 first
        QVERIFY(dlg->entryList()->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(dlg->previewWindow()->entry()->index, 1);
    }

    void aKindFilterFollowsTheScanToTheEnd()
    {
        // Many texts after one FFNA: the filter is set while the scan runs.
        std::vector<WriterEntry> entries {Stored("ffna first")};
        for (int i = 0; i < 60000; ++i)
            entries.push_back(Stored(i % 2 ? ";*** text" : "ffna model"));
        ArchiveWriterOptions packed;
        packed.alignEntriesToSector = false;
        const std::string path = dir.Write("many.dat", BuildArchiveBytes(entries, packed));
        std::unique_ptr<CVellumarkDlg> dlg;
        {
            // The scan waits for the lock until the filter is set.
            CVellumarkDlg::Options options;
            options.archiveArgument = QString::fromStdString(path);
            options.messageBoxes = &boxes;
            dlg = std::make_unique<CVellumarkDlg>(options);
            std::unique_lock<std::recursive_mutex> holdScan(dlg->archive().lock());
            dlg->OnInitDialog();
            dlg->show();
            dlg->entryList()->selectRow(0); // classifies the first entry
            dlg->ShowFindBar();
            CFindBar* bar = dlg->findBar();
            bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("FFNA"));
            QCOMPARE(dlg->entryModel()->rowCount(), 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(dlg->ScanFinished(), 60000);
        QCOMPARE(dlg->entryModel()->rowCount(), 30001);
        QCOMPARE(dlg->findBar()->countLabel()->text(), QString("30001 of 60001 entries"));
        // The selected entry stayed selected through every refresh.
        QCOMPARE(dlg->entryList()->selectionModel()->selectedRows().front().row(), 0);
    }

    void theKindsOfferedFollowTheScanWhileTheBarIsOpen()
    {
        // Texts and FFNA files, then an entry whose read the test holds back
        // (it lies outside the file, which the read reports) and a sound: the
        // scan cannot end until the test lets that read go on. The held entry
        // comes more than a read-ahead window late, so the entries before it
        // are classified whichever thread reads it.
        std::vector<WriterEntry> entries;
        for (uint32_t i = 0; i < kScanWindow + 100; ++i)
            entries.push_back(Stored(i % 2 ? "ffna model" : ";*** text"));
        const int held = int(entries.size());
        entries.push_back(Stored("held back"));
        entries.back().offsetOverride = int64_t(1) << 40;
        entries.push_back(Stored("ID3 sound"));
        ArchiveWriterOptions packed;
        packed.alignEntriesToSector = false;
        const std::string path = dir.Write("held.dat", BuildArchiveBytes(entries, packed));

        std::mutex gate;
        const std::string heldMessage = "Entry " + std::to_string(held) + " lies outside the file";
        SetDiagnosticSink([&](std::string_view text) {
            if (text.find(heldMessage) != std::string_view::npos) {
                std::lock_guard<std::mutex> wait(gate);
            }
        });
        struct RestoreSink {
            ~RestoreSink() { SetDiagnosticSink({}); }
        } restoreSink;
        std::unique_ptr<CVellumarkDlg> dlg;
        std::unique_lock<std::mutex> closed(gate); // opened before the window goes
        CVellumarkDlg::Options options;
        options.archiveArgument = QString::fromStdString(path);
        options.messageBoxes = &boxes;
        dlg = std::make_unique<CVellumarkDlg>(options);
        CFindBar* bar = dlg->findBar();
        {
            // The bar opens before the scan has classified anything; the kind
            // and the number are chosen, and the refresh interval passes.
            std::unique_lock<std::recursive_mutex> holdScan(dlg->archive().lock());
            dlg->OnInitDialog();
            dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
            dlg->ShowFindBar();
            QCOMPARE(Items(bar->kindBox()), (QStringList {"All", "All textures", "All sounds and text", "Not read"}));
            bar->kindBox()->setCurrentIndex(bar->kindBox()->findText("Not read"));
            Type(bar->numberField(), "@1");
            QTest::qWait(300);
        }
        // The kinds found so far are offered while the scan waits; the choice
        // and the typing stay.
        QTRY_COMPARE(Items(bar->kindBox()),
            (QStringList {"All", "All textures", "All sounds and text", "Not read", "FFNA", "Text"}));
        QVERIFY(!dlg->ScanFinished());
        QCOMPARE(bar->kindBox()->currentText(), QString("Not read"));
        QCOMPARE(bar->numberField()->text(), QString("@1"));
        QCOMPARE(QApplication::focusWidget(), bar->numberField());

        closed.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(dlg->ScanFinished(), 30000);
        QVERIFY(Items(bar->kindBox()).contains("Sound"));
        QCOMPARE(bar->kindBox()->currentText(), QString("Not read"));
    }

    void anotherArchiveReplacesTheOneShownUnlessItCannotBeOpened()
    {
        auto dlg = Open(Archive("mixed.dat", Mixed()));
        const std::string second = Archive("second.dat", {Stored(";*** only text")});
        dlg->entryList()->selectRow(2);
        QHeaderView* header = dlg->entryList()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
        QVERIFY(dlg->previewWindow()->isVisible());

        openDialog.answers = {QString::fromStdString(second)};
        QTest::keyClick(dlg.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(openDialog.asked, 1);
        QCOMPARE(dlg->windowTitle(), QString("Vellumark (%1)").arg(QString::fromStdString(second)));
        QCOMPARE(dlg->entryModel()->rowCount(), 1);
        QVERIFY(!dlg->previewWindow()->isVisible());
        QVERIFY(!dlg->previewWindow()->entry());
        QCOMPARE(dlg->sortState().sortColumn, 0);
        QVERIFY(!header->isSortIndicatorShown());
        QTRY_VERIFY(dlg->ScanFinished());
        QCOMPARE(dlg->statusLabel()->labelText(),
            QString("Files read: 1 (100.00%) | Textures: 0 | Text: 1 | Sounds: 0 | FFNA: 0 | MFTBase: 0 | Unknown: 0"));

        // A file that is no archive: its message, and the archive stays.
        const std::string junk = dir.Write("junk.dat", std::vector<uint8_t>(64, 'j'));
        QVERIFY(!dlg->OpenArchive(QString::fromStdString(junk)));
        QCOMPARE(boxes.texts.size(), qsizetype(1));
        QVERIFY(boxes.texts[0].contains("is not a Rhunevale datafile!"));
        QCOMPARE(dlg->windowTitle(), QString("Vellumark (%1)").arg(QString::fromStdString(second)));
        QCOMPARE(dlg->entryModel()->rowCount(), 1);
        QCOMPARE(dlg->entryModel()->index(0, 6).data().toString(), QString("Text"));

        // A file dropped on the window, or on the list, opens it.
        const QString mixed = QString::fromStdString((dir.path() / "mixed.dat").string());
        QVERIFY(DropFile(dlg.get(), mixed));
        QCOMPARE(dlg->entryModel()->rowCount(), 12);
        QVERIFY(DropFile(dlg->entryList()->viewport(), QString::fromStdString(second)));
        QCOMPARE(dlg->archivePath(), QString::fromStdString(second));
        QCOMPARE(dlg->entryModel()->rowCount(), 1);

        // A bitmap dropped on the status label becomes its background, and
        // the archive stays; an archive dropped on the list still opens.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString bmp = QString::fromStdString((dir.path() / "back.bmp").string());
        QVERIFY(picture.save(bmp, "BMP"));
        QVERIFY(DropFile(dlg->statusLabel(), bmp));
        QVERIFY(dlg->statusLabel()->hasBackBitmap());
        QCOMPARE(dlg->archivePath(), QString::fromStdString(second));
        QCOMPARE(dlg->entryModel()->rowCount(), 1);
        QCOMPARE(boxes.texts.size(), qsizetype(1)); // no "not an archive" message
        QVERIFY(DropFile(dlg->entryList()->viewport(), mixed));
        QCOMPARE(dlg->archivePath(), mixed);
        QCOMPARE(dlg->entryModel()->rowCount(), 12);
        QVERIFY(dlg->statusLabel()->hasBackBitmap());
    }

    void withoutAnArchiveAtStartTheOpenDialogIsOffered_data()
    {
        QTest::addColumn<bool>("junkArgument");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QString>("firstMessage");
        QTest::newRow("no install key") << false << 2 << "Couldn't open \"HKEY_LOCAL_MACHINE";
        QTest::newRow("an archive given that cannot be opened") << true << 1 << "is not a Rhunevale datafile!";
    }

    void withoutAnArchiveAtStartTheOpenDialogIsOffered()
    {
        QFETCH(bool, junkArgument);
        QFETCH(int, messages);
        QFETCH(QString, firstMessage);
        CVellumarkDlg::Options options;
        options.messageBoxes = &boxes;
        options.openDialog = &openDialog;
        options.lookup = [] { return ArchiveLocation {}; }; // no install key
        if (junkArgument)
            options.archiveArgument = QString::fromStdString(dir.Write("junk.dat", std::vector<uint8_t>(64, 'j')));
        // Cancelled: the run ends with status 1 after the messages.
        QCOMPARE(CVellumarkApp::RunMainWindow(options), 1);
        QCOMPARE(boxes.texts.size(), qsizetype(messages));
        QVERIFY2(boxes.texts[0].contains(firstMessage), qPrintable(boxes.texts[0]));
        QCOMPARE(openDialog.asked, 1);

        // A file chosen: the window runs with it (closed here by Esc).
        openDialog = test::ScriptedOpenFileDialog();
        openDialog.answers = {QString::fromStdString(Archive("mixed.dat", Mixed()))};
        QTimer::singleShot(300, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(CVellumarkApp::RunMainWindow(options), 0);
        QCOMPARE(openDialog.asked, 1);
    }

    void exportAllShownWritesTheFilteredEntriesAndAsksOnceAboutTakenNames()
    {
        const fs::path out = dir.path() / "export";
        int questions = 0;
        CVellumarkDlg::Options options;
        options.chooseExportAll = [&](QWidget*, uint32_t entries) {
            return std::optional<ExportAllChoice>(ExportAllChoice {QString::fromStdString(out.string()), 0});
        };
        options.exportUi.askExisting = [&](QWidget*, const QString&) {
            ++questions;
            return ExistingChoice::Skip;
        };
        auto dlg = Open(Archive("mixed.dat", Mixed()), options);
        QTRY_VERIFY(dlg->ScanFinished());
        dlg->ShowFindBar();
        dlg->findBar()->kindBox()->setCurrentIndex(dlg->findBar()->kindBox()->findText("Text"));
        fs::create_directories(out);
        test::TempDir scratch;
        const std::vector<uint8_t> mine {'m', 'i', 'n', 'e'};
        dir.Write("export/3_Text.txt", mine);
        dir.Write("export/6_Text.txt", mine);

        QTest::keyClick(dlg.get(), Qt::Key_E, Qt::ControlModifier);
        QStringList names;
        for (const auto& e : fs::directory_iterator(out))
            names << QString::fromStdString(e.path().filename().string());
        names.sort();
        QCOMPARE(names, (QStringList {"0_Text.txt", "3_Text.txt", "6_Text.txt", "9_Text.txt"}));
        QCOMPARE(questions, 1);
        QCOMPARE(test::ReadFileBytes(out / "3_Text.txt"), mine);
        QCOMPARE(boxes.captions.back(), QString("Export all shown"));
        QVERIFY2(boxes.texts.back().contains("Written: 2 files") && boxes.texts.back().contains("2 already there"),
            qPrintable(boxes.texts.back()));
    }

    void exportSelectedWritesTheSelectedEntriesOnly()
    {
        const fs::path out = dir.path() / "selected";
        uint32_t asked = 0;
        CVellumarkDlg::Options options;
        options.chooseExportAll = [&](QWidget*, uint32_t entries) {
            asked = entries;
            return std::optional<ExportAllChoice>(ExportAllChoice {QString::fromStdString(out.string()), 0});
        };
        auto dlg = Open(Archive("mixed.dat", Mixed()), options);
        QTRY_VERIFY(dlg->ScanFinished());
        QTableView* list = dlg->entryList();

        // Nothing selected: the item is grayed and the key does nothing.
        list->clearSelection();
        PopupMenu menu = dlg->CreateFileListMenu();
        QVERIFY(!menu.popup); // no menu without a selected row
        QTest::keyClick(dlg.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(asked, 0u);

        // A range (rows 2 and 3) and a row apart (7): entries 2, 3 and 7.
        list->selectRow(2);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        list->selectionModel()->select(dlg->entryModel()->index(7, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(dlg.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(asked, 3u);
        QVERIFY2(fs::is_directory(out), qPrintable(boxes.texts.join(" / ")));
        QStringList names;
        for (const auto& e : fs::directory_iterator(out))
            names << QString::fromStdString(e.path().filename().string());
        names.sort();
        QCOMPARE(names, (QStringList {"2_Sound.mp3", "3_Text.txt", "7_FFNA.raw"}));
        QCOMPARE(boxes.captions.back(), QString("Export selected"));
        QVERIFY2(boxes.texts.back().contains("Written: 3 files"), qPrintable(boxes.texts.back()));

        // The menu's item does the same.
        fs::remove_all(out);
        asked = 0;
        menu = dlg->CreateFileListMenu();
        QVERIFY(menu.popup);
        QVERIFY(FindMenuItem(menu.popup, ID_FILELIST_EXPORTSELECTED)->isEnabled());
        FindMenuItem(menu.popup, ID_FILELIST_EXPORTSELECTED)->trigger();
        QCOMPARE(asked, 3u);
        QVERIFY(fs::exists(out / "7_FFNA.raw"));
    }

    void aCancelledExportLeavesOnlyWholeFiles()
    {
        constexpr size_t kBytes = size_t(4) << 20;
        std::vector<WriterEntry> big;
        for (int i = 0; i < 6; ++i)
            big.push_back(Stored(std::string(kBytes, char('a' + i))));
        const fs::path out = dir.path() / "cancelled";
        fs::create_directories(out);
        dir.Write("cancelled/2_Unknown.raw", std::vector<uint8_t> {'m', 'i', 'n', 'e'});
        CVellumarkDlg::Options options;
        options.chooseExportAll = [&](QWidget*, uint32_t) {
            return std::optional<ExportAllChoice>(ExportAllChoice {QString::fromStdString(out.string()), 0});
        };
        // The export waits at the taken name; the user presses Cancel in the
        // progress dialog meanwhile.
        options.exportUi.askExisting = [](QWidget* progress, const QString&) {
            qobject_cast<QProgressDialog*>(progress)->cancel();
            return ExistingChoice::Skip;
        };
        auto dlg = Open(Archive("big.dat", big), options);
        dlg->OnExportAllShown();
        // The entries before the question are written; those the export's
        // other threads had under way may be (each whole), and the taken
        // name is kept.
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            QVERIFY2(name.size() == 13 && name.substr(1) == "_Unknown.raw", name.c_str());
            QCOMPARE(fs::file_size(e.path()), name[0] == '2' ? size_t(4) : kBytes);
        }
        QVERIFY(fs::exists(out / "0_Unknown.raw") && fs::exists(out / "1_Unknown.raw"));
        QVERIFY(boxes.texts.back().contains("was cancelled"));
    }

    void theExportChoiceGivesTheFolderAndFormatOrNothing()
    {
        const QString folder = QString::fromStdString((dir.path() / "chosen").string());
        // The folder typed, a format picked, then Export.
        WhenExportChoiceShows([&](CExportAllDlg& dialog) {
            auto* field = dialog.findChild<QLineEdit*>("exportFolder");
            auto* format = dialog.findChild<QComboBox*>("exportFormat");
            QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            QCOMPARE(field->text(), QString());
            QVERIFY(!ok->isEnabled()); // no folder yet
            QCOMPARE(Items(format), (QStringList {"PNG (.png)", "Bitmap (.bmp)", "Jpeg (.jpg)", "Tiff (.tiff)"}));
            QVERIFY(std::ranges::any_of(dialog.findChildren<QLabel*>(),
                [](const QLabel* label) { return label->text().contains("the 7 entries the list shows"); }));
            field->setText(folder);
            format->setCurrentIndex(2);
            QVERIFY(ok->isEnabled());
            ok->click();
        });
        const std::optional<ExportAllChoice> chosen = CExportAllDlg::Ask(nullptr, 7, QString());
        QVERIFY(chosen);
        QCOMPARE(chosen->folder, folder);
        QCOMPARE(chosen->imageFormat, 2);

        // The last folder is offered again; Cancel gives nothing.
        WhenExportChoiceShows([&](CExportAllDlg& dialog) {
            QCOMPARE(dialog.findChild<QLineEdit*>("exportFolder")->text(), folder);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        QVERIFY(!CExportAllDlg::Ask(nullptr, 7, folder));
    }

    // Regression: an entry that cannot be read or decompressed counted as
    // "without content", and an export into the archive's own folder could
    // replace the archive.
    void exportAllShownFailsUnreadableEntriesAndNeverReplacesTheArchive()
    {
        // The archive has the name entry 0 is exported under.
        std::vector<WriterEntry> entries {Stored(";*** text"), Stored("ab"), Stored("none", 0, 0), Stored("ffna x")};
        entries[1].compression = 8; // too short to decompress
        const fs::path folder = dir.path() / "beside";
        fs::create_directories(folder);
        const std::string archive = dir.Write("beside/0_Text.txt", BuildArchiveBytes(entries));
        const std::vector<uint8_t> archiveBytes = test::ReadFileBytes(archive);
        CVellumarkDlg::Options options;
        options.chooseExportAll = [&](QWidget*, uint32_t) {
            return std::optional<ExportAllChoice>(ExportAllChoice {QString::fromStdString(folder.string()), 0});
        };
        options.exportUi.askExisting = [](QWidget*, const QString&) { return ExistingChoice::Replace; };
        auto dlg = Open(archive, options);
        QTRY_VERIFY(dlg->ScanFinished());
        dlg->OnExportAllShown();
        QCOMPARE(test::ReadFileBytes(archive), archiveBytes);
        QVERIFY(fs::exists(folder / "3_FFNA.raw"));
        const QString summary = boxes.texts.back();
        QVERIFY2(summary.contains("Written: 1 files") && summary.contains("1 without content")
                && summary.contains("Failed: 2") && summary.contains("entry 1: its content cannot be decompressed")
                && summary.contains("0_Text.txt\": it is the archive being read"),
            qPrintable(summary));
    }

    // Regression: "~/out" was written into "<working folder>/~/out", and
    // typing into the offered folder added to it.
    void theExportFolderIsTakenFromTheHomeFolderAndShownAbsolute()
    {
        test::TempDir home;
#ifdef _WIN32
        // Qt takes the home folder from the user's profile, which no variable
        // moves: the folders resolve against the real one, and the dialog is
        // given folders in the test's own folder, so nothing is written there.
        const QString h = QDir::homePath();
        const QString base = QDir::fromNativeSeparators(QString::fromStdString(home.path().string()));
        const QStringList typedInDialog {base + "/exported", base + "/out/../absolute"};
#else
        const QByteArray previousHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        const QString h = QDir::homePath();
        QCOMPARE(h, QString::fromStdString(home.path().string()));
        const QStringList typedInDialog {"~/exported", "relative/out"};
#endif
        const std::pair<const char*, QString> folders[] = {{"~", h}, {"~/out", h + "/out"}, {"out/x", h + "/out/x"},
            {"~/a/../b/", h + "/b"}, {"/abs/./y", "/abs/y"}, {"~x", h + "/~x"}, {"", ""}};
        for (const auto& [typed, absolute] : folders)
            QCOMPARE(AbsoluteExportFolder(QString::fromUtf8(typed), h), QDir::toNativeSeparators(absolute));

        auto dlg = Open(Archive("mixed.dat", Mixed()));
        QTRY_VERIFY(dlg->ScanFinished());
        for (const QString& typed : typedInDialog) {
            const QString expected = AbsoluteExportFolder(typed, h);
            WhenExportChoiceShows([&](CExportAllDlg& dialog) {
                auto* field = dialog.findChild<QLineEdit*>("exportFolder");
                // The folder offered (the last one) is selected: typing replaces it.
                QCOMPARE(field->selectedText(), field->text());
                Type(field, typed);
                QCOMPARE(field->text(), typed);
                QCOMPARE(dialog.findChild<QLabel*>("exportFolderResolved")->text(),
                    QStringLiteral("Into %1 (a relative folder is taken from your home folder, %2).")
                        .arg(expected, QDir::toNativeSeparators(h)));
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            dlg->OnExportAllShown();
            QVERIFY(fs::exists(fs::path(expected.toStdString()) / "0_Text.txt"));
            QVERIFY2(boxes.texts.back().startsWith("Exported into " + expected + ".\n"),
                qPrintable(boxes.texts.back()));
        }
#ifndef _WIN32
        qputenv("HOME", previousHome);
#endif
        QVERIFY(!fs::exists("~"));
        QVERIFY(!fs::exists("relative"));
    }

    void theExportProgressCountsEntriesAndBytes()
    {
        // Three texts of 6 bytes; the second one's file is there already.
        // The question about it comes once the first entry is finished, and
        // the progress then shows that entry and its bytes.
        const fs::path out = dir.path() / "progress";
        fs::create_directories(out);
        dir.Write("progress/1_Text.txt", std::vector<uint8_t> {'m', 'i', 'n', 'e'});
        QString labelAtQuestion;
        CVellumarkDlg::Options options;
        options.chooseExportAll = [&](QWidget*, uint32_t) {
            return std::optional<ExportAllChoice>(ExportAllChoice {QString::fromStdString(out.string()), 0});
        };
        options.exportUi.askExisting = [&](QWidget* progress, const QString&) {
            labelAtQuestion = qobject_cast<QProgressDialog*>(progress)->labelText();
            return ExistingChoice::Skip;
        };
        auto dlg = Open(Archive("three.dat", {Stored(";*** a"), Stored(";*** b"), Stored(";*** c")}), options);
        QTRY_VERIFY(dlg->ScanFinished());
        dlg->OnExportAllShown();
        QCOMPARE(labelAtQuestion, QString("1 of 3 entries, 6 bytes written"));
        QVERIFY(boxes.texts.back().contains("Written: 2 files"));
    }
};

QTEST_MAIN(BrowserFindTest)
#include "browser_find_test.moc"
