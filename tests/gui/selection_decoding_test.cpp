// Large selections are read and decoded off the interface thread: the
// preview says the entry is being decoded, shows the start of a large
// content in the hex dump while the rest is decoded, and then the entry; a
// newer selection wins; closing the window or opening another archive
// meanwhile is safe.

#include "archive/ContentType.h"
#include "archive/GrowingContent.h"
#include "browser/CVellumarkDlg.h"
#include "browser/SelectionLoader.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/MessageBoxService.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "res/ContextMenus.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QtTest>

using namespace vm;

namespace {

class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A script text of `size` bytes.
std::vector<uint8_t> LargeText(size_t size)
{
    const std::string line = ";*** the snows of the vale keep the old roads hidden until spring\n";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(line[i % line.size()]);
    return bytes;
}

// A DXT1 container header that claims width x height texels and holds none.
std::vector<uint8_t> ClaimingHeader(uint16_t width, uint16_t height)
{
    return {'A', 'T', 'E', 'X', 'D', 'X', 'T', '1', uint8_t(width), uint8_t(width >> 8), uint8_t(height),
        uint8_t(height >> 8), 8, 0, 0, 0, 0, 0, 0, 0};
}

WriterEntry Stored(std::vector<uint8_t> bytes)
{
    WriterEntry e;
    e.stored = std::move(bytes);
    return e;
}

enum Row { kSmall, kLargeText, kLargeTexture, kLargeBinary, kOtherTexture, kRowCount };

constexpr size_t kLargeTextBytes = size_t(12) << 20;

std::vector<WriterEntry> Entries()
{
    std::vector<WriterEntry> entries;
    entries.push_back(Stored(Bytes(";*** a short text")));
    WriterEntry text;
    text.stored = EncodeStream(LargeText(kLargeTextBytes), {.blockSizeCode = 0, .level = 1});
    text.compression = 8;
    entries.push_back(text);
    entries.push_back(Stored(ClaimingHeader(2048, 2048))); // 16 MiB of pixels
    std::vector<uint8_t> binary(size_t(9) << 20);
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = uint8_t(i * 7 + (i >> 12));
    entries.push_back(Stored(binary));
    entries.push_back(Stored(ClaimingHeader(2048, 1024))); // 8 MiB of pixels
    return entries;
}

ArchiveEntry Entry(int32_t index, int32_t type, int32_t storedSize)
{
    ArchiveEntry e;
    e.index = index;
    e.size = storedSize;
    StoreContentType(e, type);
    return e;
}

} // namespace

class SelectionDecodingTest : public QObject {
    Q_OBJECT

    test::TempDir dir;
    std::string path;
    SilentMessageBoxes boxes;
    std::unique_ptr<CVellumarkDlg> dlg;

    CPreviewDlg* preview() const { return dlg->previewWindow(); }
    bool Shows(int32_t index, PreviewState state) const
    {
        return preview()->entry() && preview()->entry()->index == index && preview()->state() == state;
    }

    // Whether the list's menu offers the two exports for the selected row.
    std::pair<bool, bool> ListExportsEnabled()
    {
        std::pair<bool, bool> enabled;
        SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) {
            for (QAction* a : popup.actions()) {
                if (a->data().toInt() == ID_FILELIST_EXPORTRAWDATA)
                    enabled.first = a->isEnabled();
                if (a->data().toInt() == ID_FILELIST_EXPORTIMAGE)
                    enabled.second = a->isEnabled();
            }
        });
        QWidget* viewport = dlg->entryList()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        SetTrackPopupMenuFunction({});
        return enabled;
    }

