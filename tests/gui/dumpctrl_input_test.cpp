// The hex dump control driven like a user drives it: keys, clicks, drags,
// the wheel and the scroll bar, and the in-place editor (go-to-address field,
// value fields in each radix, the read-only rules, closing it from every
// place that does).

#include "dumpctrl/model/DumpLayout.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "dumpctrl/widget/CNumEdit.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <functional>
#include <utility>
#include <vector>

using namespace vm;

namespace {

// The style the preview gives the control: address, hexadecimal and
// character columns, address and hexadecimal header cells, separators,
// read-only, hot tracking.
constexpr uint32_t kPreviewStyle = 0x490323;

// The right and bottom of a ViewRect lie just outside it, while a QRect built from two points
// includes both. A ViewRect of 0, 0, 10, 20 becomes corners (0, 0) and (9, 19), which is again 10
// wide and 20 high.
QRect ToQRect(const ViewRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// The rectangle comes from the model's current geometry and scroll position, so paint after a
// change of style, size or top row before asking for it. In the address column an item stands for
// its whole row.
QPoint CellCenter(const CDumpCtrl& dump, int item, int area)
{
    return ToQRect(dump.model().GetCellRect(item, area)).center();
}

// Renders the control at once, even when it is hidden. The tests need this less for the picture
// than for the layout: painting is when the model's geometry is brought up to date.
void Paint(CDumpCtrl& dump) { dump.grab(); }

// Sends the event directly, so its effect is complete on return. A move has no button of its own;
// `buttons` says which are held, and a drag is recognised only if the left one is passed.
void Move(QWidget* w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// A user's double click: moved there, then press, release, press, double
// click, release.
void DoubleClick(QWidget* w, QPoint pos)
{
    Move(w, pos);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pos);
}

// The pixel delta is left empty, so only the angle counts: 120 is one notch, and a negative y
// rolls towards the user, which scrolls down.
void Wheel(QWidget* w, QPoint angleDelta)
{
    const QPointF pos(5, 5);
    QWheelEvent wheel(pos, w->mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
        false);
    QApplication::sendEvent(w, &wheel);
}

// Keys go where the keyboard focus is, as they do for a user.
QWidget* Focus() { return QApplication::focusWidget(); }

// Some widget must have the focus. Sending to the focus widget tests the focus as well: the same
// call reaches the open editor or, once that is closed, the rows.
void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Focus(), key, mods); }

void Type(const char* text) { QTest::keyClicks(Focus(), QString::fromLatin1(text)); }

} // namespace

// Each slot makes its own control and calls Setup, apart from the last, which wants a control that
// has not been painted. Most expectations are read from the model; the editor is checked as a
// widget too.
class DumpCtrlInputTest : public QObject {
    Q_OBJECT

private:
    // The control reads this buffer in place: a byte changed here after SetData shows up in the
    // next field opened. It must outlive the controls, and a resize that moves it needs a new
    // SetData.
    std::vector<uint8_t> data_;

    // A shown, active control of `count` bytes (byte i holds i & 0xFF) with
    // `style`, sized for 16 items per row and at least ten rows per page.
    void Setup(CDumpCtrl& dump, int count, uint32_t style, int perRow = 16)
    {
        data_.resize(static_cast<size_t>(count));
        for (size_t i = 0; i < data_.size(); ++i)
            data_[i] = static_cast<uint8_t>(i);
        dump.SetData(data_.data(), count);
        dump.SetDumpStyle(style, true);
        dump.resize(400, 300);
        // The first paint, at a provisional size, measures the character width, the row height and
        // the header; the search for a width below depends on them.
        Paint(dump);
        const DumpModel& m = dump.model();
        const int sb = dump.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &dump);
        int width = -1;
        // Finds the narrowest width that gives the wanted number of items per row by asking the
        // layout function itself, so the tests do not depend on the system's font. If no width
        // below 4000 fits, it stays -1 and the check fails.
        for (int w = 60; w < 4000 && width < 0; ++w) {
            std::array<ViewRect, kFormatCount> columns {};
            if (LayoutColumns({0, 0, w, 100}, m.geometry.charWidth, sb, style, m.Digits(), columns) == perRow)
                width = w;
        }
        // A failed check in here returns from Setup only; the calling test is marked as failed but
        // carries on.
        QVERIFY(width > 0);
        // Room for twelve rows and a quarter below the header, a little more than the ten the
        // tests rely on.
        dump.resize(width, m.geometry.contentTop + m.geometry.rowHeight / 4 + 12 * m.geometry.rowHeight);
        dump.show();
        // Keyboard focus belongs to the active window, so the window must be active before
        // setFocus and before keys are sent to the focus widget.
        QApplication::setActiveWindow(&dump);
        QVERIFY(QTest::qWaitForWindowActive(&dump));
        dump.setFocus();
        // Laid out again at the final size; until then the geometry still describes the
        // provisional one.
        Paint(dump);
        QCOMPARE(m.geometry.itemsPerRow, perRow);
        QVERIFY(m.geometry.itemsPerPage >= 10 * perRow);
    }

    // Writes the caret and the scroll position straight into the model, so a test starts from a
    // known state without going through the input code it checks. The three equal fields mean a
    // selection of one item. `top` should be the first item of a row. The paint makes cell
    // rectangles valid for the new top.
    static void SetCaret(CDumpCtrl& dump, int item, int top = 0)
    {
        DumpModel& m = dump.model();
        m.selection.start = m.selection.end = m.selection.anchor = item;
        m.view.topItem = top;
        dump.Invalidate();
        Paint(dump);
    }

    // Reads the colours of the active group, since an inactive window could use others.
    static QColor Base(const QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Base); }
    static QColor Text(const QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Text); }

