// What the preview adds around its hex dump, driven with keys and menu
// commands as a user does: range selection, copying, the find bar, the
// go-to-address field, row width, 16-bit items and byte order, and the text
// view; and that none of it shows or changes anything until it is used.

#include "archive/ContentType.h"
#include "dumpctrl/model/DumpTypes.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "dumpctrl/widget/CNumEdit.h"
#include "dumpctrl/widget/DumpFindRunner.h"
#include "platform/TextureBitmap.h"
#include "preview/CDumpFindBar.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "preview/PreviewDumpTools.h"
#include "preview/model/PreviewCommands.h"
#include "res/ContextMenus.h"
#include "tests/support/qt/DecodeTextureBitmap.h"
#include "writer/TextureWriter.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

using namespace vm;

namespace {

// 39 bytes of script text in three lines; "Tide" at 5 and 32.
const char kScript[] = ";*** Tide\r\ngreet=Hi\tthere\r\nroom=Tide\x01\r\n";

ArchiveEntry Entry(int32_t index, int32_t type, int32_t size)
{
    ArchiveEntry e;
    e.index = index;
    e.size = size;
    StoreContentType(e, type);
    return e;
}

ByteBuffer Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return *ByteBuffer::CopyOf(std::vector<uint8_t>(p, p + size));
}

QRect ToQRect(const ViewRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, key, mods);
}

} // namespace

class PreviewDumpToolsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> owner;
    std::unique_ptr<CPreviewDlg> preview;
    CDumpCtrl* dump = nullptr;
    PreviewDumpTools* tools = nullptr;

    void ShowScript()
    {
        preview->ShowData(Entry(3, Text, 39), Bytes(kScript, std::strlen(kScript)), uint32_t(std::strlen(kScript)));
        dump->grab(); // lay out
    }

    // The selection as a pair.
    std::pair<int, int> Selection() const { return {dump->model().selection.start, dump->model().selection.end}; }

