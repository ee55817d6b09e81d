// The preview window: its set-up, what ShowImage and ShowData hand to which
// control, the title, the context menus with their marks and commands, the
// export commands and closing by hiding.

#include "archive/ContentType.h"
#include "dumpctrl/model/DumpTypes.h"
#include "dumpctrl/model/PreviewDumpSettings.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/TextureBitmap.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "preview/model/ImageCommands.h"
#include "preview/model/PreviewCommands.h"
#include "res/ContextMenus.h"
#include "tests/support/TestFiles.h"
#include "tests/support/qt/DecodeTextureBitmap.h"
#include "tests/support/qt/ScriptedSaveFileDialog.h"
#include "texture/DdsDecoder.h"
#include "writer/DdsWriter.h"
#include "writer/TextureWriter.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

using namespace vm;

namespace {

// Only index, size and type are set; the remaining fields keep their defaults. The size is just
// what the title reports and need not match the bytes handed over with the entry: Entry(41, Text,
// 99) goes with 7 bytes and the title still says "Size: 99".
ArchiveEntry Entry(int32_t index, int32_t type, int32_t storedSize)
{
    ArchiveEntry e;
    e.index = index;
    e.size = storedSize;
    StoreContentType(e, type);
    return e;
}

// A 16 x 16 DXT1 texture entry and its content bytes.
std::vector<uint8_t> TextureContent()
{
    // Tests call this again to get the bytes they expect back, which relies on equal input giving
    // equal output. The content is always variant '1', even where a test pairs it with an entry of
    // type ATEXDXT5.
    TextureContainerOptions options;
    options.variant = '1';
    return EncodeTexture(MakeSamplePicture(SamplePicture::Gradient, 16, 16), 16, 16, options);
}

// A 16 x 16 DXT5 texture that is transparent everywhere.
std::vector<uint8_t> TransparentContent()
{
    // The picture is 1024 zero bytes, so each pixel is black with alpha 0. The black matters to
    // the JPEG export test: it would show up if the alpha were simply dropped.
    TextureContainerOptions options;
    options.variant = '5';
    std::vector<uint8_t> rgba(16 * 16 * 4, 0);
    return EncodeTexture(rgba, 16, 16, options);
}

// A braced list such as Bytes({1, 2, 3}) converts to the vector parameter, so tests can write
// short contents in place.
ByteBuffer Bytes(const std::vector<uint8_t>& v) { return *ByteBuffer::CopyOf(v); }

// The items of a popup as "text" lines; checked items end in " *", grayed
// ones in " -", submenus list their items indented.
QStringList Describe(QMenu* menu, const QString& indent = {})
{
    // Recursion follows the menu's own order, with two more spaces for each level, so comparing
    // with a fixed list checks order and nesting as well as texts.
    QStringList lines;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            lines << indent + "---";
        } else if (a->menu()) {
            // A submenu's line ends in a colon and carries neither id nor marks; only its items
            // do.
            lines << indent + a->text() + ":";
            lines += Describe(a->menu(), indent + "  ");
        } else {
            // One space is put between text and id, so "Show Header  32788" with two spaces means
            // that the item's text itself ends in one. An action without an id would be listed as
            // 0. The check mark comes before the grayed mark if both apply.
            lines << indent + a->text() + QString::number(a->data().toInt()).prepend(' ') + (a->isChecked() ? " *" : "")
                    + (a->isEnabled() ? "" : " -");
        }
    }
    return lines;
}

// Returns the ids of the checked items as decimal strings, submenus included, in menu order rather
// than in the order they were checked. Expected lists must follow that order, for instance 32774
// (background), 32853 (fit), 32856 (channel).
QStringList Checked(QMenu* menu)
{
    QStringList ids;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            ids += Checked(a->menu());
        else if (a->isChecked())
            ids << QString::number(a->data().toInt());
    }
    return ids;
}

} // namespace