private slots:
    void arrowsPagesHomeAndEnd()
    {
        CDumpCtrl dump;
        Setup(dump, 0x1234, kPreviewStyle);
        QCOMPARE(Focus(), &dump);
        DumpModel& m = dump.model();
        // Counted in items, not rows: twelve full rows of 16 make 192.
        const int page = m.geometry.itemsPerPage;
        const int count = 0x1234; // last row: 0x1230..0x1233

        struct Case {
            const char* what;
            int caret, top;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int caretAfter;
            int topAfter; // -1: only the caret's row must be visible
        };
        // The top that puts the last row at the bottom of the page is 0x1230 + 16 - page; with a
        // page of 192 that is 0x1180. Down from 0x1225 would reach 0x1235, past the last item
        // 0x1233, so the caret stays and only the view moves. Page down from 5 lands on the first
        // row below the page, so the view scrolls by just one row, to 16. Page up from 21 has less
        // than a page above it and goes to 21 % 16 = 5.
        const Case cases[] = {
            {"left on item 0 scrolls it into view", 0, 64, Qt::Key_Left, {}, 0, 0},
            {"up in the first row", 5, 64, Qt::Key_Up, {}, 5, 0},
            {"right", 5, 0, Qt::Key_Right, {}, 6, 0},
            {"down", 5, 0, Qt::Key_Down, {}, 21, 0},
            {"right at the last item", count - 1, 0x1000, Qt::Key_Right, {}, count - 1, -1},
            {"down with no item below: the last item into view", 0x1225, 0, Qt::Key_Down, {}, 0x1225,
                0x1230 + 16 - page},
            {"down in the last row", 0x1231, 0x1100, Qt::Key_Down, {}, 0x1231, 0x1230 + 16 - page},
            {"page up to the same column of the first row", 21, 0, Qt::Key_PageUp, {}, 5, 0},
            {"page down", 5, 0, Qt::Key_PageDown, {}, 5 + page, 16},
            {"page up", 5 + 2 * page, 2 * page, Qt::Key_PageUp, {}, 5 + page, page},
            {"home", 0x25, 0, Qt::Key_Home, {}, 0x20, 0},
            {"end", 0x25, 0, Qt::Key_End, {}, 0x2F, 0},
            {"end in the last partial row", 0x1231, 0x1230 + 16 - page, Qt::Key_End, {}, count - 1, 0x1230 + 16 - page},
            {"ctrl+home", 0x300, 0x200, Qt::Key_Home, Qt::ControlModifier, 0, 0},
            {"ctrl+end", 0x25, 0, Qt::Key_End, Qt::ControlModifier, count - 1, 0x1230 + 16 - page},
            {"shift does not extend", 5, 0, Qt::Key_Right, Qt::ShiftModifier, 6, 0},
        };
        for (const Case& c : cases) {
            // Caret and top are set anew for each case, so the cases do not depend on their order.
            SetCaret(dump, c.caret, c.top);
            Key(c.key, c.mods);
            QVERIFY2(m.selection.start == c.caretAfter && m.selection.end == c.caretAfter
                    && m.selection.anchor == c.caretAfter,
                qPrintable(QString("%1: caret %2").arg(c.what).arg(m.selection.start)));
            if (c.topAfter >= 0)
                QVERIFY2(m.view.topItem == c.topAfter,
                    qPrintable(QString("%1: top %2").arg(c.what).arg(m.view.topItem)));
            // First item of the caret's row: 0x1233 - 3 = 0x1230. Whatever the key did, that row
            // must lie on the visible page.
            const int row = m.selection.start - m.selection.start % 16;
            QVERIFY2(row >= m.view.topItem && row < m.view.topItem + page, c.what);
        }

        // No items: Ctrl+End scrolls to the top and changes nothing else.
        dump.SetData(data_.data(), 0);
        // The caret is planted at 7 although there are no items, to show that the key leaves it
        // alone while the top still goes from 32 to 0.
        m.selection.start = m.selection.end = m.selection.anchor = 7;
        m.view.topItem = 32;
        Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m.selection.start, 7);
        QCOMPARE(m.view.topItem, 0);
    }

    void wheelScrollsOneRowPerEvent()
    {
        CDumpCtrl dump;
        Setup(dump, 0x1234, kPreviewStyle);
        const DumpModel& m = dump.model();
        QScrollBar* bar = dump.scrollBar();
        QVERIFY(bar->isVisible());

        Wheel(&dump, QPoint(0, -120));
        QCOMPARE(m.view.topItem, 16);
        // Only the sign of the vertical delta counts, not its size: -1, -120 and -960 each move
        // one row of 16 items.
        Wheel(&dump, QPoint(0, -1)); // a touchpad's small step
        QCOMPARE(m.view.topItem, 32);
        Wheel(&dump, QPoint(0, -960)); // eight notches at once
        QCOMPARE(m.view.topItem, 48);
        Wheel(&dump, QPoint(0, 360));
        QCOMPARE(m.view.topItem, 32);
        Wheel(&dump, QPoint(-120, 0)); // sideways: nothing
        QCOMPARE(m.view.topItem, 32);
        Wheel(bar, QPoint(0, -120)); // over the bar: one row as well
        QCOMPARE(m.view.topItem, 48);
        // The bar counts rows while topItem counts items: 48 / 16 = 3.
        QCOMPARE(bar->value(), 3);
        // Three events reach the top; the other seven must stop there and not go below zero.
        for (int i = 0; i < 10; ++i)
            Wheel(&dump, QPoint(0, 120));
        QCOMPARE(m.view.topItem, 0);
        QCOMPARE(m.selection.start, 0); // scrolling leaves the caret alone
    }

    void scrollBarActions()
    {
        CDumpCtrl dump;
        Setup(dump, 0x1234, kPreviewStyle);
        const DumpModel& m = dump.model();
        QScrollBar* bar = dump.scrollBar();
        const int pageRows = m.geometry.itemsPerPage / 16;
        // The rows are rounded up to count the last, partial one: (4660 + 15) / 16 = 292. With
        // twelve rows to a page the last top row is 292 - 12 = 280.
        const int maxRow = (0x1234 + 15) / 16 - pageRows;
        QCOMPARE(bar->maximum(), maxRow);

        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(m.view.topItem, 16);
        QCOMPARE(bar->value(), 1);
        // A page step is added to the single step before it, so the top row is 1 + pageRows. The
        // two steps back undo both and end at 0 exactly.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(m.view.topItem, 16 * (1 + pageRows));
        QCOMPARE(bar->value(), 1 + pageRows);
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(m.view.topItem, 0);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(m.view.topItem, 0);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(m.view.topItem, 16 * maxRow);
        // A step beyond either end must change neither the rows nor the value of the bar.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(m.view.topItem, 16 * maxRow);
        QCOMPARE(bar->value(), maxRow);
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(m.view.topItem, 0);
        // Dragging the thumb moves the rows while it moves.
        bar->setSliderDown(true);
        // While the slider is held down, a new position counts as a move of the thumb. The rows
        // must follow at once, without waiting for the release.
        bar->setSliderPosition(40);
        QCOMPARE(m.view.topItem, 16 * 40);
        bar->setSliderPosition(7);
        QCOMPARE(m.view.topItem, 16 * 7);
        // Letting go keeps the last position, row 7, and must not jump back to an earlier one.
        bar->setSliderDown(false);
        QCOMPARE(bar->value(), 7);
        QCOMPARE(m.selection.start, 0);
    }

    void clicksAndDragSelection()
    {
        CDumpCtrl dump;
        Setup(dump, 0x100,
            DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII | DUMP_HDR_ADDR | DUMP_HDR_HEX | DUMP_HOT_TRACK);
        DumpModel& m = dump.model();

        // One complete drag: press on the first cell, two moves with the button held, release on
        // the second cell. The last move has no button held and goes to item 40, so a control that
        // missed the release would extend the selection.
        auto drag = [&](int from, int fromArea, int to, int toArea) {
            const QPoint a = CellCenter(dump, from, fromArea);
            const QPoint b = CellCenter(dump, to, toArea);
            Move(&dump, a);
            QTest::mousePress(&dump, Qt::LeftButton, Qt::NoModifier, a);
            Move(&dump, (a + b) / 2, Qt::LeftButton);
            Move(&dump, b, Qt::LeftButton);
            QTest::mouseRelease(&dump, Qt::LeftButton, Qt::NoModifier, b);
            // Moves after the release select nothing more.
            Move(&dump, CellCenter(dump, 40, AREA_COL_HEX));
        };

        // Without DUMP_DRAG_SELECT the selection is the clicked item alone.
        drag(20, AREA_COL_HEX, 3, AREA_COL_HEX);
        QCOMPARE(m.selection.start, 20);
        QCOMPARE(m.selection.end, 20);

        // Adds the one flag that lets a drag select, so the same movement as before now has to
        // give a range.
        dump.SetDumpStyle(dump.GetDumpStyle() | DUMP_DRAG_SELECT, true);
        Paint(dump);
        drag(20, AREA_COL_HEX, 3, AREA_COL_HEX);
        // Dragging upwards from 20 to 3 still gives start <= end; the anchor alone remembers where
        // the drag began.
        QCOMPARE(m.selection.start, 3);
        QCOMPARE(m.selection.end, 20);
        QCOMPARE(m.selection.anchor, 20);
        // Starts in the character column and ends in the hexadecimal one: the selection is made of
        // items, whatever column they are touched in.
        drag(3, AREA_COL_ASCII, 20, AREA_COL_HEX);
        QCOMPARE(m.selection.start, 3);
        QCOMPARE(m.selection.end, 20);
        QCOMPARE(m.selection.anchor, 3);

        // Clicks on the address column, the header band, a gap between
        // cells or with the right button leave the caret where it is.
        SetCaret(dump, 9);
        // Supplies the height of item 9's row, so the two points at the edges of the column miss
        // the cells only sideways.
        const ViewRect hex = m.GetCellRect(9, AREA_COL_HEX);
        const QPoint misses[] = {
            CellCenter(dump, 32, AREA_COL_ADDR),
            ToQRect(m.geometry.headerCells[FMT_HEX]).center(),
            QPoint(m.geometry.columns[FMT_HEX].left + 1, (hex.top + hex.bottom) / 2),
            QPoint(m.geometry.columns[FMT_HEX].right - 1, (hex.top + hex.bottom) / 2),
        };
        for (const QPoint p : misses) {
            Move(&dump, p);
            QTest::mouseClick(&dump, Qt::LeftButton, Qt::NoModifier, p);
            QCOMPARE(m.selection.start, 9);
        }
        QTest::mouseClick(&dump, Qt::RightButton, Qt::NoModifier, CellCenter(dump, 12, AREA_COL_HEX));
        QCOMPARE(m.selection.start, 9);

        // A click does not take the keyboard focus.
        dump.clearFocus();
        QTest::mouseClick(&dump, Qt::LeftButton, Qt::NoModifier, CellCenter(dump, 12, AREA_COL_HEX));
        QCOMPARE(m.selection.start, 12);
        QVERIFY(!dump.hasFocus());
    }

    void hoverFollowsTheMouse()
    {
        CDumpCtrl dump;
        Setup(dump, 0x100, kDefaultDumpStyle);
        DumpModel& m = dump.model();
        // The caret on 2 and the mouse on 9 make it visible which of the two GetCurrentItem
        // follows.
        SetCaret(dump, 2);

        Move(&dump, CellCenter(dump, 9, AREA_COL_ASCII));
        QCOMPARE(m.hover.area, int(AREA_COL_ASCII));
        QCOMPARE(m.hover.item, 9);
        QCOMPARE(m.hover.hotCell, m.GetCellRect(9, AREA_COL_ASCII));
        QCOMPARE(m.GetCurrentItem(), 9); // the band describes the hovered item

        // A header cell becomes the hot cell but stands for no item, so the current item goes back
        // to the caret.
        Move(&dump, ToQRect(m.geometry.headerCells[FMT_HEX]).center());
        QCOMPARE(m.hover.area, int(AREA_HDR_HEX));
        QCOMPARE(m.hover.hotCell, m.geometry.headerCells[FMT_HEX]);
        QCOMPARE(m.GetCurrentItem(), 2);

        Move(&dump, CellCenter(dump, 9, AREA_COL_HEX));
        QEvent leave(QEvent::Leave);
        // The Leave event is sent by hand because moves made with sendEvent do not involve the
        // real pointer.
        QApplication::sendEvent(&dump, &leave);
        QVERIFY(m.hover.hotCell.IsEmpty());
        QCOMPARE(m.hover.item, 9); // kept; with no hot cell the band falls back to the caret
        QCOMPARE(m.GetCurrentItem(), 2);
    }

    void goToAddressField()
    {
        CDumpCtrl dump;
        Setup(dump, 0x1234, kPreviewStyle);
        DumpModel& m = dump.model();

        // The fourth row holds items 0x30..0x3F.
        DoubleClick(&dump, CellCenter(dump, 0x30, AREA_COL_ADDR));
        CNumEdit* editor = dump.editor();
        QVERIFY(editor);
        // Four digits, because the last address, 0x1233, needs four.
        QCOMPARE(editor->text(), QStringLiteral("0030"));
        QCOMPARE(editor->geometry(), ToQRect(m.GetCellRect(0x30, AREA_COL_ADDR)));
        QCOMPARE(Focus(), editor);
        // The whole text starts selected, so the first digit typed replaces it.
        QCOMPARE(editor->selectedText(), QStringLiteral("0030"));
        QCOMPARE(Base(editor), QColor(Qt::yellow));
        QCOMPARE(Text(editor), QColor(Qt::black));
        // Looks at a painted pixel too: the palette alone would not show that the field really
        // draws its background in that colour.
        QCOMPARE(editor->grab().toImage().pixelColor(1, 1), QColor(Qt::yellow));
        QCOMPARE(m.selection.start, 0); // the address column does not move the caret

        // A fifth digit is refused unless part of the text is selected.
        Type("12345");
        QCOMPARE(editor->text(), QStringLiteral("1234"));
        Key(Qt::Key_Backspace);
        QCOMPARE(editor->text(), QStringLiteral("123"));
        Type("xyz-");
        QCOMPARE(editor->text(), QStringLiteral("123"));
        editor->selectAll();

        Type("100");
        QCOMPARE(editor->text(), QStringLiteral("100"));
        Key(Qt::Key_Return);
        QVERIFY(!dump.editor());
        QCOMPARE(m.selection.start, 0x100);
        QCOMPARE(m.selection.end, 0x100);
        QVERIFY(m.view.topItem <= 0x100 && 0x100 < m.view.topItem + m.geometry.itemsPerPage);
        QCOMPARE(Focus(), &dump); // the keyboard goes back to the rows

        // Out of range: white on red, and Enter does nothing; Esc closes.
        Paint(dump);
        DoubleClick(&dump, CellCenter(dump, 0x100, AREA_COL_ADDR));
        editor = dump.editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("0100"));
        // 0x2000 lies past the last item, 0x1233. The field accepts the digits and marks the value
        // as invalid instead of refusing them.
        Type("2000");
        QVERIFY(!editor->IsValid());
        QCOMPARE(Base(editor), QColor(Qt::red));
        QCOMPARE(Text(editor), QColor(Qt::white));
        QCOMPARE(editor->grab().toImage().pixelColor(1, 1), QColor(Qt::red));
        Key(Qt::Key_Return);
        QCOMPARE(dump.editor(), editor);
        QCOMPARE(m.selection.start, 0x100);
        Key(Qt::Key_Backspace);
        QVERIFY(editor->IsValid()); // "200"
        QCOMPARE(Base(editor), QColor(Qt::yellow));
        // Back to the invalid "2000", so that Esc is shown to close a field that Enter would not.
        Type("0");
        Key(Qt::Key_Escape);
        QVERIFY(!dump.editor());
        QCOMPARE(m.selection.start, 0x100);

        // An untouched field moves nothing; lower-case digits turn upper case.
        DoubleClick(&dump, CellCenter(dump, 0x100, AREA_COL_ADDR));
        QVERIFY(dump.editor());
        Key(Qt::Key_Return);
        QVERIFY(!dump.editor());
        // Puts the row of 0x100 at the top, so the row of 0x110 is the second one and can be
        // clicked.
        SetCaret(dump, 0x100, 0x100 - 0x100 % 16);
        DoubleClick(&dump, CellCenter(dump, 0x110, AREA_COL_ADDR));
        Type("abc");
        QCOMPARE(dump.editor()->text(), QStringLiteral("ABC"));
        Key(Qt::Key_Enter);
        QCOMPARE(m.selection.start, 0xABC);
    }

    void addressFieldWithOneItem()
    {
        CDumpCtrl dump;
        // With one item the only address is 0, which takes no digits at all: the field has a
        // maximum length of 0, is empty, refuses input, and closes on Enter without moving the
        // caret.
        Setup(dump, 1, kPreviewStyle, 1);
        DoubleClick(&dump, CellCenter(dump, 0, AREA_COL_ADDR));
        CNumEdit* editor = dump.editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString());
        QCOMPARE(editor->numModel().maxLength(), 0);
        Type("1");
        QCOMPARE(editor->text(), QString());
        Key(Qt::Key_Return);
        QVERIFY(!dump.editor());
        QCOMPARE(dump.model().selection.start, 0);
    }

    void readOnlyRules()
    {
        // The control sits in a dialog with a default button, which an Enter that got past the
        // control or its field would press. The spy counts those.
        QDialog dialog;
        QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        // A child of the dialog, which deletes it; unlike in the other tests it is not on the
        // stack.
        CDumpCtrl* dump = new CDumpCtrl(&dialog);
        dialog.show();
        Setup(*dump, 0x1234, kPreviewStyle);
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dump->setFocus();
        DumpModel& m = dump->model();

        // The dialog's default button does fire for Enter elsewhere.
        ok->setFocus();
        // Proves that the trap works: without this, a count of zero further down could also mean
        // that the button never fires.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        // Accepting hid the dialog, so it is shown and activated again. The spy is cleared so that
        // later counts start from zero.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dump->setFocus();
        accepted.clear();

        // A double click on a value cell only moves the caret.
        DoubleClick(dump, CellCenter(*dump, 0x15, AREA_COL_HEX));
        QVERIFY(!dump->editor());
        QCOMPARE(m.selection.start, 0x15);
        DoubleClick(dump, CellCenter(*dump, 0x16, AREA_COL_ASCII));
        QVERIFY(!dump->editor());
        QCOMPARE(m.selection.start, 0x16);
        DoubleClick(dump, ToQRect(m.geometry.headerCells[FMT_HEX]).center());
        QVERIFY(!dump->editor());

        // Enter with a value column shown does nothing, and the dialog does
        // not see it; nor do the Ctrl+letters open anything.
        QCOMPARE(Focus(), dump);
        Key(Qt::Key_Return);
        Key(Qt::Key_Enter);
        QVERIFY(!dump->editor());
        // The style includes the header's hexadecimal cell, so it is the read-only flag that keeps
        // Ctrl+H from opening it.
        Key(Qt::Key_H, Qt::ControlModifier);
        QVERIFY(!dump->editor());
        QCOMPARE(accepted.count(), 0);
        QVERIFY(dialog.isVisible());

        // The header address cell opens the address field with the caret.
        DoubleClick(dump, ToQRect(m.geometry.headerCells[FMT_ADDRESS]).center());
        QVERIFY(dump->editor());
        // The caret was left on 0x16 by the double click on the character cell, and the field
        // takes its address from there.
        QCOMPARE(dump->editor()->text(), QStringLiteral("0016"));
        Key(Qt::Key_Escape); // closes the field, not the dialog
        QVERIFY(!dump->editor());
        QVERIFY(dialog.isVisible());

        // With no value column Enter opens the address field; Enter there
        // closes it, and the dialog still sees nothing.
        dump->SetDumpStyle(DUMP_COL_ADDR | DUMP_HDR_ADDR | DUMP_READONLY, true);
        Paint(*dump);
        SetCaret(*dump, 0x40);
        Key(Qt::Key_Return);
        QVERIFY(dump->editor());
        QCOMPARE(dump->editor()->text(), QStringLiteral("0040"));
        QCOMPARE(dump->editor()->geometry(), ToQRect(m.GetCellRect(0x40, AREA_COL_ADDR)));
        Type("41");
        Key(Qt::Key_Return);
        QVERIFY(!dump->editor());
        QCOMPARE(m.selection.start, 0x41);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(dialog.isVisible());
    }

    void valueFieldsAndRadixSwitching()
    {
        CDumpCtrl dump;
        // The style leaves out both the read-only flag and the header's decimal cell; the second
        // is what makes Ctrl+D do nothing below.
        Setup(dump, 0x1000,
            DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII | DUMP_HDR_ADDR | DUMP_HDR_HEX | DUMP_HDR_BIN
                | DUMP_HDR_ASCII);
        DumpModel& m = dump.model();
        // Copied so that the test can show at two points that editing has not changed a byte.
        const std::vector<uint8_t> before = data_;

        DoubleClick(&dump, CellCenter(dump, 0x41, AREA_COL_HEX));
        CNumEdit* editor = dump.editor();
        QVERIFY(editor);
        QCOMPARE(m.selection.start, 0x41);
        QCOMPARE(m.editor.area, int(AREA_COL_HEX));
        // Byte i holds i & 0xFF, so item 0x41 reads "41" in hexadecimal, "A" as a character and
        // "01000001" in binary.
        QCOMPARE(editor->text(), QStringLiteral("41"));

        // Tab goes to the character field of the same item and back.
        Key(Qt::Key_Tab);
        // A different object is expected: changing the field opens a new editor, so a pointer
        // taken before the key must be fetched again.
        QVERIFY(dump.editor() && dump.editor() != editor);
        QCOMPARE(m.editor.area, int(AREA_COL_ASCII));
        QCOMPARE(dump.editor()->text(), QStringLiteral("A"));
        QCOMPARE(dump.editor()->geometry(), ToQRect(m.GetCellRect(0x41, AREA_COL_ASCII)));
        QCOMPARE(Focus(), dump.editor());
        // Only two value columns are shown, so Tab wraps round to the first. Going backwards gives
        // the other column too, whether the key arrives as Backtab or as Tab with Shift.
        Key(Qt::Key_Tab);
        QCOMPARE(m.editor.area, int(AREA_COL_HEX));
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(m.editor.area, int(AREA_COL_ASCII));
        Key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(m.editor.area, int(AREA_COL_HEX));
        QCOMPARE(m.selection.start, 0x41);

        // Ctrl+D with the header's decimal cell hidden does nothing; Ctrl+B
        // moves the editing into the header's binary cell.
        editor = dump.editor();
        Key(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(dump.editor(), editor);
        QCOMPARE(m.editor.area, int(AREA_COL_HEX));
        Key(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(dump.editor() && dump.editor() != editor);
        QCOMPARE(m.editor.area, int(AREA_HDR_BIN));
        QCOMPARE(dump.editor()->text(), QStringLiteral("01000001"));
        QCOMPARE(dump.editor()->geometry(), ToQRect(m.geometry.headerCells[FMT_BIN]));
        editor = dump.editor();
        Key(Qt::Key_B, Qt::ControlModifier); // already there
        QCOMPARE(dump.editor(), editor);
        Key(Qt::Key_Escape);
        QVERIFY(!dump.editor());

        // From the rows: Ctrl+D with the decimal cell hidden does nothing,
        // Ctrl+H opens the header's hexadecimal cell on the caret.
        QCOMPARE(Focus(), &dump);
        Key(Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!dump.editor());
        Key(Qt::Key_H, Qt::ControlModifier);
        QVERIFY(dump.editor());
        QCOMPARE(m.editor.area, int(AREA_HDR_HEX));
        QCOMPARE(dump.editor()->text(), QStringLiteral("41"));
        Key(Qt::Key_Escape);

        // Enter opens the first shown value column on the caret.
        Key(Qt::Key_Return);
        QVERIFY(dump.editor());
        QCOMPARE(m.editor.area, int(AREA_COL_HEX));
        QCOMPARE(m.editor.item, 0x41);

        // The editor travels with the caret and reports each move.
        std::vector<NMNUMEDIT> notes;
        // Connects to the editor open at this moment, which is also the context object, so the
        // connection ends with it. The direct connection records the note during the signal.
        auto watch = [&] {
            QObject::connect(
                dump.editor(), &CNumEdit::Notify, dump.editor(), [&notes](const NMNUMEDIT& nm) { notes.push_back(nm); },
                Qt::DirectConnection);
        };
        watch();
        editor = dump.editor();
        Type("7f");
        QCOMPARE(editor->text(), QStringLiteral("7F"));
        // Down moves by one row, 0x41 + 16 = 0x51. The note still comes from the field that was
        // left and carries the value typed there, 0x7F; the field on the new item shows that
        // item's own byte.
        Key(Qt::Key_Down);
        QCOMPARE(notes.size(), size_t(1));
        QCOMPARE(notes[0].hwndFrom, editor);
        QCOMPARE(notes[0].idFrom, uintptr_t(1));
        QCOMPARE(notes[0].code, uint32_t(NEN_MOVE));
        QCOMPARE(notes[0].action, int32_t(NEA_DOWN));
        QCOMPARE(notes[0].value, 0x7Fu);
        QCOMPARE(m.selection.start, 0x51);
        QCOMPARE(dump.editor()->text(), QStringLiteral("51"));
        QCOMPARE(data_, before); // the dump never writes into its data

        // Left and Right leave the field only at the ends of its text.
        Key(Qt::Key_Left); // the field starts fully selected: only the text caret moves
        QCOMPARE(m.selection.start, 0x51);
        // At the end of the text Right has nowhere to go inside the field and moves to the next
        // item. After Home it only moves the text caret, while Left at that place goes back an
        // item.
        Key(Qt::Key_End);
        QCOMPARE(m.selection.start, 0x51);
        Key(Qt::Key_Right);
        QCOMPARE(m.selection.start, 0x52);
        Key(Qt::Key_Home);
        Key(Qt::Key_Right);
        QCOMPARE(m.selection.start, 0x52);
        Key(Qt::Key_Home);
        Key(Qt::Key_Left);
        QCOMPARE(m.selection.start, 0x51);
        // In a field Ctrl+End and Ctrl+Home stop at the ends of the row, 0x5F and 0x50. In the
        // rows the same keys go to the ends of the data.
        Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m.selection.start, 0x5F);
        Key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(m.selection.start, 0x50);
        Key(Qt::Key_PageDown);
        QCOMPARE(m.selection.start, 0x50 + m.geometry.itemsPerPage);
        Key(Qt::Key_PageUp);
        QCOMPARE(m.selection.start, 0x50);
        Key(Qt::Key_Up);
        QCOMPARE(m.selection.start, 0x40);
        QCOMPARE(m.editor.item, 0x40);
        QCOMPARE(dump.editor()->text(), QStringLiteral("40"));
        Key(Qt::Key_Return);
        QVERIFY(!dump.editor());
        QCOMPARE(data_, before);
    }

    void outOfRangeValueSwallowsKeys()
    {
        CDumpCtrl dump;
        // The hexadecimal header cell is shown so that Ctrl+H has somewhere to go; the key must
        // fail because of the value and not for want of a target.
        Setup(dump, 0x100, DUMP_COL_ADDR | DUMP_COL_DEC | DUMP_HDR_HEX);
        DumpModel& m = dump.model();
        SetCaret(dump, 5);
        Key(Qt::Key_Return);
        CNumEdit* editor = dump.editor();
        QVERIFY(editor);
        QCOMPARE(m.editor.area, int(AREA_COL_DEC));
        QCOMPARE(editor->text(), QStringLiteral("5"));
        // Three digits fit the field, but 999 is more than a byte can hold.
        Type("999");
        QVERIFY(!editor->IsValid());
        // With an invalid value the field keeps these keys to itself: the same editor stays open
        // on the same item, and Esc is the way out.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Tab, Qt::Key_Return})
            Key(key);
        Key(Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(dump.editor(), editor);
        QCOMPARE(m.selection.start, 5);
        Key(Qt::Key_Escape);
        QVERIFY(!dump.editor());
    }

    void groupedBinaryAndCharacterFields()
    {
        CDumpCtrl dump;
        // Items are two bytes wide here, so item 4 covers bytes 8 and 9.
        Setup(dump, 0x100, DUMP_COL_ADDR | DUMP_COL_BIN | DUMP_COL_ASCII | DUMP_WORDS, 4);
        // Changed after SetData; the field still shows the new bytes, the first of them as the
        // high half: 0x12 and 0x34 read as 0x1234.
        data_[8] = 0x12;
        data_[9] = 0x34;
        DoubleClick(&dump, CellCenter(dump, 4, AREA_COL_BIN));
        CNumEdit* editor = dump.editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("00010010-00110100"));
        QCOMPARE(editor->GetValue(), 0x1234u);
        // Fewer digits than the field holds are read as a number, so "101" is 5. The group
        // separator does not have to be typed.
        Type("101");
        QCOMPARE(editor->text(), QStringLiteral("101"));
        QCOMPARE(editor->GetValue(), 5u);
        // Not a binary digit, so it is refused although there is room for it.
        Type("2");
        QCOMPARE(editor->text(), QStringLiteral("101"));
        Key(Qt::Key_Escape);

        // A character field shows "." for control values; a typed character
        // replaces it and reads back as its low 8 bits.
        dump.SetDumpStyle(DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII, true);
        // Fills the buffer again, which undoes the two bytes changed above, and returns to items
        // of one byte.
        Setup(dump, 0x100, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII);
        DoubleClick(&dump, CellCenter(dump, 3, AREA_COL_ASCII));
        editor = dump.editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("."));
        Type("q");
        QCOMPARE(editor->text(), QStringLiteral("q"));
        // The value is the character's code, though the byte underneath is still 3, as the last
        // check of this test shows.
        QCOMPARE(editor->GetValue(), uint32_t('q'));
        QVERIFY(editor->IsChanged());
        Type("r"); // full, nothing selected
        QCOMPARE(editor->text(), QStringLiteral("q"));
        Key(Qt::Key_Return);
        QVERIFY(!dump.editor());
        QCOMPARE(data_[3], uint8_t(3));
    }

    void everyPlaceThatClosesTheEditor()
    {
        CDumpCtrl dump;
        Setup(dump, 0x1234, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII | DUMP_HDR_ADDR | DUMP_HDR_HEX);
        DumpModel& m = dump.model();
        // Keys go to the control itself and not to the focus widget, because the focus may be
        // elsewhere after the previous step. The caret and top are reset first, so item 0x60 is on
        // the page for the closer that clicks it.
        const auto open = [&](int area) {
            SetCaret(dump, 0x21);
            if (area == AREA_HDR_HEX)
                QTest::keyClick(&dump, Qt::Key_H, Qt::ControlModifier);
            else
                QTest::keyClick(&dump, Qt::Key_Return);
            QVERIFY(dump.editor());
        };

        open(AREA_COL_HEX);
        Key(Qt::Key_Escape);
        QVERIFY(!dump.editor());

        // Each action runs on a freshly opened field. What the actions change adds up, such as
        // fewer items or a wider window, but all leave item 0x21 in place for the next round.
        const std::vector<std::pair<const char*, std::function<void()>>> closers = {
            {"navigation key", [&] { QTest::keyClick(&dump, Qt::Key_Down); }},
            {"new data", [&] { dump.SetData(data_.data(), 0x1000); }},
            {"style change", [&] { dump.SetDumpStyle(dump.GetDumpStyle(), true); }},
            {"font", [&] { dump.SetDefaultFont(); }},
            {"click on a value cell",
                [&] {
                    QTest::mouseClick(&dump, Qt::LeftButton, Qt::NoModifier, CellCenter(dump, 0x60, AREA_COL_HEX));
                }},
            {"resize", [&] { dump.resize(dump.width() + 10, dump.height()); }},
            {"scrolling", [&] { Wheel(&dump, QPoint(0, -120)); }},
            {"disabled paint",
                [&] {
                    // Painted while disabled, then enabled again, since a disabled control would
                    // ignore the keys that open the next field.
                    dump.setEnabled(false);
                    Paint(dump);
                    dump.setEnabled(true);
                }},
        };
        for (const auto& [what, close] : closers) {
            open(AREA_COL_HEX);
            close();
            QVERIFY2(!dump.editor(), what);
            // The widget and the model's own flag must agree; a flag left set would describe a
            // field that no longer exists.
            QVERIFY2(!m.editor.open, what);
            Paint(dump);
        }

        // Scrolling leaves a header editor open; the wheel does not move it.
        open(AREA_HDR_HEX);
        // A field in the header stays where it is when the rows scroll; one in a column would lose
        // its cell, which is why scrolling closed it above.
        Wheel(&dump, QPoint(0, -120));
        QVERIFY(dump.editor());
        QCOMPARE(m.editor.area, int(AREA_HDR_HEX));
        // Clicking elsewhere in the band does not close it either, and a
        // double click away from every cell hands it the focus back.
        dump.setFocus();
        Move(&dump, QPoint(2, 2));
        QTest::mouseDClick(&dump, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(dump.editor());
        QCOMPARE(Focus(), dump.editor());

        // Closed editors go away once control is back in the event loop.
        QPointer<CNumEdit> gone = dump.editor();
        Key(Qt::Key_Escape);
        QTRY_VERIFY(gone.isNull());
        // Covers all the fields opened in this test, not just the last: none may remain as a
        // hidden child.
        QCOMPARE(dump.findChildren<CNumEdit*>().size(), qsizetype(0));
    }

    void focusAndEnable()
    {
        CDumpCtrl dump;
        Setup(dump, 0x100, kPreviewStyle);
        QVERIFY(dump.model().view.hasFocus);
        QWidget other;
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
        QApplication::setActiveWindow(&other);
        // Activation can take effect later, through the event loop, so the flag is waited for both
        // here and on the way back.
        QTRY_VERIFY(!dump.model().view.hasFocus);
        QApplication::setActiveWindow(&dump);
        dump.setFocus();
        QTRY_VERIFY(dump.model().view.hasFocus);

        // The address field takes the focus; closing it gives it back.
        Key(Qt::Key_Return);
        QVERIFY(!dump.editor()); // read-only with a value column
        dump.SetDumpStyle(DUMP_COL_ADDR | DUMP_HDR_ADDR, true);
        Paint(dump);
        Key(Qt::Key_Return);
        QVERIFY(dump.editor());
        // The field is a child with the focus of its own, so the control counts as unfocused while
        // it is open.
        QVERIFY(!dump.model().view.hasFocus);
        Key(Qt::Key_Escape);
        QVERIFY(dump.model().view.hasFocus);
    }

    void inputBeforeTheFirstPaint()
    {
        std::vector<uint8_t> bytes(500, 0x41);
        // Neither shown nor painted, so the geometry still has its starting values; input at this
        // stage must cope with them.
        CDumpCtrl dump;
        dump.SetData(bytes.data(), 500);
        dump.resize(400, 300);
        const DumpModel& m = dump.model();
        QTest::keyClick(&dump, Qt::Key_Right);
        QCOMPARE(m.selection.start, 1);
        QTest::keyClick(&dump, Qt::Key_Down);
        // Down moves by one: until the first layout a row counts as a single item. For the same
        // reason Ctrl+End makes item 499 itself the top.
        QCOMPARE(m.selection.start, 2);
        QTest::keyClick(&dump, Qt::Key_PageDown);
        QTest::keyClick(&dump, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m.selection.start, 499);
        QCOMPARE(m.view.topItem, 499);
        QTest::keyClick(&dump, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(m.view.topItem, 0);
        // The wheel, the move and the double click have no expected result here; they only have to
        // get through without a layout.
        Wheel(&dump, QPoint(0, -120));
        Move(&dump, QPoint(100, 100));
        QTest::mouseDClick(&dump, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTest::keyClick(&dump, Qt::Key_Return);
        QVERIFY(dump.editor()); // over a cell of no size until the first paint
        QTest::keyClick(dump.editor(), Qt::Key_Escape);
        QVERIFY(!dump.editor());
        Paint(dump);
        // The first paint replaces the starting values with a real layout for the size of 400 by
        // 300.
        QVERIFY(m.geometry.itemsPerRow > 1);
    }
};

QTEST_MAIN(DumpCtrlInputTest)
#include "dumpctrl_input_test.moc"
