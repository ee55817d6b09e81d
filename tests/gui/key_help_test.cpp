// F1's help window lists the key table, and the windows really use it: each
// shortcut is bound from its entry, and each key listed for the image view
// and the hex dump is taken by that widget. The About box it leads to; the
// preview's title with the image's size and zoom.

#include "browser/CAboutDlg.h"
#include "browser/CHelpDlg.h"
#include "browser/CVellumarkDlg.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "preview/model/ImageCommands.h"
#include "res/KeyBindings.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/SampleTextures.h"
#include "writer/TextureWriter.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

using namespace vm;

namespace {

class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

// A 16 × 16 texture of 1234 stored bytes, then a text entry.
std::vector<uint8_t> Archive()
{
    TextureContainerOptions options;
    options.variant = '1';
    std::vector<WriterEntry> entries(2);
    entries[0].stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 16, 16), 16, 16, options);
    entries[0].stored.resize(1234, 0);
    const std::string text = ";*** the lore of the vale, long enough for a few rows of the dump";
    entries[1].stored.assign(text.begin(), text.end());
    return BuildArchiveBytes(entries);
}

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QStringList Alternatives(std::string_view keys) { return Text(keys).split(QStringLiteral(", ")); }

// The window or one of its widgets (the list binds its copies to itself).
bool Binds(QWidget* window, KeyShortcut binding)
{
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets)
        for (QAction* action : widget->actions())
            if (action->shortcut() == BoundKeySequence(binding))
                return true;
    return false;
}

// Sends the key combination to `widget` as a press; whether it took it.
bool Takes(QWidget* widget, const QString& keys)
{
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return false;
    const QKeyCombination combination = sequence[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(widget, &release);
    return press.isAccepted();
}

} // namespace

class KeyHelpTest : public QObject {
    Q_OBJECT

    test::TempDir dir;
    SilentMessageBoxes boxes;
    std::unique_ptr<CVellumarkDlg> dlg;

    void Select(int row)
    {
        dlg->entryList()->selectRow(row);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        dlg = std::make_unique<CVellumarkDlg>(
            CVellumarkDlg::Options {QString::fromStdString(dir.Write("RV.dat", Archive())), &boxes, {}});
        dlg->OnInitDialog();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void cleanup() { dlg.reset(); }

    void f1ListsEveryKeyOfTheTableAndLeadsToTheAboutBox()
    {
        QTest::keyClick(dlg.get(), Qt::Key_F1);
        CHelpDlg* help = dlg->helpWindow();
        QVERIFY(help && help->isVisible());
        QVERIFY(!help->isModal()); // the windows it describes go on working
        // Every entry of the table, under its area's title, in the table's order.
        const QString shown = help->keyList()->toPlainText();
        qsizetype at = 0;
        std::optional<KeyArea> area;
        for (const KeyAction& key : KeyTable()) {
            if (area != key.area) {
                area = key.area;
                at = shown.indexOf(Text(KeyAreaTitle(key.area)), at);
                QVERIFY2(at >= 0, KeyAreaTitle(key.area).data());
            }
            at = shown.indexOf(Text(key.keys), at);
            QVERIFY2(at >= 0, key.keys.data());
            at = shown.indexOf(Text(key.action), at);
            QVERIFY2(at >= 0, key.action.data());
        }

        // F1 in the preview brings the same window up.
        help->hide();
        Select(1);
        QVERIFY(dlg->previewWindow()->isVisible());
        dlg->previewWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg->previewWindow()));
        QTest::keyClick(dlg->previewWindow(), Qt::Key_F1);
        QVERIFY(help->isVisible());

        QString about;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                about = box->findChild<QLabel*>("aboutText")->text();
                box->accept();
            }
        });
        help->aboutButton()->click();
        QVERIFY2(about.contains("Version " + QCoreApplication::applicationVersion()), qPrintable(about));
        QVERIFY(about.contains("MIT License"));
        QVERIFY(about.contains(QString("Qt ") + qVersion()));
    }

    void everyShortcutOfTheTableIsBoundFromIt()
    {
        for (const KeyAction& key : KeyTable()) {
            if (key.kind != KeyKind::Shortcut)
                continue;
            QVERIFY2(key.binding != KeyShortcut::None, key.keys.data());
            QWidget* window = key.area == KeyArea::HexDump ? static_cast<QWidget*>(dlg->previewWindow()) : dlg.get();
            QVERIFY2(Binds(window, key.binding), key.keys.data());
        }
    }

    void theImageViewAndTheDumpTakeEveryKeyListedForThem()
    {
        Select(0);
        CImagePreviewStatic* image = dlg->previewWindow()->imageCtrl();
        QVERIFY(image->isVisible());
        for (const KeyAction& key : KeyTable())
            if (key.area == KeyArea::ImageView && key.kind == KeyKind::Key)
                for (const QString& keys : Alternatives(key.keys))
                    QVERIFY2(Takes(image, keys), qPrintable(keys));
        QVERIFY(!Takes(image, "Q")); // a key nobody listed is passed on

        Select(1);
        CDumpCtrl* dump = dlg->previewWindow()->dumpCtrl();
        QVERIFY(dump->isVisible());
        for (const KeyAction& key : KeyTable())
            if (key.area == KeyArea::HexDump && key.kind == KeyKind::Key)
                for (const QString& keys : Alternatives(key.keys))
                    QVERIFY2(Takes(dump, keys), qPrintable(keys));
    }

    void thePreviewTitleShowsTheImagesSizeAndZoom()
    {
        Select(0);
        CPreviewDlg* preview = dlg->previewWindow();
        const QString plainTitle = "Preview (# 0 Type: ATEXDXT1 Size: 1234)";
        QCOMPARE(preview->windowTitle(), plainTitle + " 16 \u00d7 16, 100 %");
        preview->OnCommand(ID_IMAGE_ZOOMIN);
        QCOMPARE(preview->windowTitle(), plainTitle + " 16 \u00d7 16, 200 %");
        preview->imageCtrl()->ZoomTo(4.0, QPoint(0, 0));
        QCOMPARE(preview->windowTitle(), plainTitle + " 16 \u00d7 16, 400 %");
        // Anything but an image keeps the standard title alone.
        Select(1);
        QVERIFY(preview->windowTitle().startsWith("Preview (# 1 Type: Text Size: "));
        QVERIFY(preview->windowTitle().endsWith(")"));
        Select(0);
        QCOMPARE(preview->windowTitle(), plainTitle + " 16 \u00d7 16, 100 %");
    }
};

QTEST_MAIN(KeyHelpTest)
#include "key_help_test.moc"