// Drives the preview on its own, with a plain widget in place of the main window. Each test, and
// each data row, gets a new pair, so styles, background and title start from their defaults.
class PreviewDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> owner;
    // The preview is also a Qt child of `owner`, whose destructor deletes its remaining children.
    // It therefore has to go first, or it would be deleted twice; being declared after `owner`
    // gives that order on destruction too.
    std::unique_ptr<CPreviewDlg> preview;

    // Shows the sample texture under the given entry, passing the decoded picture together with
    // the bytes it came from. A failing QVERIFY here leaves only this helper, and the calling test
    // runs on with the failure recorded.
    void ShowTexture(const ArchiveEntry& e)
    {
        const std::vector<uint8_t> content = TextureContent();
        DecodedTexture texture = test::DecodeTextureBitmap(content);
        QVERIFY(!texture.empty());
        preview->ShowImage(std::move(texture), e, Bytes(content), uint32_t(content.size()));
    }

    // The command must be reported as handled. That holds even when it has nothing to do, such as
    // an export before anything was shown.
    void Command(int id) { QVERIFY(preview->OnCommand(id)); }

private slots:
    // Create() has to succeed before a test touches the controls. The window is not shown here;
    // tests that need real geometry or input show it themselves.
    void init()
    {
        owner = std::make_unique<QWidget>();
        preview = std::make_unique<CPreviewDlg>(owner.get());
        QVERIFY(preview->Create());
    }

    // Runs after a failed test as well. The menu hook is global and may hold a lambda that refers
    // to a finished test's locals, so it is cleared before the next test; then the preview goes
    // before its parent.
    void cleanup()
    {
        SetTrackPopupMenuFunction({});
        preview.reset();
        owner.reset();
    }

    void startsHiddenWithBothControlsFillingASquareClientArea()
    {
        QVERIFY(!preview->isVisible());
        QCOMPARE(preview->windowTitle(), QString("Preview"));
        QVERIFY(preview->windowFlags() & Qt::Tool);
        QCOMPARE(preview->parentWidget(), owner.get());
        // isHidden() asks whether the control was hidden explicitly. isVisible() would be false
        // for both here, because their window is not on screen yet.
        QVERIFY(!preview->imageCtrl()->isHidden());
        QVERIFY(!preview->dumpCtrl()->isHidden());
        QCOMPARE(preview->background(), int32_t(PreviewBackground::Check));

        CDumpCtrl* dump = preview->dumpCtrl();
        QCOMPARE(dump->GetDumpStyle(), PreviewDumpStyle(kDefaultDumpStyle));
        QCOMPARE(dump->model().NonPrintableChar(), u'.');
        QCOMPARE(QString::fromStdU16String(dump->model().TooltipFormat()), QString(kPreviewTooltipFormat));

        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
        // 258 is a client area of 256 plus a one-pixel frame on each side. Both controls get the
        // same full rectangle and lie on top of each other, so what is seen depends on which one
        // is hidden.
        QCOMPARE(preview->size(), QSize(258, 258));
        QCOMPARE(preview->minimumSize(), QSize(258, 258));
        QCOMPARE(preview->imageCtrl()->geometry(), QRect(0, 0, 258, 258));
        QCOMPARE(dump->geometry(), QRect(0, 0, 258, 258));

        preview->resize(400, 310);
        QCOMPARE(preview->imageCtrl()->geometry(), QRect(0, 0, 400, 310));
        QCOMPARE(dump->geometry(), QRect(0, 0, 400, 310));
        // 100 is below the minimum, so the window stops at 258 instead of following the request.
        preview->resize(100, 100);
        QCOMPARE(preview->size(), QSize(258, 258));
    }

    void bothControlsFrameA256PixelClientArea()
    {
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
        CDumpCtrl* dump = preview->dumpCtrl();
        CImagePreviewStatic* view = preview->imageCtrl();
        QVERIFY(dump->HasBorder());
        QVERIFY(view->HasBorder());
        QCOMPARE(dump->ClientRect(), QRect(1, 1, 256, 256));
        QCOMPARE(view->ClientRect(), QRect(1, 1, 256, 256));
        const QRgb frame = preview->palette().color(QPalette::Active, QPalette::WindowText).rgb();

        // The dump lays itself out in the client area.
        const std::vector<uint8_t> bytes(4000, 0x41);
        preview->ShowData(Entry(1, Unknown, 4000), Bytes(bytes), 4000);
        // The grab covers the whole widget, frame included, so its pixels run from 0 to 257 in
        // both directions and 257 is the right edge of the frame.
        const QImage dumpPicture = dump->grab().toImage();
        QCOMPARE(dumpPicture.pixel(0, 0), frame);
        QCOMPARE(dumpPicture.pixel(257, 128), frame);
        // The layout counts from the client area's own corner: its right edge is 256, while the
        // same edge is 257 in widget coordinates.
        QCOMPARE(dump->model().geometry.dataArea.right, 256);
        QCOMPARE(dump->model().geometry.dataArea.bottom, 256);

        // The image view: a 256 x 256 image fits the client area; one pixel
        // wider needs the horizontal bar, inside the frame.
        const int sh = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->horizontalBar());
        QImage fits(256, 256, QImage::Format_ARGB32);
        fits.fill(Qt::red);
        QImage wide(257, 16, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        // ShowData left the image view hidden. SetImage is called on the view directly, without
        // ShowImage to switch the controls, so the switch is made by hand.
        dump->hide();
        view->show();
        view->SetImage(&fits);
        QImage picture = view->grab().toImage();
        QVERIFY(view->horizontalBar()->isHidden());
        QVERIFY(view->verticalBar()->isHidden());
        QCOMPARE(view->viewWidth(), 256);
        QCOMPARE(view->viewHeight(), 256);
        QCOMPARE(picture.pixel(0, 0), frame);
        QCOMPARE(picture.pixel(257, 257), frame);
        // With the frame at 0 and 257, the image fills pixels 1 to 256. Checking both corners
        // would reveal a picture shifted or cut by a single pixel.
        QCOMPARE(picture.pixel(1, 1), QColor(Qt::red).rgb());
        QCOMPARE(picture.pixel(256, 256), QColor(Qt::red).rgb());

        view->SetImage(&wide);
        picture = view->grab().toImage();
        QVERIFY(!view->horizontalBar()->isHidden());
        QVERIFY(view->verticalBar()->isHidden());
        // The client area ends just before y = 257, so a bar of height sh starts at 257 - sh. With
        // a height of 14, for example, it would cover rows 243 to 256, leave row 257 to the frame
        // and leave 242 rows for the image.
        QCOMPARE(view->horizontalBar()->geometry(), QRect(1, 257 - sh, 256, sh));
        QCOMPARE(view->viewWidth(), 256);
        QCOMPARE(view->viewHeight(), 256 - sh);
        // The image is 16 rows high and starts at y = 1, so row 16 is its last and row 17 already
        // shows the area beside it.
        QCOMPARE(picture.pixel(1, 16), QColor(Qt::red).rgb());
        QCOMPARE(picture.pixel(1, 17), view->palette().color(QPalette::Button).rgb());
        // The view works with the pointer it was given, and `wide` is a local about to go out of
        // scope, so the view has to let go of it first.
        view->SetImage(nullptr);
    }

    void showImageAndShowDataSwitchControlsAndTitle()
    {
        ShowTexture(Entry(0, ATEXDXT1, 1234));
        // The standard text, then the image's size and zoom.
        QCOMPARE(preview->windowTitle(), QString("Preview (# 0 Type: ATEXDXT1 Size: 1234) 16 \u00d7 16, 100 %"));
        QVERIFY(!preview->imageCtrl()->isHidden());
        QVERIFY(preview->dumpCtrl()->isHidden());
        // Both calls must give the same pointer: the view displays the preview's own image, not a
        // second one.
        QCOMPARE(preview->imageCtrl()->image(), preview->image());
        QCOMPARE(preview->image()->size(), QSize(16, 16));
        // The hidden dump holds the texture's own bytes.
        const std::vector<uint8_t> texture = TextureContent();
        const std::span<const uint8_t> held = preview->dumpCtrl()->model().Data();
        QCOMPARE(std::vector<uint8_t>(held.begin(), held.end()), texture);
        // Equal addresses, not just equal bytes: the dump reads the memory that the preview holds,
        // so that content has to stay alive as long as the dump shows it.
        QCOMPARE(held.data(), preview->content().data());

        const std::vector<uint8_t> text = {';', '*', '*', '*', ' ', 'h', 'i'};
        preview->ShowData(Entry(41, Text, 99), Bytes(text), uint32_t(text.size()));
        QCOMPARE(preview->windowTitle(), QString("Preview (# 41 Type: Text Size: 99)"));
        QVERIFY(preview->imageCtrl()->isHidden());
        QVERIFY(!preview->dumpCtrl()->isHidden());
        const std::span<const uint8_t> shown = preview->dumpCtrl()->model().Data();
        QCOMPARE(std::vector<uint8_t>(shown.begin(), shown.end()), text);
        QVERIFY(preview->image() != nullptr); // kept until the next texture

        // An empty buffer must clear the dump. Otherwise the seven text bytes from before would
        // stay under the new entry's title.
        preview->ShowData(Entry(2, Unknown, 0), ByteBuffer(), 0);
        QCOMPARE(preview->dumpCtrl()->model().Data().size(), size_t(0));
        QCOMPARE(preview->windowTitle(), QString("Preview (# 2 Type: Unknown Size: 0)"));
    }

    void imagePopupMarksTheBackgroundAndItsItemsSetIt()
    {
        ShowTexture(Entry(3, ATEXDXT5, 100));
        PopupMenu m = preview->CreateContextMenu();
        QVERIFY(m.popup);
        QCOMPARE(m.popup->title(), QString("Image"));
        // The standard items, then the image view's own after a separator.
        QCOMPARE(Describe(m.popup),
            QStringList({"Background:", "  None 32776", "  White 32773", "  Grey 32775", "  Black 32772",
                "  Check 32774 *", "Export Image... 32779", "---", "Zoom In\tCtrl+= 32850", "Zoom Out\tCtrl+- 32851",
                "Actual Size (100 %)\tCtrl+0 32852", "Fit to Window\tF 32853", "Channels:", "  RGBA\tN 32854 *",
                "  RGB without Alpha\tC 32855", "  Alpha as Grey\tA 32856", "  Red\tR 32857", "  Green\tG 32858",
                "  Blue\tB 32859", "Copy Image\tCtrl+C 32860"}));

        // Ids and background numbers run in different orders: 32773 is 0, 32772 is 1, 32775 is 2,
        // 32774 is 3 and 32776 is 4. Deriving one from the other by subtraction would go wrong.
        // Check comes last because the marks tested after the loop expect 32774.
        const struct {
            int command;
            int32_t background;
        } choices[] = {{32775, 2}, {32772, 1}, {32773, 0}, {32776, 4}, {32774, 3}};
        for (const auto& c : choices) {
            Command(c.command);
            QCOMPARE(preview->background(), c.background);
            // Number 4, "None", is represented by having no brush at all, so code using the brush
            // must allow for null.
            QCOMPARE(preview->imageCtrl()->backgroundBrush() == nullptr, c.background == 4);
            PopupMenu again = preview->CreateContextMenu();
            // 32854 is the RGBA channel item. It stays checked through each round, which shows
            // that choosing a background leaves the channel choice alone, and no second background
            // is marked.
            QCOMPARE(Checked(again.popup), QStringList({QString::number(c.command), "32854"}));
        }

        // The view's items act on the view and carry its state.
        Command(ID_CHANNELS_ALPHA);
        Command(ID_IMAGE_FITTOWINDOW);
        QCOMPARE(preview->imageCtrl()->channels(), ImageChannels::Alpha);
        // Fit to Window and the channel are independent marks, so both appear beside the
        // background. The channel choice is exclusive: 32854 is gone now that 32856 is set.
        QCOMPARE(Checked(preview->CreateContextMenu().popup), QStringList({"32774", "32853", "32856"}));
        m = preview->CreateContextMenu();
        // Zooming by hand ends fit-to-window mode; the two cannot hold together.
        FindMenuItem(m.popup, ID_IMAGE_ZOOMIN)->trigger();
        QVERIFY(!preview->imageCtrl()->fitToWindow());
        FindMenuItem(m.popup, ID_CHANNELS_RGBA)->trigger();
        QCOMPARE(preview->imageCtrl()->channels(), ImageChannels::Rgba);
        Command(ID_IMAGE_ACTUALSIZE);
        QCOMPARE(preview->imageCtrl()->zoom(), 1.0);

        // A chosen item reaches the preview through the menu.
        m = preview->CreateContextMenu();
        // Unlike Command(), which calls OnCommand directly, triggering the action also tests the
        // connection from the menu item to the preview.
        FindMenuItem(m.popup, ID_BACKGROUND_GREY)->trigger();
        QCOMPARE(preview->background(), int32_t(PreviewBackground::Grey));

        // The choice outlives a hex entry.
        preview->ShowData(Entry(4, FFNA, 3), Bytes({1, 2, 3}), 3);
        ShowTexture(Entry(5, ATEXDXT1, 100));
        QCOMPARE(preview->imageCtrl()->backgroundBrush()->color(), QColor(0x80, 0x80, 0x80));
    }

    void hexPopupMarksTheColumnsAndTogglesStyleBits()
    {
        preview->ShowData(Entry(1, FFNA, 8), Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 8);
        PopupMenu m = preview->CreateContextMenu();
        QVERIFY(m.popup);
        QCOMPARE(m.popup->title(), QString("Hex"));
        // The standard items first, then the additions with their own ids.
        const QStringList described = Describe(m.popup);
        // The first 17 lines are the export item, a separator, the Columns heading with seven
        // items and the Header heading with six. Splitting the list here lets the additions be
        // checked separately.
        QCOMPARE(described.mid(0, 17),
            QStringList({"Export Raw Data... 32780", "---", "Columns:", "  Show Address 32782 *", "  Show Hex 32783 *",
                "  Show Decimal 32784", "  Show Binary 32786", "  Show Octal 32785", "  Show Ascii 32787 *",
                "  Show Header  32788", "Header:", "  Show Address 32790 *", "  Show Hex 32791 *",
                "  Show Decimal 32792", "  Show Binary 32794", "  Show Octal 32795", "  Show Ascii 32796"}));
        QCOMPARE(described.mid(17),
            QStringList(
                {"---", "Row Width:", "  Automatic 32900 *", "  8 Bytes 32901", "  16 Bytes 32902", "  32 Bytes 32903",
                    "16-Bit Items 32904", "Little-Endian 32905", "Text View 32906", "---", "Copy as Hex\tCtrl+C 32907",
                    "Copy as Text\tCtrl+Shift+C 32908", "Find...\tCtrl+F 32909", "Go to Address...\tCtrl+G 32910"}));

        CDumpCtrl* dump = preview->dumpCtrl();
        // The style is a bit set, and the loop compares with this starting value, so it need not
        // know which bits are on by default.
        const uint32_t initial = dump->GetDumpStyle();
        const struct {
            int command;
            uint32_t bit;
        } items[] = {{32782, DUMP_COL_ADDR}, {32783, DUMP_COL_HEX}, {32784, DUMP_COL_DEC}, {32786, DUMP_COL_BIN},
            {32785, DUMP_COL_OCT}, {32787, DUMP_COL_ASCII}, {32788, DUMP_COL_TITLES}, {32790, DUMP_HDR_ADDR},
            {32791, DUMP_HDR_HEX}, {32792, DUMP_HDR_DEC}, {32794, DUMP_HDR_BIN}, {32795, DUMP_HDR_OCT},
            {32796, DUMP_HDR_ASCII}};
        for (const auto& item : items) {
            // For example, Show Decimal starts unchecked: its bit is clear, the first command sets
            // it and checks the item, the second clears it again. Show Address goes the opposite
            // way.
            const bool wasChecked = Checked(preview->CreateContextMenu().popup).contains(QString::number(item.command));
            QCOMPARE(wasChecked, (initial & item.bit) != 0);
            Command(item.command);
            // Comparing the whole style with an exclusive-or proves that the command flipped its
            // own bit and touched no other.
            QCOMPARE(dump->GetDumpStyle(), initial ^ item.bit);
            QCOMPARE(Checked(preview->CreateContextMenu().popup).contains(QString::number(item.command)), !wasChecked);
            // The second command undoes the first, so each row starts from `initial` again and an
            // error in one does not spill into the next.
            Command(item.command);
            QCOMPARE(dump->GetDumpStyle(), initial);
        }

        // Through the menu: "Show Binary" is 0x8 although it stands before
        // "Show Octal" (0x10).
        m = preview->CreateContextMenu();
        FindMenuItem(m.popup, ID_COLUMNS_SHOWBINARY)->trigger();
        QCOMPARE(dump->GetDumpStyle(), initial | DUMP_COL_BIN);
        m = preview->CreateContextMenu();
        FindMenuItem(m.popup, ID_COLUMNS_SHOWOCTAL)->trigger();
        // Columns are not exclusive: the binary bit set a moment ago stays on beside the octal
        // one.
        QCOMPARE(dump->GetDumpStyle(), initial | DUMP_COL_BIN | DUMP_COL_OCT);
    }

    void rightClickOffersThePopupOfTheVisibleControl()
    {
        QStringList offered;
        // The hook notes the title of the offered menu instead of opening it, so the test does not
        // wait for somebody to choose an item. It refers to `offered`, a local, and is therefore
        // removed in cleanup().
        SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) { offered << popup.title(); });
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
        // sendEvent delivers before it returns, so `offered` is up to date after each click
        // without running the event loop.
        auto rightClick = [&](QWidget* w) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(w, &event);
        };
        ShowTexture(Entry(0, ATEXDXT1, 10));
        rightClick(preview->imageCtrl());
        preview->ShowData(Entry(1, Text, 2), Bytes({'h', 'i'}), 2);
        rightClick(preview->dumpCtrl());
        // ShowData already hid the image view, so now neither control is showing. The click on the
        // window itself must add nothing: the list stays at two titles and no popup is created.
        preview->dumpCtrl()->hide();
        rightClick(preview.get());
        QCOMPARE(offered, QStringList({"Image", "Hex"}));
        QVERIFY(!preview->CreateContextMenu().popup);
    }

    void exportCommandsWriteWhatThePreviewHolds()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = QString::fromStdString(dir.path().string());
        preview->SetSaveFileDialog(&dialog);

        // Nothing shown yet: neither command asks for a file.
        Command(ID_IMAGE_EXPORTIMAGE);
        Command(ID_HEX_EXPORTRAWDATA);
        QVERIFY(dialog.requests.empty());

        // A texture: the raw export writes the texture's own bytes.
        ShowTexture(Entry(0, ATEXDXT1, 1234));
        // The dump is hidden while a texture is shown, yet the raw export works, because the
        // texture's bytes are held alongside the picture.
        Command(ID_HEX_EXPORTRAWDATA);
        Command(ID_IMAGE_EXPORTIMAGE);
        QCOMPARE(dialog.requests.size(), size_t(2));
        // The suggested name is index, underscore and type, without an extension. The extension
        // appears in the written file: .raw for the bytes, .png for the picture.
        QCOMPARE(dialog.requests[0].fileName, QString("0_ATEXDXT1"));
        QCOMPARE(test::ReadFileBytes(dir.path() / "0_ATEXDXT1.raw"), TextureContent());
        QCOMPARE(QImage(QDir(dialog.folder).filePath("0_ATEXDXT1.png")).size(), QSize(16, 16));

        // JPEG has no alpha: transparent pixels take the chosen background
        // (white here) instead of black.
        DecodedTexture clear = test::DecodeTextureBitmap(TransparentContent());
        QVERIFY(!clear.empty());
        // The length of 0 does no harm here, since only the decoded picture is exported.
        preview->ShowImage(std::move(clear), Entry(9, ATEXDXT5, 50), Bytes(TransparentContent()), 0);
        // The background is chosen after the image is shown and before the export, which must read
        // the current choice when it writes the file.
        Command(ID_BACKGROUND_WHITE);
        // The third filter gives the .jpg file checked below, while the first gave .png above.
        dialog.filterIndex = 3;
        Command(ID_IMAGE_EXPORTIMAGE);
        const QImage jpeg(QDir(dialog.folder).filePath("9_ATEXDXT5.jpg"));
        QCOMPARE(jpeg.size(), QSize(16, 16));
        // JPEG is lossy, so near-white is accepted rather than exactly 255. A black result would
        // be close to 0 and fail clearly.
        QVERIFY2(qGray(jpeg.pixel(8, 8)) > 245, qPrintable(QString::number(jpeg.pixel(8, 8), 16)));
        // Back to the first filter, which for the sound is the mp3 one; the scripted dialog keeps
        // its index between requests.
        dialog.filterIndex = 1;

        // Then a sound: its bytes, its name, its filter.
        preview->ShowData(Entry(7, Sound, 4), Bytes({'I', 'D', '3', 0}), 4);
        Command(ID_HEX_EXPORTRAWDATA);
        QCOMPARE(dialog.requests.back().filters.at(0).first, QString("mp3 (.mp3)"));
        QCOMPARE(test::ReadFileBytes(dir.path() / "7_Sound.mp3"), std::vector<uint8_t>({'I', 'D', '3', 0}));
    }

    void aDdsImageOffersItsRawDataInTheImagePopup()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = QString::fromStdString(dir.path().string());
        preview->SetSaveFileDialog(&dialog);
        const std::vector<uint8_t> file
            = EncodeDds(MakeSamplePicture(SamplePicture::Shapes, 12, 10), 12, 10, DdsA8R8G8B8());
        std::optional<TexturePixels> pixels = DecodeDds(file);
        QVERIFY(pixels);
        // The pixels are moved into the bitmap, so `pixels` must not be read afterwards. `file`
        // stays intact and serves as the expected export.
        preview->ShowImage(WrapTexturePixels(std::move(*pixels)), Entry(6, DDS, int32_t(file.size())), Bytes(file),
            uint32_t(file.size()));

        // Right after the standard "Export Image...", before the view's items.
        PopupMenu m = preview->CreateContextMenu();
        QVERIFY(m.popup);
        const QStringList items = Describe(m.popup);
        const qsizetype image = items.indexOf("Export Image... 32779");
        QVERIFY(image >= 0);
        // The place is checked relative to "Export Image...", so items added further up do not
        // matter. value() gives an empty string past the end, turning a missing item into a failed
        // comparison instead of an invalid access.
        QCOMPARE(items.value(image + 1), QString("Export Raw Data... %1").arg(ID_IMAGE_EXPORTRAWDATA));
        QCOMPARE(items.value(image + 2), QString("---"));
        FindMenuItem(m.popup, ID_IMAGE_EXPORTRAWDATA)->trigger();
        QCOMPARE(dialog.requests.back().fileName, QString("6_DDS"));
        QCOMPARE(test::ReadFileBytes(dir.path() / "6_DDS.dds"), file);

        // Not for a texture container (its raw bytes are the list's command).
        ShowTexture(Entry(3, ATEXDXT5, 100));
        // FindMenuItem gives null when the menu has no such id, which is the result wanted here.
        QVERIFY(!FindMenuItem(preview->CreateContextMenu().popup, ID_IMAGE_EXPORTRAWDATA));
    }

    void channelViewsLeaveTheExportedImageAsDecoded()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = QString::fromStdString(dir.path().string());
        preview->SetSaveFileDialog(&dialog);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview.get()));

        // An uncompressed DDS file keeps every channel as given: the picture
        // has soft alpha and a clear hole.
        const std::vector<uint8_t> file
            = EncodeDds(MakeSamplePicture(SamplePicture::Shapes, 12, 10), 12, 10, DdsA8R8G8B8());
        std::optional<TexturePixels> pixels = DecodeDds(file);
        QVERIFY(pixels);
        // Decoded apart from the one shown, so that a view that changed the
        // shown pixels in place cannot change what the export is held to.
        // (A copy: the decoded bitmap uses the pixel memory of its texture.)
        const QImage expected
            = WrapTexturePixels(*DecodeDds(file)).bitmap->copy().convertToFormat(QImage::Format_ARGB32);
        preview->ShowImage(WrapTexturePixels(std::move(*pixels)), Entry(6, DDS, int32_t(file.size())), Bytes(file),
            uint32_t(file.size()));
        const QString png = QDir(dialog.folder).filePath("6_DDS.png");

        const struct {
            Qt::Key key;
            ImageChannels channels;
        } views[] = {{Qt::Key_R, ImageChannels::Red}, {Qt::Key_A, ImageChannels::Alpha},
            {Qt::Key_C, ImageChannels::Rgb}, {Qt::Key_B, ImageChannels::Blue}};
        // Each round goes straight from one channel view to the next without returning to RGBA, so
        // a change to the shared pixels would also carry over into later exports.
        for (const auto& v : views) {
            QTest::keyClick(preview->imageCtrl(), v.key);
            QCOMPARE(preview->imageCtrl()->channels(), v.channels);
            // grab() paints at once, so any work the view does for its channel picture has
            // happened before the export starts.
            preview->imageCtrl()->grab(); // painted in that view before the export
            // Each round writes the same file name. Without the removal, an export that wrote
            // nothing would pass on the previous round's picture.
            QFile::remove(png);
            Command(ID_IMAGE_EXPORTIMAGE);
            QCOMPARE(dialog.requests.back().fileName, QString("6_DDS"));
            const QImage written(png);
            QVERIFY2(!written.isNull(), qPrintable(png));
            QVERIFY(written.hasAlphaChannel());
            // QImage comparison also looks at the pixel format, and a loaded PNG may come in
            // another one, so both sides are brought to ARGB32 first.
            QCOMPARE(written.convertToFormat(QImage::Format_ARGB32), expected);
        }
    }

    // Each row runs closingHides() once with its own init() and cleanup(), so one way of closing
    // cannot affect the next.
    void closingHides_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Esc") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("close box") << 2;
    }

    void closingHides()
    {
        QFETCH(int, how);
        ShowTexture(Entry(0, ATEXDXT1, 10));
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
        if (how == 0)
            QTest::keyClick(preview.get(), Qt::Key_Escape);
        else if (how == 1)
            QTest::keyClick(preview.get(), Qt::Key_Return);
        else
            preview->close();
        QVERIFY(!preview->isVisible());
        // Closing hides the window without destroying it or dropping its content, so the owner can
        // keep its pointer and show the same preview again.
        QVERIFY(preview->image() != nullptr);
        preview->show();
        QVERIFY(preview->isVisible());
    }
};

QTEST_MAIN(PreviewDialogTest)
#include "preview_dialog_test.moc"
