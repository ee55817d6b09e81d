// Selecting an entry in the main window's list: it is read (and classified
// at once when the scan has not reached it), decoded when it is a texture,
// and shown in the preview; the list's context menu exports through the
// preview.

#include "archive/ContentType.h"
#include "browser/CStatusLabel.h"
#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "common/Win32Text.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/TextureBitmap.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "preview/model/PreviewCommands.h"
#include "tests/support/TestFiles.h"
#include "tests/support/qt/ScriptedSaveFileDialog.h"
#include "texture/DdsDecoder.h"
#include "writer/ArchiveWriter.h"
#include "writer/DdsWriter.h"
#include "writer/TextureWriter.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

using namespace vm;

namespace {

// Records what would have been shown.
class SilentMessageBoxes : public MessageBoxService {
public:
    // One call to Show; the parent widget is the only argument not kept.
    struct Shown {
        QString text;
        QString caption;
        MessageIcon icon;
    };
    // Returns at once instead of opening a modal box, so an error raised inside a selection or an
    // export cannot block the test waiting for a click.
    void Show(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override
    {
        shown.push_back({text, caption, icon});
    }
    // Oldest first. The test object keeps one SilentMessageBoxes for all its slots and nothing
    // empties this between them, so a slot that counts boxes clears it first.
    std::vector<Shown> shown;
};

// The variant character ends up in the type name the window shows: '1' gives ATEXDXT1, 'A' gives
// ATEXDXTA.
std::vector<uint8_t> Texture(char variant)
{
    TextureContainerOptions options;
    options.variant = variant;
    return EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 16, 16), 16, 16, options);
}

// Leaves the compression at WriterEntry's default; a caller wanting another value sets it on the
// result. A content flag of 0 makes the entry one that the window lists as MFTBase and treats as
// having no content, whatever bytes are stored.
WriterEntry Stored(std::vector<uint8_t> bytes, uint8_t contentFlag = 1)
{
    WriterEntry e;
    e.stored = std::move(bytes);
    e.contentFlag = contentFlag;
    return e;
}

// Copies by the string's length. A literal reaches it through std::string's constructor and so
// ends at its first zero byte; "ffna\x01\x02\x03" has none and gives 7 bytes, the size its title
// must show.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each value is at once the position in Entries(), the row of the unsorted list and the number in
// the preview's title ("# 3" for kBrokenTexture). The order must therefore match the push_back
// calls in Entries().
enum Row { kTexture, kText, kMft, kBrokenTexture, kFfna, kUndecodable, kRowCount };

// One entry of each kind the hand-off tells apart. The texture is padded to
// a stored size of 1234 bytes.
std::vector<WriterEntry> Entries()
{
    std::vector<uint8_t> texture = Texture('1');
    // The zeros added at the end do not disturb decoding: the tests still expect a 16 x 16 image,
    // while the title, the content size and the raw export count all 1234 bytes.
    texture.resize(1234, 0);
    std::vector<WriterEntry> entries;
    entries.push_back(Stored(texture));
    entries.push_back(Stored(Bytes(";*** the lore of the vale")));
    entries.push_back(Stored(Bytes("no content"), 0));
    entries.push_back(Stored(Texture('A'))); // a kind the decoder refuses
    entries.push_back(Stored(Bytes("ffna\x01\x02\x03")));
    entries.push_back(Stored({})); // a compressed stream too short to decode
    entries.back().compression = 8;
    return entries;
}

// Column 6 holds the type. An entry not yet classified gives an empty string, which is how a test
// sees that the scan has not reached it.
QString TypeCell(CVellumarkDlg& dlg, int row) { return dlg.entryModel()->index(row, 6).data().toString(); }

// Both start false, so an item absent from the menu reads the same as a disabled one. That no menu
// came up at all is told by the empty optional around this.
struct Offered {
    bool rawEnabled = false;
    bool imageEnabled = false;
};

} // namespace

// Each slot opens its own archive in a real main window, selects rows and looks at what the
// preview, the list's cells and the menus show; cleanup() destroys the window before the next slot
// writes RV.dat again. Members are destroyed in reverse order, so the window goes before the
// message boxes it points to and the folder holding its archive. Popup menus are caught by a hook
// and file dialogs are scripted, so that nothing waits for a user.
class BrowserSelectionTest : public QObject {
    Q_OBJECT

