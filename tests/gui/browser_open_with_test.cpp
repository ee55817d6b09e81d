// "Open With Default Program" and rows dragged out of the list: the entry's
// file is written into a private folder (this user's alone) under the name
// its export gives it, an image as PNG and anything else raw, handed to the
// desktop, and removed with the folder when the window goes; an entry
// without content is not offered, and one that cannot be read says why.

#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "res/MenuCommands.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/SampleTextures.h"
#include "writer/TextureWriter.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <QtTest>

#include <filesystem>

using namespace vm;

namespace {

class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString& text, const QString&, MessageIcon) override { shown << text; }
    QStringList shown;
};

const std::string kText = ";*** the lore of the vale";

// A 16 × 16 texture, a text, an entry without content and one whose
// compressed stream is too short to decode.
std::vector<uint8_t> Archive()
{
    TextureContainerOptions options;
    options.variant = '1';
    std::vector<WriterEntry> entries(4);
    entries[0].stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 16, 16), 16, 16, options);
    entries[1].stored.assign(kText.begin(), kText.end());
    entries[2].stored = {1, 2, 3};
    entries[2].contentFlag = 0;
    entries[3].compression = 8;
    return BuildArchiveBytes(entries);
}

} // namespace

class BrowserOpenWithTest : public QObject {
    Q_OBJECT

    test::TempDir dir;
    SilentMessageBoxes boxes;
    std::unique_ptr<CVellumarkDlg> dlg;
    QList<QUrl> opened;
    bool desktopOpens = true;

    void Select(int row)
    {
        dlg->entryList()->selectRow(row);
        QCoreApplication::processEvents();
    }

    // Whether the list's menu offers "Open With Default Program" enabled.
    bool Offered()
    {
        bool enabled = false;
        SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) {
            if (QAction* item = FindMenuItem(&popup, ID_FILELIST_OPENWITH))
                enabled = item->isEnabled();
        });
        QWidget* viewport = dlg->entryList()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        SetTrackPopupMenuFunction({});
        return enabled;
    }

private slots:
    void init()
    {
        boxes.shown.clear();
        opened.clear();
        desktopOpens = true;
        CVellumarkDlg::Options options {QString::fromStdString(dir.Write("RV.dat", Archive())), &boxes, {}};
        options.openUrl = [this](const QUrl& url) {
            opened << url;
            return desktopOpens;
        };
        dlg = std::make_unique<CVellumarkDlg>(options);
        dlg->OnInitDialog();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void cleanup() { dlg.reset(); }

    void opensTheEntryAsItsExportNamesItFromAPrivateFolderRemovedAtTheEnd()
    {
        Select(0);
        QVERIFY(Offered());
        dlg->OnOpenWithDefaultProgram();
        QCOMPARE(opened.size(), 1);
        const QString image = opened[0].toLocalFile();
        QCOMPARE(QFileInfo(image).fileName(), QString("0_ATEXDXT1.png"));
        QCOMPARE(QImage(image).size(), QSize(16, 16));
        const QString folder = QFileInfo(image).absolutePath();
        QCOMPARE(folder, dlg->privateFiles().path());
        QVERIFY(QFileInfo(folder).absoluteFilePath().startsWith(QDir(QDir::tempPath()).absolutePath()));
#ifndef Q_OS_WIN
        // This user's alone (on Windows the user's own temporary folder is).
        QCOMPARE(std::filesystem::status(folder.toStdString()).permissions(), std::filesystem::perms::owner_all);
#endif

        // The text as it is stored, into the same folder; again: the same
        // file, written anew.
        Select(1);
        dlg->OnOpenWithDefaultProgram();
        dlg->OnOpenWithDefaultProgram();
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened[1], opened[2]);
        QFile text(opened[1].toLocalFile());
        QCOMPARE(QFileInfo(text).fileName(), QString("1_Text.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(text.readAll().toStdString(), kText);
        text.close();
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"0_ATEXDXT1.png", "1_Text.txt"}));
        QVERIFY(boxes.shown.isEmpty());

        dlg.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }

    void whatCannotBeOpenedSaysWhy()
    {
        // No content: not offered.
        Select(2);
        QVERIFY(!Offered());
        // A stream that cannot be decoded: its reason, nothing opened.
        Select(3);
        dlg->OnOpenWithDefaultProgram();
        QVERIFY(opened.isEmpty());
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].startsWith("Cannot open entry 3: "), qPrintable(boxes.shown[0]));
        // The desktop has no program for it.
        desktopOpens = false;
        Select(1);
        dlg->OnOpenWithDefaultProgram();
        QCOMPARE(boxes.shown.size(), 2);
        QVERIFY2(boxes.shown[1].startsWith("No program could open "), qPrintable(boxes.shown[1]));
    }

    void draggedRowsCarryTheirFiles()
    {
        Select(1);
        std::unique_ptr<QMimeData> data(dlg->CreateDragData());
        QVERIFY(data);
        QCOMPARE(data->urls().size(), 1);
        QCOMPARE(QFileInfo(data->urls()[0].toLocalFile()).fileName(), QString("1_Text.txt"));
        QCOMPARE(QFileInfo(data->urls()[0].toLocalFile()).absolutePath(), dlg->privateFiles().path());
        // Nothing to drag from an entry without content.
        Select(2);
        QVERIFY(!std::unique_ptr<QMimeData>(dlg->CreateDragData()));
        QVERIFY(dlg->entryModel()->flags(dlg->entryModel()->index(0, 0)) & Qt::ItemIsDragEnabled);
    }
};

QTEST_MAIN(BrowserOpenWithTest)
#include "browser_open_with_test.moc"
