// Makes every screenshot of the README from the sample archive, with the
// real windows driven as a user would (selections, keys, menu commands), on
// a real display (scripts/screenshots runs it under Xvfb):
//   vellumark-readme-shots SAMPLE_ARCHIVE OUTPUT_FOLDER [--windows]
// With --windows (the Windows build under Wine) only the main window, the
// texture preview and the hex dump, named windows-<shot>.png.
// Each shot is a function below; add new ones to kShots.

#include "archive/ContentType.h"
#include "browser/CExportAllDlg.h"
#include "browser/CFindBar.h"
#include "browser/CGalleryView.h"
#include "browser/CVellumarkDlg.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/MessageBoxService.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "preview/model/ImageCommands.h"
#include "preview/model/PreviewCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProgressDialog>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace vm;

namespace {

// Lets the windows paint, then waits a little longer for the display.
void Settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The screen area of the given windows (without a window manager there are
// no frames: the windows' own rectangles), as it is on the display.
QPixmap Grab(std::initializer_list<QWidget*> windows)
{
    // Under Wine a grab of the screen comes out black: the windows' own
    // contents are put together instead, each at its place.
    if (QGuiApplication::platformName() == QStringLiteral("windows")) {
        QRect area;
        for (QWidget* w : windows)
            area |= w->geometry();
        QPixmap pixmap(area.size());
        pixmap.fill(Qt::black);
        QPainter painter(&pixmap);
        for (QWidget* w : windows)
            painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
        return pixmap;
    }
    QRect area;
    for (QWidget* w : windows)
        area |= w->frameGeometry();
    QScreen* screen = windows.begin()[0]->screen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

// The first row whose Type column shows `type`, or -1.
int FirstRowOfType(CVellumarkDlg& dlg, int32_t type)
{
    for (uint32_t row = 0; row < dlg.archive().EntryCount(); ++row)
        if (LoadContentType(dlg.archive().EntryAtRow(row)) == type)
            return int(row);
    return -1;
}

// The last row whose Type column shows `type`, or -1.
int LastRowOfType(CVellumarkDlg& dlg, int32_t type)
{
    int last = -1;
    for (uint32_t row = 0; row < dlg.archive().EntryCount(); ++row)
        if (LoadContentType(dlg.archive().EntryAtRow(row)) == type)
            last = int(row);
    return last;
}

void SelectRow(CVellumarkDlg& dlg, int row)
{
    QTableView* list = dlg.entryList();
    list->setFocus();
    list->scrollTo(list->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
    list->selectRow(row);
    Settle();
}

struct Shot {
    const char* file;
    std::function<QPixmap(CVellumarkDlg&)> take;
    // Changes to the window's options before it is made (test doubles).
    std::function<void(CVellumarkDlg::Options&)> setUp = {};
};

// Message boxes would wait for a click: the export's summary is dropped.
class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

// The export's progress dialog as it first shows, with the window behind it.
QImage gExportProgress; // a QPixmap cannot exist before the application
QTemporaryDir gExportFolder;
SilentMessageBoxes gSilentBoxes;

const Shot kShots[] = {
    {"main.png", [](CVellumarkDlg& dlg) { return Grab({&dlg}); }},
    {"preview-texture.png",
        [](CVellumarkDlg& dlg) {
            SelectRow(dlg, FirstRowOfType(dlg, ATEXDXT5));
            return Grab({&dlg, dlg.previewWindow()});
        }},
    {"preview-dump.png",
        [](CVellumarkDlg& dlg) {
            SelectRow(dlg, 2);
            return Grab({&dlg, dlg.previewWindow()});
        }},
    {"dumpctrl.png",
        [](CVellumarkDlg& dlg) {
            // The hex dump with decimal and character columns, their titles
            // and a header band of five cells, in an enlarged preview.
            SelectRow(dlg, 2);
            CPreviewDlg* preview = dlg.previewWindow();
            for (int id : {ID_COLUMNS_SHOWDECIMAL, ID_COLUMNS_SHOWHEADER, ID_HEADER_SHOWDECIMAL, ID_HEADER_SHOWBINARY,
                     ID_HEADER_SHOWASCII})
                preview->OnCommand(id);
            preview->resize(560, 330);
            Settle();
            CDumpCtrl* dump = preview->dumpCtrl();
            dump->setFocus();
            for (int i = 0; i < 0x13; ++i)
                QTest::keyClick(dump, Qt::Key_Right);
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(dump, Qt::Key_Right, Qt::ShiftModifier);
            Settle();
            return dump->grab();
        }},
    {"preview-find.png",
        [](CVellumarkDlg& dlg) {
            // Ctrl+F in the preview's dump: a word of the script found,
            // selected and scrolled into view, the find bar below.
            SelectRow(dlg, 2);
            CPreviewDlg* preview = dlg.previewWindow();
            preview->resize(560, 330);
            preview->activateWindow();
            Settle();
            CDumpCtrl* dump = preview->dumpCtrl();
            dump->setFocus();
            QTest::keyClick(dump, Qt::Key_F, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lantern"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
            Settle();
            return preview->grab();
        }},
    {"preview-text.png",
        [](CVellumarkDlg& dlg) {
            // The same script in the "Hex" menu's text view.
            SelectRow(dlg, 2);
            CPreviewDlg* preview = dlg.previewWindow();
            preview->OnCommand(ID_HEX_TEXTVIEW);
            preview->resize(560, 330);
            Settle();
            return preview->grab();
        }},
    {"preview-zoom.png",
        [](CVellumarkDlg& dlg) {
            // A texture enlarged to 400 % with Ctrl+= in the image view:
            // texels as sharp squares, scroll bars for the zoomed size.
            SelectRow(dlg, FirstRowOfType(dlg, ATEXDXT5));
            CPreviewDlg* preview = dlg.previewWindow();
            preview->resize(420, 330);
            Settle();
            CImagePreviewStatic* view = preview->imageCtrl();
            view->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
            Settle();
            return preview->grab();
        }},
    {"find-bar.png",
        [](CVellumarkDlg& dlg) {
            // The list filtered to one kind of texture, sorted by size.
            dlg.ShowFindBar();
            CFindBar* bar = dlg.findBar();
            bar->kindBox()->setCurrentIndex(bar->kindBox()->findText(QStringLiteral("ATEXDXT5")));
            dlg.OnColumnClick(4);
            Settle();
            return Grab({&dlg});
        }},
    {"export-progress.png",
        [](CVellumarkDlg& dlg) {
            dlg.OnExportAllShown();
            return QPixmap::fromImage(gExportProgress);
        },
        [](CVellumarkDlg::Options& options) {
            options.messageBoxes = &gSilentBoxes;
            options.chooseExportAll = [](QWidget*, uint32_t) {
                return std::optional<ExportAllChoice>(ExportAllChoice {gExportFolder.path(), 0});
            };
            options.exportUi.onProgress = [](QProgressDialog& dialog, uint32_t) {
                if (gExportProgress.isNull()) {
                    Settle();
                    gExportProgress = Grab({dialog.parentWidget(), &dialog}).toImage();
                }
            };
        }},
    {"preview-dds.png",
        [](CVellumarkDlg& dlg) {
            // A DDS file (DXT5 with soft alpha) fitted to the preview, beside
            // the list where it is selected.
            SelectRow(dlg, LastRowOfType(dlg, DDS) - 1);
            CPreviewDlg* preview = dlg.previewWindow();
            preview->OnCommand(ID_IMAGE_FITTOWINDOW);
            Settle();
            return Grab({&dlg, preview});
        }},
    {"gallery.png",
        [](CVellumarkDlg& dlg) {
            // The gallery beside the list, a texture selected in it.
            dlg.resize(1180, 640);
            dlg.ShowGallery();
            Settle(600);
            SelectRow(dlg, FirstRowOfType(dlg, ATEXDXT5));
            Settle(300);
            return Grab({&dlg});
        }},
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool windows = argc == 4 && std::strcmp(argv[3], "--windows") == 0;
    if (argc != 3 && !windows) {
        std::fprintf(stderr, "Usage: vellumark-readme-shots SAMPLE_ARCHIVE OUTPUT_FOLDER [--windows]\n");
        return 2;
    }
    const QStringList windowsShots {"main.png", "preview-texture.png", "dumpctrl.png"};
    const QString archive = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    int failed = 0;
    for (const Shot& shot : kShots) {
        if (windows && !windowsShots.contains(QString::fromUtf8(shot.file)))
            continue;
        // A fresh main window for every shot, at the same place.
        CVellumarkDlg::Options options {archive, nullptr, {}};
        if (shot.setUp)
            shot.setUp(options);
        CVellumarkDlg dlg(options);
        dlg.OnInitDialog();
        dlg.move(10, 10);
        dlg.show();
        QElapsedTimer wait;
        wait.start();
        while (!dlg.ScanFinished() && wait.elapsed() < 30000)
            Settle(20);
        Settle(300);
        const QPixmap pixmap = shot.take(dlg);
        const QString path
            = out.filePath((windows ? QStringLiteral("windows-") : QString()) + QString::fromUtf8(shot.file));
        if (pixmap.isNull() || !pixmap.save(path)) {
            std::fprintf(stderr, "vellumark-readme-shots: could not make %s\n", shot.file);
            ++failed;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        dlg.close();
    }
    return failed == 0 ? 0 : 1;
}