private slots:
    void init()
    {
        owner = std::make_unique<QWidget>();
        preview = std::make_unique<CPreviewDlg>(owner.get());
        QVERIFY(preview->Create());
        dump = preview->dumpCtrl();
        tools = preview->dumpTools();
        preview->show();
        QApplication::setActiveWindow(preview.get());
        QVERIFY(QTest::qWaitForWindowActive(preview.get()));
        ShowScript();
        dump->setFocus();
    }

    void cleanup()
    {
        SetTrackPopupMenuFunction({});
        preview.reset();
        owner.reset();
    }

    void nothingShowsUntilUsed()
    {
        QVERIFY(tools->findBar()->isHidden());
        QVERIFY(tools->textView()->isHidden());
        QVERIFY(!dump->isHidden());
        QCOMPARE(dump->geometry(), QRect(0, 0, 258, 258));
        QCOMPARE(dump->RowWidth(), 0);
        // The one change of the standard style word: range selection.
        QCOMPARE(dump->GetDumpStyle(), 0x490323u | DUMP_DRAG_SELECT);
    }

    void shiftKeysAndDraggingSelectRanges()
    {
        Key(dump, Qt::Key_Right, Qt::ShiftModifier);
        Key(dump, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(Selection(), std::make_pair(0, 2));
        const int perRow = dump->model().geometry.itemsPerRow;
        Key(dump, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(Selection(), std::make_pair(0, perRow + 2));
        Key(dump, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(Selection(), std::make_pair(0, 38));
        Key(dump, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(Selection(), std::make_pair(0, 0));
        // Without Shift the keys move the caret as before.
        Key(dump, Qt::Key_Right);
        Key(dump, Qt::Key_Right);
        QCOMPARE(Selection(), std::make_pair(2, 2));

        // A drag from item 5 to item 1 over the rows (inside the frame).
        const QPoint from = ToQRect(dump->model().GetCellRect(5, AREA_COL_HEX)).center() + QPoint(1, 1);
        const QPoint to = ToQRect(dump->model().GetCellRect(1, AREA_COL_ASCII)).center() + QPoint(1, 1);
        QMouseEvent move(QEvent::MouseMove, from, dump->mapToGlobal(from), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dump, &move);
        QTest::mousePress(dump, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent drag(QEvent::MouseMove, to, dump->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dump, &drag);
        QTest::mouseRelease(dump, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(Selection(), std::make_pair(1, 5));
        // Shift+Left goes on from the end the drag reached.
        Key(dump, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(Selection(), std::make_pair(0, 5));
    }

    void copyAsHexAndAsText()
    {
        // Items 0..3 ";***", then the second line with its tab.
        for (int i = 0; i < 3; ++i)
            Key(dump, Qt::Key_Right, Qt::ShiftModifier);
        Key(dump, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3B 2A 2A 2A"));
        Key(dump, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(";***"));

        // Line breaks and tabs are copied as they are; other control
        // characters as the dump's ".".
        dump->model().selection.start = dump->model().selection.anchor = 27; // "room=Tide\x01\r\n"
        dump->model().selection.end = 38;
        QVERIFY(tools->OnCommand(ID_HEX_COPYTEXT));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("room=Tide.\r\n"));
        dump->model().selection.start = dump->model().selection.anchor = 17;
        dump->model().selection.end = 20;
        QVERIFY(tools->OnCommand(ID_HEX_COPYHEX));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("48 69 09 74"));
    }

    void findBarFindsWrapsAndCloses()
    {
        Key(dump, Qt::Key_F, Qt::ControlModifier);
        CDumpFindBar* bar = tools->findBar();
        QVERIFY(!bar->isHidden());
        QCOMPARE(QApplication::focusWidget(), bar->patternEdit());
        QVERIFY(bar->patternEdit()->isClearButtonEnabled());
        // The dump gives the bar room at the bottom of the window.
        QCOMPARE(bar->geometry().bottom(), preview->height() - 1);
        QCOMPARE(dump->geometry().bottom() + 1, bar->geometry().top());

        QTest::keyClicks(bar->patternEdit(), QStringLiteral("Tide"));
        Key(dump, Qt::Key_Return);
        QCOMPARE(Selection(), std::make_pair(5, 8));
        QCOMPARE(bar->statusText(), QString());
        Key(dump, Qt::Key_F3);
        QCOMPARE(Selection(), std::make_pair(32, 35));
        Key(dump, Qt::Key_F3);
        QCOMPARE(Selection(), std::make_pair(5, 8));
        QCOMPARE(bar->statusText(), QStringLiteral("Wrapped around"));
        Key(dump, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(Selection(), std::make_pair(32, 35));

        // Hex bytes, then a typing error and a pattern that is not there.
        bar->SetMode(CDumpFindBar::HexMode);
        bar->patternEdit()->setText(QStringLiteral("09 74"));
        Key(dump, Qt::Key_Return);
        QCOMPARE(Selection(), std::make_pair(19, 20));
        bar->patternEdit()->setText(QStringLiteral("0G"));
        Key(dump, Qt::Key_Return);
        QCOMPARE(bar->statusText(), QStringLiteral("'G' is not a hexadecimal digit."));
        QCOMPARE(Selection(), std::make_pair(19, 20));
        bar->patternEdit()->setText(QStringLiteral("FF FE"));
        Key(dump, Qt::Key_Return);
        QCOMPARE(bar->statusText(), QStringLiteral("Not found"));

        // Esc closes the bar, not the window; the dump fills it again.
        Key(dump, Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QVERIFY(preview->isVisible());
        QCOMPARE(dump->geometry(), QRect(QPoint(0, 0), preview->size()));
        QCOMPARE(QApplication::focusWidget(), dump);
        // F3 with the bar closed opens it again.
        Key(dump, Qt::Key_F3);
        QVERIFY(!bar->isHidden());
    }

    void longFindRunsBesideTheWindowAndCanBeCancelled()
    {
        // Twice the size that searches on a worker, the match near the end.
        const size_t n = 2 * kBackgroundFindBytes;
        std::vector<uint8_t> bytes(n, 'a');
        const std::string needle = "needle";
        const int at = int(n) - 100;
        std::copy(needle.begin(), needle.end(), bytes.begin() + at);
        preview->ShowData(Entry(7, Unknown, int32_t(n)), *ByteBuffer::CopyOf(bytes), uint32_t(n));
        dump->grab();

        // The worker is held before each piece of the data until the test
        // lets it go or the search is given up.
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool release = false;
        int cancels = 0;
        dump->SetFindHooks({.beforePiece =
                                [&] {
                                    std::unique_lock<std::mutex> lock(mutex);
                                    const int seen = cancels;
                                    held = true;
                                    changed.notify_all();
                                    changed.wait(lock, [&] { return release || cancels != seen; });
                                },
            .cancelling =
                [&] {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++cancels;
                    changed.notify_all();
                }});
        // Whatever happens below, the worker goes before what it uses.
        const std::unique_ptr<void, std::function<void(void*)>> letGo(this, [&](void*) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                release = true;
                changed.notify_all();
            }
            dump->CancelFind();
            dump->SetFindHooks({});
        });
        // Starts a search and returns once the worker is held (the limit
        // only turns a search that never reaches the worker into a failure).
        auto startHeld = [&](auto start) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                held = release = false;
            }
            start();
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; });
        };
        CDumpFindBar* bar = tools->findBar();
        QSignalSpy finished(dump, &CDumpCtrl::findFinished);

        // The bar says it is searching and offers to cancel; Esc cancels
        // the search and leaves the bar open, the selection as it was.
        Key(dump, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(bar->patternEdit(), QString::fromStdString(needle));
        QVERIFY(startHeld([&] { Key(dump, Qt::Key_Return); }));
        QVERIFY(dump->FindRunning());
        QCOMPARE(bar->statusText(), QStringLiteral("Searching\u2026"));
        QVERIFY(bar->cancelButton()->isVisible());
        QCOMPARE(Selection(), std::make_pair(0, 0));
        Key(dump, Qt::Key_Escape);
        QVERIFY(!dump->FindRunning());
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->statusText(), QStringLiteral("Cancelled"));
        QVERIFY(!bar->cancelButton()->isVisible());
        QCOMPARE(Selection(), std::make_pair(0, 0));
        QCOMPARE(finished.count(), 1);

        // Let go, the search selects the match and scrolls to it, as a
        // short one does; the Cancel button does the same as Esc.
        finished.clear();
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        Key(dump, Qt::Key_Return);
        QVERIFY(finished.count() == 1 || finished.wait());
        QCOMPARE(Selection(), std::make_pair(at, at + int(needle.size()) - 1));
        QVERIFY(
            dump->model().view.topItem <= at && at < dump->model().view.topItem + dump->model().geometry.itemsPerPage);
        QCOMPARE(bar->statusText(), QString());
        QVERIFY(startHeld([&] { Key(dump, Qt::Key_F3, Qt::ShiftModifier); }));
        QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
        QVERIFY(!dump->FindRunning());
        QCOMPARE(bar->statusText(), QStringLiteral("Cancelled"));
        QCOMPARE(Selection(), std::make_pair(at, at + int(needle.size()) - 1));

        // A newer find replaces a running one; another entry and closing
        // the preview each give it up.
        QVERIFY(startHeld([&] { Key(dump, Qt::Key_F3); }));
        QVERIFY(startHeld([&] { Key(dump, Qt::Key_F3); }));
        QVERIFY(dump->FindRunning());
        QCOMPARE(bar->statusText(), QStringLiteral("Searching\u2026"));
        ShowScript();
        QVERIFY(!dump->FindRunning());
        QCOMPARE(bar->statusText(), QStringLiteral("Cancelled"));
        preview->ShowData(Entry(7, Unknown, int32_t(n)), *ByteBuffer::CopyOf(bytes), uint32_t(n));
        QVERIFY(startHeld([&] { Key(dump, Qt::Key_F3); }));
        preview->hide();
        QVERIFY(!dump->FindRunning());
    }

    void goToAddressField()
    {
        Key(dump, Qt::Key_Right);
        Key(dump, Qt::Key_G, Qt::ControlModifier);
        CNumEdit* editor = dump->editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("01")); // digits of the last address, 0x26
        QCOMPARE(editor->geometry(), ToQRect(dump->model().GetCellRect(1, AREA_COL_ADDR)).translated(1, 1));
        QTest::keyClicks(editor, QStringLiteral("1f"));
        Key(dump, Qt::Key_Return);
        QVERIFY(!dump->editor());
        QCOMPARE(Selection(), std::make_pair(0x1F, 0x1F));

        // Without the address column the field covers the start of the
        // caret's row.
        QVERIFY(preview->OnCommand(ID_COLUMNS_SHOWADDRESS));
        dump->grab();
        Key(dump, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(dump->editor());
        QCOMPARE(dump->editor()->geometry().left(), 1 + dump->model().geometry.charWidth / 2);
        Key(dump, Qt::Key_Escape);
        QVERIFY(!dump->editor());
        QVERIFY(preview->isVisible());
    }

    void rowWidthWordsAndByteOrderFromTheMenu()
    {
        auto checked = [this](int id) {
            PopupMenu m = preview->CreateContextMenu();
            return FindMenuItem(m.popup, id)->isChecked();
        };
        QVERIFY(checked(ID_HEX_ROWWIDTH_AUTO));
        const int narrow = preview->width();
        QVERIFY(preview->OnCommand(ID_HEX_ROWWIDTH_16));
        dump->grab();
        QCOMPARE(dump->model().geometry.itemsPerRow, 16);
        QVERIFY(preview->width() > narrow); // widened to fit the rows
        QVERIFY(checked(ID_HEX_ROWWIDTH_16));
        QVERIFY(!checked(ID_HEX_ROWWIDTH_AUTO));
        QVERIFY(preview->OnCommand(ID_HEX_ROWWIDTH_8));
        dump->grab();
        QCOMPARE(dump->model().geometry.itemsPerRow, 8);
        QVERIFY(preview->OnCommand(ID_HEX_ROWWIDTH_AUTO));
        dump->grab();
        QVERIFY(dump->model().geometry.itemsPerRow >= 16); // as many as the wider window holds

        // 16-bit items, little-endian: the style bits and their marks.
        const uint32_t style = dump->GetDumpStyle();
        QVERIFY(!checked(ID_HEX_WORDS));
        QVERIFY(preview->OnCommand(ID_HEX_WORDS));
        QCOMPARE(dump->GetDumpStyle(), style | DUMP_WORDS);
        QVERIFY(checked(ID_HEX_WORDS));
        QCOMPARE(dump->model().CellText(FMT_HEX, 0), u" 3B2A ");
        QVERIFY(preview->OnCommand(ID_HEX_LITTLEENDIAN));
        QVERIFY(checked(ID_HEX_LITTLEENDIAN));
        QCOMPARE(dump->model().CellText(FMT_HEX, 0), u" 2A3B ");
        // With 16-bit items, 8 bytes a row are 4 items.
        QVERIFY(preview->OnCommand(ID_HEX_ROWWIDTH_8));
        dump->grab();
        QCOMPARE(dump->model().geometry.itemsPerRow, 4);
        QVERIFY(preview->OnCommand(ID_HEX_WORDS));
        QVERIFY(preview->OnCommand(ID_HEX_LITTLEENDIAN));
        QCOMPARE(dump->GetDumpStyle(), style);
        QVERIFY(!checked(ID_HEX_WORDS));
        // The standard marks are untouched by all this.
        QCOMPARE(preview->hexChecks()[0], true);
    }

    void textView()
    {
        QVERIFY(preview->OnCommand(ID_HEX_TEXTVIEW));
        QPlainTextEdit* view = tools->textView();
        QVERIFY(!view->isHidden());
        QVERIFY(dump->isHidden());
        QCOMPARE(view->toPlainText(), QStringLiteral(";*** Tide\ngreet=Hi\tthere\nroom=Tide\uFFFD\n"));
        // Monospaced: every character as wide as any other (measured, since
        // fontconfig does not mark every monospaced font as such).
        const QFontMetrics metrics(view->font());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('.')), metrics.horizontalAdvance(QLatin1Char('M')));
        QCOMPARE(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->geometry(), QRect(QPoint(0, 0), preview->size()));

        // The "Hex" popup is still offered, with the view marked.
        PopupMenu m = preview->CreateContextMenu();
        QVERIFY(m.popup);
        QVERIFY(FindMenuItem(m.popup, ID_HEX_TEXTVIEW)->isChecked());
        QVERIFY(!FindMenuItem(m.popup, ID_HEX_COPYHEX)->isEnabled());

        // Find works in the text.
        Key(view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(tools->findBar()->patternEdit(), QStringLiteral("Tide"));
        Key(view, Qt::Key_Return);
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("Tide"));
        QCOMPARE(view->textCursor().selectionStart(), 5);
        Key(view, Qt::Key_F3);
        QCOMPARE(view->textCursor().selectionStart(), 30);
        Key(view, Qt::Key_Escape);

        // A right click on the text offers the "Hex" popup (the way back to
        // the dump), not the text field's own Copy and Select All; "Copy as
        // Text" copies the text's selection.
        std::map<int, bool> offered;
        SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) {
            for (QAction* a : popup.actions())
                if (!a->isSeparator() && !a->menu())
                    offered[a->data().toInt()] = a->isEnabled();
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view->viewport(), &click);
        SetTrackPopupMenuFunction({});
        QVERIFY(offered.count(ID_HEX_TEXTVIEW));
        QVERIFY(offered.count(ID_HEX_EXPORTRAWDATA));
        QVERIFY(offered[ID_HEX_COPYTEXT]);
        QGuiApplication::clipboard()->clear();
        QVERIFY(preview->OnCommand(ID_HEX_COPYTEXT));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tide"));

        // The same entry shown again (its content whole after its start) keeps
        // the text view; the next entry opens in the hex dump again, as does
        // any entry after an image or an entry without content.
        ShowScript();
        QVERIFY(!view->isHidden());
        const char next[] = "caf\xC3\xA9\rline";
        preview->ShowData(Entry(4, Text, 10), Bytes(next, 10), 10);
        QVERIFY(view->isHidden());
        QVERIFY(!dump->isHidden());
        QVERIFY(!tools->TextMode());
        QVERIFY(preview->OnCommand(ID_HEX_TEXTVIEW));
        QCOMPARE(view->toPlainText(), QStringLiteral("caf\u00E9\nline"));
        TextureContainerOptions options;
        options.variant = '1';
        const std::vector<uint8_t> texture
            = EncodeTexture(MakeSamplePicture(SamplePicture::Gradient, 8, 8), 8, 8, options);
        DecodedTexture decoded = test::DecodeTextureBitmap(texture);
        QVERIFY(!decoded.empty());
        preview->ShowImage(std::move(decoded), Entry(5, ATEXDXT1, 8), Bytes(texture.data(), texture.size()),
            uint32_t(texture.size()));
        QVERIFY(view->isHidden());
        QVERIFY(dump->isHidden());
        QVERIFY(!preview->imageCtrl()->isHidden());
        preview->ShowData(Entry(4, Text, 10), Bytes(next, 10), 10);
        QVERIFY(view->isHidden());
        QVERIFY(!dump->isHidden());
        // An entry without content hides it as well.
        QVERIFY(preview->OnCommand(ID_HEX_TEXTVIEW));
        preview->ShowEntry(Entry(6, MFTBase, 0), std::nullopt, DecodedTexture());
        QVERIFY(view->isHidden());
        QVERIFY(dump->isHidden());
        ShowScript();
        QVERIFY(view->isHidden());
        QVERIFY(!dump->isHidden());
        // On and off again for one entry.
        QVERIFY(preview->OnCommand(ID_HEX_TEXTVIEW));
        QVERIFY(!view->isHidden());
        QVERIFY(preview->OnCommand(ID_HEX_TEXTVIEW));
        QVERIFY(view->isHidden());
        QVERIFY(!dump->isHidden());
    }
};

QTEST_MAIN(PreviewDumpToolsTest)
#include "preview_dump_tools_test.moc"