private slots:
    void initTestCase() { path = dir.Write("RV.dat", BuildArchiveBytes(Entries())); }

    void init()
    {
        dlg = std::make_unique<CVellumarkDlg>(CVellumarkDlg::Options {QString::fromStdString(path), &boxes, {}});
        dlg->OnInitDialog();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTRY_VERIFY(dlg->ScanFinished());
    }

    void cleanup() { dlg.reset(); }

    void aLargeTextureShowsThatItIsDecodingThenTheImage()
    {
        dlg->entryList()->selectRow(kLargeTexture);
        // At once: the entry, said to be decoding, with nothing to export yet.
        QVERIFY(preview()->isVisible());
        QVERIFY(Shows(kLargeTexture, PreviewState::Decoding));
        QCOMPARE(preview()->windowTitle(), QString("Preview (# 2 Type: ATEXDXT1 Size: 20) - decoding..."));
        auto* line = preview()->findChild<QLabel*>("noContent");
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), QString("Decoding entry 2..."));
        QCOMPARE(ListExportsEnabled(), std::make_pair(false, false));

        QTRY_VERIFY(Shows(kLargeTexture, PreviewState::Image));
        // The standard text, then the image's size and zoom.
        QCOMPARE(preview()->windowTitle(), QString("Preview (# 2 Type: ATEXDXT1 Size: 20) 2048 \u00d7 2048, 100 %"));
        QCOMPARE(preview()->image()->size(), QSize(2048, 2048));
        QVERIFY(!preview()->imageCtrl()->isHidden());
        QVERIFY(line->isHidden());
        QCOMPARE(ListExportsEnabled(), std::make_pair(true, true));
    }

    void aLargeContentIsShownWholeInTheDump()
    {
        for (Row row : {kLargeText, kLargeBinary}) {
            dlg->entryList()->selectRow(row);
            QVERIFY(Shows(row, PreviewState::Decoding));
            QTRY_VERIFY(Shows(row, PreviewState::Data));
            const std::span<const uint8_t> shown = preview()->dumpCtrl()->model().Data();
            if (row == kLargeText) {
                QCOMPARE(preview()->windowTitle().section(' ', 0, 4), QString("Preview (# 1 Type: Text"));
                const std::vector<uint8_t> expected = LargeText(kLargeTextBytes);
                QVERIFY(std::equal(shown.begin(), shown.end(), expected.begin(), expected.end()));
            } else {
                QCOMPARE(shown.size(), size_t(9) << 20);
                QCOMPARE(shown[12345], uint8_t(12345 * 7 + (12345 >> 12)));
            }
            QVERIFY(!preview()->dumpCtrl()->isHidden());
            QCOMPARE(ListExportsEnabled(), std::make_pair(true, false));
        }
    }

    void aNewerSelectionWins()
    {
        // A small entry selected while a texture decodes: shown at once, and
        // the texture never replaces it.
        dlg->entryList()->selectRow(kLargeTexture);
        dlg->entryList()->selectRow(kSmall);
        QVERIFY(Shows(kSmall, PreviewState::Data));
        QVERIFY(!dlg->selectionLoader()->Busy());
        // Another large one: the later one shows.
        dlg->entryList()->selectRow(kLargeTexture);
        dlg->entryList()->selectRow(kOtherTexture);
        QVERIFY(Shows(kOtherTexture, PreviewState::Decoding));
        QTRY_VERIFY(!dlg->selectionLoader()->Busy());
        QVERIFY(Shows(kOtherTexture, PreviewState::Image));
        QCOMPARE(preview()->image()->size(), QSize(2048, 1024));
        // A late result of the first never comes.
        QTest::qWait(50);
        QVERIFY(Shows(kOtherTexture, PreviewState::Image));
        // And one after the other, each waited for.
        for (Row row : {kLargeText, kLargeTexture, kLargeBinary, kSmall, kOtherTexture}) {
            dlg->entryList()->selectRow(row);
            QTRY_VERIFY(!dlg->selectionLoader()->Busy());
            QCOMPARE(preview()->entry()->index, int32_t(row));
            QVERIFY(preview()->state() == PreviewState::Data || preview()->state() == PreviewState::Image);
        }
    }

    void closingOrOpeningAnotherArchiveWhileDecodingIsSafe()
    {
        dlg->entryList()->selectRow(kLargeText);
        QVERIFY(Shows(kLargeText, PreviewState::Decoding));
        const std::string other = dir.Write("Other.dat", BuildArchiveBytes(std::vector<WriterEntry> {Entries()[0]}));
        QVERIFY(dlg->OpenArchive(QString::fromStdString(other)));
        QCOMPARE(preview()->state(), PreviewState::Empty);
        QVERIFY(!dlg->selectionLoader()->Busy());
        QTest::qWait(50);
        QCOMPARE(preview()->state(), PreviewState::Empty);

        QVERIFY(dlg->OpenArchive(QString::fromStdString(path)));
        QTRY_VERIFY(dlg->ScanFinished());
        for (Row row : {kLargeText, kLargeBinary, kLargeTexture}) {
            dlg->entryList()->selectRow(row);
            QVERIFY(Shows(row, PreviewState::Decoding));
            dlg->close();
            dlg.reset();
            init();
        }
    }

    // The preview on its own: the start of a content while it grows, then
    // the whole of it where the user has scrolled to.
    void theDumpShowsAGrowingContentAndKeepsItsPlace()
    {
        QWidget owner;
        CPreviewDlg alone(&owner);
        QVERIFY(alone.Create());
        alone.show();
        const ArchiveEntry text = Entry(7, Text, 300);
        alone.ShowDecoding(text);
        QCOMPARE(alone.windowTitle(), QString("Preview (# 7 Type: Text Size: 300) - decoding..."));
        QVERIFY(alone.dumpCtrl()->isHidden());

        auto growing = std::make_shared<GrowingContent>();
        QVERIFY(growing->Allocate(0x20000));
        std::span<uint8_t> bytes = growing->Writable();
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i);
        // Nothing ready yet: still the line; another entry's content: ignored.
        alone.ShowGrowingData(text, growing);
        QVERIFY(alone.dumpCtrl()->isHidden());
        growing->Publish(0x1000);
        alone.ShowGrowingData(Entry(8, Text, 300), growing);
        QVERIFY(alone.dumpCtrl()->isHidden());

        alone.ShowGrowingData(text, growing);
        CDumpCtrl* dump = alone.dumpCtrl();
        QVERIFY(!dump->isHidden());
        QCOMPARE(dump->model().Data().size(), size_t(0x1000));
        QCOMPARE(int(dump->model().Digits()[FMT_ADDRESS]), 5); // laid out for 0x20000 bytes
        QVERIFY(alone.windowTitle().endsWith(" - decoding..."));
        // Nothing to export until it is whole.
        QVERIFY(!alone.CanExportRawData());
        dump->model().view.topItem = 0x200;
        growing->Publish(0x8000);
        alone.ShowGrowingData(text, growing);
        QCOMPARE(dump->model().Data().size(), size_t(0x8000));
        QCOMPARE(dump->model().view.topItem, 0x200);

        // Whole: the same memory, taken over; the place stays.
        growing->Publish(0x20000);
        ByteBuffer whole = growing->Take();
        alone.ShowData(text, std::move(whole), 0x20000);
        QCOMPARE(alone.state(), PreviewState::Data);
        QCOMPARE(alone.windowTitle(), QString("Preview (# 7 Type: Text Size: 300)"));
        QCOMPARE(dump->model().Data().size(), size_t(0x20000));
        QCOMPARE(dump->model().view.topItem, 0x200);
        QCOMPARE(dump->model().Data()[0x1FFFF], uint8_t(0xFF));
        QVERIFY(alone.CanExportRawData());

        // Decoding the next entry lets go of this one at once.
        alone.ShowDecoding(Entry(9, NotRead, 5));
        QVERIFY(alone.content().empty());
        QVERIFY(alone.dumpCtrl()->model().Data().empty());
        QVERIFY(!alone.CanExportRawData());
        QCOMPARE(alone.windowTitle(), QString("Preview (# 9 Type:  Size: 5) - decoding..."));
    }
};

QTEST_MAIN(SelectionDecodingTest)
#include "selection_decoding_test.moc"