    test::TempDir dir;
    SilentMessageBoxes boxes;
    std::unique_ptr<CVellumarkDlg> dlg;

    // Writes the entries as RV.dat and initialises a window on it, without showing it. A test that
    // must act between the constructor and OnInitDialog() does these steps itself.
    void Open(const std::vector<WriterEntry>& entries)
    {
        const std::string path = dir.Write("RV.dat", BuildArchiveBytes(entries));
        dlg = std::make_unique<CVellumarkDlg>(CVellumarkDlg::Options {QString::fromStdString(path), &boxes, {}});
        dlg->OnInitDialog();
    }

    void ShowAndFinishScan()
    {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // QTRY_VERIFY keeps the event loop running while it polls, which lets the window handle
        // what the scan thread posts to it.
        QTRY_VERIFY(dlg->ScanFinished());
    }

    // What a right click on the list offers, or nothing.
    std::optional<Offered> RightClick()
    {
        std::optional<Offered> offered;
        // The hook stands in for the popup's own event loop, which would block until an item is
        // chosen. It runs inside sendEvent below, while the locals it captures by reference are
        // alive.
        SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) {
            Offered o;
            for (QAction* a : popup.actions()) {
                if (a->data().toInt() == ID_FILELIST_EXPORTRAWDATA)
                    o.rawEnabled = a->isEnabled();
                if (a->data().toInt() == ID_FILELIST_EXPORTIMAGE)
                    o.imageEnabled = a->isEnabled();
            }
            // Set only when the hook is called, so a right click that brings up no menu returns
            // nothing.
            offered = o;
        });
        QWidget* viewport = dlg->entryList()->viewport();
        // Only the context menu event is sent, with no mouse press before it, so the click does
        // not move the selection: the menu is for the row the test selected, not the one under (5,
        // 5).
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        // The hook must go before returning, since it refers to this function's locals.
        SetTrackPopupMenuFunction({});
        return offered;
    }

    // The items a right click on `target` offers, by command id, each with
    // whether it is enabled; empty when no menu comes up.
    static std::map<int, bool> RightClickItems(QWidget* target)
    {
        std::map<int, bool> items;
        SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) {
            // Separators and submenus are left out because they are no commands: without a number
            // of their own, their data would read as 0 and they would share one key in the map.
            for (QAction* a : popup.actions())
                if (!a->isSeparator() && !a->menu())
                    items[a->data().toInt()] = a->isEnabled();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        SetTrackPopupMenuFunction({});
        return items;
    }

private slots:
    // Qt Test calls this after each test function, also after one that failed.
    void cleanup() { dlg.reset(); }

    void selectionShowsTexturesAsImagesAndTheRestAsDump()
    {
        Open(Entries());
        ShowAndFinishScan();
        CPreviewDlg* preview = dlg->previewWindow();
        // The preview exists as soon as the window is initialised but stays hidden until an entry
        // is selected.
        QVERIFY(preview && !preview->isVisible());
        QCOMPARE(preview->parentWidget(), dlg.get());

        dlg->entryList()->selectRow(kTexture);
        // No events are processed between selecting and checking: the selection must read, decode
        // and show the entry before selectRow returns.
        QVERIFY(preview->isVisible());
        // The standard text, then the image's size and zoom.
        QCOMPARE(preview->windowTitle(), QString("Preview (# 0 Type: ATEXDXT1 Size: 1234) 16 \u00d7 16, 100 %"));
        // The list's first column counts from 1 where the title counts from 0, so the same entry
        // is "1" here and "# 0" there.
        QCOMPARE(dlg->entryModel()->index(kTexture, 0).data().toString(), QString("1"));
        QVERIFY(!preview->imageCtrl()->isHidden());
        QVERIFY(preview->dumpCtrl()->isHidden());
        QCOMPARE(preview->image()->size(), QSize(16, 16));
        QCOMPARE(preview->contentSize(), 1234u);

        dlg->entryList()->selectRow(kText);
        QCOMPARE(preview->windowTitle(), QString("Preview (# 1 Type: Text Size: 25)"));
        QVERIFY(!preview->dumpCtrl()->isHidden());
        QVERIFY(preview->imageCtrl()->isHidden());
        QCOMPARE(preview->dumpCtrl()->model().Data().size(), size_t(25));

        // No content: the preview says so for this entry, never showing the
        // entry selected before, and has nothing to export.
        dlg->entryList()->selectRow(kMft);
        // The size is still that of the stored bytes ("no content" is 10 characters), although the
        // entry counts as having no content.
        QCOMPARE(preview->windowTitle(), QString("Preview (# 2 Type: MFTBase Size: 10)"));
        QCOMPARE(preview->state(), PreviewState::NoContent);
        QVERIFY(preview->dumpCtrl()->isHidden() && preview->imageCtrl()->isHidden());
        QCOMPARE(preview->findChild<QLabel*>("noContent")->text(), QString("Entry 2 has no content."));
        QVERIFY(!preview->CanExportRawData() && !preview->CanExportImage());

        // A texture that does not decode: its bytes, and a title that says so.
        preview->hide();
        // The preview was hidden just before, so its being visible afterwards proves that this
        // selection brought it up again.
        dlg->entryList()->selectRow(kBrokenTexture);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(),
            QString("Preview (# 3 Type: ATEXDXTA Size: %1) - cannot be decoded").arg(Texture('A').size()));
        QVERIFY(!preview->dumpCtrl()->isHidden());
        QCOMPARE(preview->dumpCtrl()->model().Data().size(), Texture('A').size());
        QVERIFY(preview->CanExportRawData() && !preview->CanExportImage());

        dlg->entryList()->selectRow(kFfna);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), QString("Preview (# 4 Type: FFNA Size: 7)"));

        // A stream that does not decompress: this entry's state, not the FFNA
        // entry's bytes, and nothing to export.
        dlg->entryList()->selectRow(kUndecodable);
        // The two spaces after "Type:" surround an empty type name: nothing could be decoded, so
        // there is neither a type nor a size.
        QCOMPARE(preview->windowTitle(), QString("Preview (# 5 Type:  Size: 0)"));
        QCOMPARE(preview->state(), PreviewState::NoContent);
        QVERIFY(preview->dumpCtrl()->isHidden() && preview->imageCtrl()->isHidden());
        QCOMPARE(preview->findChild<QLabel*>("noContent")->text(),
            QString("The content of entry 5 cannot be read or decompressed."));
        QVERIFY(!preview->CanExportRawData() && !preview->CanExportImage());
    }

    void selectionClassifiesAnEntryBeforeTheScanReachesIt()
    {
        // An FFNA entry first, then texts. The test holds the archive's lock
        // (the interface thread's own reads take it again), so the scan
        // classifies nothing until the selection is done.
        std::vector<WriterEntry> entries;
        entries.push_back(Stored(Bytes("ffna....")));
        for (int i = 0; i < 40; ++i)
            entries.push_back(Stored(Bytes(";*** entry " + std::to_string(i))));
        const std::string path = dir.Write("RV.dat", BuildArchiveBytes(entries));
        dlg = std::make_unique<CVellumarkDlg>(CVellumarkDlg::Options {QString::fromStdString(path), &boxes, {}});
        // Taken before OnInitDialog(), so that the scan finds the lock held from its start; this
        // is why Open() is not used here. Should a check below fail, leaving the function releases
        // the lock before cleanup() destroys the window.
        std::unique_lock<std::recursive_mutex> holdScan(dlg->archive().lock());
        dlg->OnInitDialog();
        const ArchiveCounters& counters = dlg->archive().counters();

        QCOMPARE(TypeCell(*dlg, 40), QString());
        // Row 40 is the last of the 41 entries, ";*** entry 39", the one a scan from the front
        // would reach last.
        dlg->entryList()->selectRow(40);
        QCOMPARE(TypeCell(*dlg, 40), QString("Text"));
        // Its neighbour stays blank: selecting classifies the one entry, not those before it.
        QCOMPARE(TypeCell(*dlg, 39), QString());
        QCOMPARE(counters.textCount.load(), 1u);
        // One of 41 entries read is 2.439 %, shown as 2.44.
        QCOMPARE(dlg->statusLabel()->labelText(),
            QString("Files read: 1 (2.44%) | Textures: 0 | Text: 1 | Sounds: 0 | FFNA: 0 | MFTBase: 0 | Unknown: 0"));

        // The scan later skips it without counting it again.
        holdScan.unlock();
        QTRY_VERIFY(dlg->ScanFinished());
        // One entry counted by the selection and 40 by the scan. Counting the selected one twice
        // would give 42 files read and 41 texts.
        QCOMPARE(counters.filesRead.load(), 41u);
        QCOMPARE(counters.textCount.load(), 40u);
        QCOMPARE(counters.ffnaCount.load(), 1u);
    }

    void listMenuOffersExportsByEntryType()
    {
        Open(Entries());
        ShowAndFinishScan();
        QVERIFY(!RightClick()); // nothing selected: no menu

        // For kMft and kUndecodable the menu still comes up, with both exports disabled; only an
        // empty selection gives no menu.
        const struct {
            int row;
            bool raw, image;
        } cases[] = {{kMft, false, false}, {kTexture, true, true}, {kBrokenTexture, true, false}, {kText, true, false},
            {kFfna, true, false}, {kUndecodable, false, false}};
        for (const auto& c : cases) {
            dlg->entryList()->selectRow(c.row);
            const std::optional<Offered> offered = RightClick();
            QVERIFY(offered);
            QCOMPARE(offered->rawEnabled, c.raw);
            QCOMPARE(offered->imageEnabled, c.image);
        }
    }

    void listMenuCommandsExportWhatThePreviewHolds()
    {
        Open(Entries());
        ShowAndFinishScan();
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = QString::fromStdString(dir.path().string());
        // The preview is handed a pointer to this local, so exports may be triggered only while it
        // is in scope.
        dlg->previewWindow()->SetSaveFileDialog(&dialog);

        // Builds a new menu for each choice, because the enabled state of its items follows the
        // entry selected at that moment. Triggering a disabled action does nothing, so a wrongly
        // disabled item shows as a missing file.
        auto choose = [&](int id) {
            PopupMenu menu = dlg->CreateFileListMenu();
            QVERIFY(menu.popup);
            FindMenuItem(menu.popup, id)->trigger();
        };

        dlg->entryList()->selectRow(kTexture);
        choose(ID_FILELIST_EXPORTIMAGE);
        choose(ID_FILELIST_EXPORTRAWDATA);
        // With no typed name scripted, the file takes the suggested one: the entry's number, "_"
        // and its type, with the extension of the export's format.
        QCOMPARE(QImage(QDir(dialog.folder).filePath("0_ATEXDXT1.png")).size(), QSize(16, 16));
        QCOMPARE(test::ReadFileBytes(dir.path() / "0_ATEXDXT1.raw").size(), size_t(1234));

        // After a texture that failed to decode, the commands write that
        // entry's bytes, never the image shown before.
        dlg->entryList()->selectRow(kBrokenTexture);
        // OnExportImage() is called directly below, past the disabled menu item. An unchanged
        // count of requests shows that it gives up before asking for a file name.
        const size_t asked = dialog.requests.size();
        PopupMenu menu = dlg->CreateFileListMenu();
        QVERIFY(!FindMenuItem(menu.popup, ID_FILELIST_EXPORTIMAGE)->isEnabled());
        dlg->previewWindow()->OnExportImage();
        QCOMPARE(dialog.requests.size(), asked);
        choose(ID_FILELIST_EXPORTRAWDATA);
        QCOMPARE(dialog.requests.back().fileName, QString("3_ATEXDXTA"));
        QCOMPARE(test::ReadFileBytes(dir.path() / "3_ATEXDXTA.raw").size(), Texture('A').size());
    }

    // Regression: a failed export said nothing, and an export could replace
    // the archive being read (by any of its names).
    void aFailedExportSaysWhichFileAndWhyAndTheArchiveIsNeverItsTarget()
    {
        Open(Entries());
        ShowAndFinishScan();
        const std::filesystem::path archive = dir.path() / "RV.dat";
        const std::vector<uint8_t> archiveBytes = test::ReadFileBytes(archive);
        // Hard links are the same file under other names, so comparing paths would not recognise
        // the archive. One link has the extension of each kind of export.
        for (const char* name : {"RV.png", "RV.raw"})
            std::filesystem::create_hard_link(archive, dir.path() / name);
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = QString::fromStdString(dir.path().string());
        dlg->previewWindow()->SetSaveFileDialog(&dialog);
#ifdef _WIN32
        // The two systems describe a missing folder with different error codes, so the expected
        // text is fetched from the system rather than written out.
        const std::string kNoSuchFolder = win32::ErrorText(ERROR_PATH_NOT_FOUND);
#else
        const std::string kNoSuchFolder = std::strerror(ENOENT);
#endif
        const struct {
            int row;
            int command;
            const char* typed;
            const char* caption;
            std::string reason; // the system's text, in the user's language
        } cases[] = {
            {kTexture, ID_FILELIST_EXPORTIMAGE, "missing/tree.png", "Export Image", kNoSuchFolder},
            {kFfna, ID_FILELIST_EXPORTRAWDATA, "missing/4_FFNA.raw", "Export Raw Data", kNoSuchFolder},
            {kTexture, ID_FILELIST_EXPORTIMAGE, "RV.png", "Export Image", "it is the archive being read"},
            {kFfna, ID_FILELIST_EXPORTRAWDATA, "RV.raw", "Export Raw Data", "it is the archive being read"},
        };
        for (const auto& c : cases) {
            dlg->entryList()->selectRow(c.row);
            dialog.typedName = QString::fromUtf8(c.typed);
            // Emptied for each case, so that the count of 1 means exactly one box for this export.
            boxes.shown.clear();
            PopupMenu menu = dlg->CreateFileListMenu();
            FindMenuItem(menu.popup, c.command)->trigger();
            QCOMPARE(boxes.shown.size(), size_t(1));
            // Both values go into a single arg() call, which fills the places in one pass: a "%2"
            // inside the path would not be replaced. The separators are made native because the
            // message shows the path that way.
            QCOMPARE(boxes.shown[0].text,
                QStringLiteral("Cannot write \"%1\": %2")
                    .arg(QDir::toNativeSeparators(dialog.folder + "/" + QString::fromUtf8(c.typed)),
                        QString::fromStdString(c.reason)));
            QCOMPARE(boxes.shown[0].caption, QString(c.caption));
            QCOMPARE(boxes.shown[0].icon, MessageIcon::Error);
        }
        // Compared with the copy taken before the exports; writing through either link would have
        // changed these bytes too.
        QCOMPARE(test::ReadFileBytes(archive), archiveBytes);
        // The export must not create the missing folder either.
        QVERIFY(!QDir(dialog.folder + "/missing").exists());

        // A written export says nothing.
        dialog.typedName = QStringLiteral("fine.raw");
        boxes.shown.clear();
        // The last case left the FFNA entry selected, so this writes its seven bytes.
        dlg->previewWindow()->OnExportRawData();
        QVERIFY(boxes.shown.empty());
        QCOMPARE(test::ReadFileBytes(dir.path() / "fine.raw"), Bytes("ffna\x01\x02\x03"));
    }

    void ddsEntriesShowAsImagesUnlessTheirFormatIsNotDecoded()
    {
        // Sides that are not whole blocks, so that a decoder or a view
        // rounding them up shows.
        const std::vector<uint8_t> shapes = MakeSamplePicture(SamplePicture::Shapes, 18, 10);
        // Blocks are 4 x 4 pixels, so rounding up would turn 7 x 5 into 8 x 8, and 18 x 10 into 20
        // x 12.
        const std::vector<uint8_t> small = MakeSamplePicture(SamplePicture::Logo, 7, 5);
        // The 64 bytes given to ATI2 are what an 8 x 8 picture needs, four blocks of 16 bytes: the
        // file is complete and only its format keeps it from being shown as an image.
        const struct {
            const char* what;
            std::vector<uint8_t> file;
            QSize size; // empty: not decoded, shown as a dump
        } cases[] = {
            {"DXT1", EncodeDds(shapes, 18, 10, DdsFourCc("DXT1")), QSize(18, 10)},
            {"DXT5", EncodeDds(shapes, 18, 10, DdsFourCc("DXT5")), QSize(18, 10)},
            {"A8R8G8B8", EncodeDds(small, 7, 5, DdsA8R8G8B8()), QSize(7, 5)},
            {"ATI2", WriteDdsFile(8, 8, DdsFourCc("ATI2"), std::vector<uint8_t>(64, 0x5A)), QSize()},
        };
        std::vector<WriterEntry> entries;
        for (const auto& c : cases)
            entries.push_back(Stored(c.file));
        Open(entries);
        ShowAndFinishScan();
        CPreviewDlg* preview = dlg->previewWindow();

        for (int row = 0; row < int(std::size(cases)); ++row) {
            const auto& c = cases[row];
            // A default QSize is -1 x -1, which counts as empty.
            const bool decoded = !c.size.isEmpty();
            dlg->entryList()->selectRow(row);
            QVERIFY2(preview->isVisible(), c.what);
            // For an image the expected title goes on with the size, the control's texture variant
            // without its first four characters, and the zoom. A dump's title ends here.
            const QString plainTitle = QString("Preview (# %1 Type: DDS Size: %2)").arg(row).arg(c.file.size());
            // An image's size and zoom follow the standard text.
            if (decoded)
                QCOMPARE(preview->windowTitle(),
                    plainTitle + QString(" %1 \u00d7 %2").arg(c.size.width()).arg(c.size.height()) + " "
                        + preview->imageCtrl()->textureVariant().substr(4).c_str() + ", 100 %");
            else
                QCOMPARE(preview->windowTitle(), plainTitle);
            QCOMPARE(preview->state(), decoded ? PreviewState::Image : PreviewState::Data);
            QCOMPARE(preview->imageCtrl()->isHidden(), !decoded);
            QCOMPARE(preview->dumpCtrl()->isHidden(), decoded);

            const std::optional<Offered> list = RightClick();
            QVERIFY2(list, c.what);
            QCOMPARE(list->imageEnabled, decoded);
            QVERIFY2(list->rawEnabled, c.what);
            // The right click goes to whichever of the two controls is showing. The cast gives
            // both branches of the conditional the common type QWidget*.
            const std::map<int, bool> items
                = RightClickItems(decoded ? static_cast<QWidget*>(preview->imageCtrl()) : preview->dumpCtrl());
            QVERIFY2(!items.empty(), c.what);

            if (decoded) {
                // The picture the DDS decoder makes of the file, at its size.
                QCOMPARE(preview->image()->size(), c.size);
                // The expected picture comes from the same decoder, so this checks that the
                // preview shows its result unaltered, not that the decoding itself is right.
                const DecodedTexture expected = WrapTexturePixels(*DecodeDds(c.file));
                QCOMPARE(*preview->image(), *expected.bitmap);
                QVERIFY2(items.count(ID_IMAGE_EXPORTIMAGE) && items.at(ID_IMAGE_EXPORTIMAGE), c.what);
            } else {
                // The file's own bytes, which only the raw export writes.
                const std::span<const uint8_t> shown = preview->dumpCtrl()->model().Data();
                QCOMPARE(std::vector<uint8_t>(shown.begin(), shown.end()), c.file);
                QVERIFY(!preview->CanExportImage());
                // A missing item is as good as a disabled one here. The count comes first because
                // at() throws for a key that is not there.
                QVERIFY2(!items.count(ID_IMAGE_EXPORTIMAGE) || !items.at(ID_IMAGE_EXPORTIMAGE), c.what);
                QVERIFY2(items.count(ID_HEX_EXPORTRAWDATA) && items.at(ID_HEX_EXPORTRAWDATA), c.what);
            }
        }
    }

    void previewGoesWithTheMainWindow()
    {
        Open(Entries());
        // A QPointer turns null when its object is destroyed, so it can be asked about the preview
        // after the main window, its parent, has gone. A plain pointer could not.
        QPointer<CPreviewDlg> preview = dlg->previewWindow();
        QVERIFY(preview);
        dlg->entryList()->selectRow(kTexture);
        // The scan is not waited for, so the window may be destroyed while it still runs. The
        // reset in cleanup() then finds nothing left to do.
        dlg.reset();
        QVERIFY(preview.isNull());
    }
};

// Supplies a main() that creates the application object before the test object, as widgets cannot
// exist without one.
QTEST_MAIN(BrowserSelectionTest)
#include "browser_selection_test.moc"
