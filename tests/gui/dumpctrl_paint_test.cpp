// What the hex dump control shows: rows, the header band, titles and
// separators, the selection fill and its exact insets, the hot frame and
// focus rectangle, the disabled colours, the scroll bar, rows after
// scrolling, the updates between paints, the tooltip at any size, and the
// frame around the client area. Checked on the painted pixels.

#include "dumpctrl/widget/CDumpCtrl.h"
#include "dumpctrl/widget/DumpFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace vm;

namespace {

const char kText[] = ";*** Rhunevale dialogue ***\r\n"
                     "greet=Welcome, traveller.\r\n"
                     "room=A bed costs 12 silver.\r\n";

QRect ToQRect(const ViewRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

QImage Paint(CDumpCtrl& dump) { return dump.grab().toImage().convertToFormat(QImage::Format_RGB32); }

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

int CountColor(const QImage& image, const QRect& area, const QColor& color)
{
    const QRgb want = color.rgb();
    return CountPixels(image, area, [want](QRgb p) { return (p & 0xFFFFFF) == (want & 0xFFFFFF); });
}

// Pixels that differ from `background`: drawn text or lines.
int Ink(const QImage& image, const QRect& area, const QColor& background)
{
    return area.intersected(image.rect()).width() * area.intersected(image.rect()).height()
        - CountColor(image, area, background);
}

QColor Cyan() { return QColor(0, 255, 255); }

// Colours compared by their 8-bit red, green and blue.
uint32_t Rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }
uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Lightest channel-wise darkness of the ink: text drawn in `color` over a
// lighter background never gets darker than `color` itself.
int DarkestGrey(const QImage& image, const QRect& area)
{
    int darkest = 255;
    CountPixels(image, area, [&darkest](QRgb p) {
        darkest = std::min({darkest, qRed(p), qGreen(p), qBlue(p)});
        return false;
    });
    return darkest;
}

} // namespace

class DumpCtrlPaintTest : public QObject {
    Q_OBJECT

private:
    std::vector<uint8_t> text_ {kText, kText + std::strlen(kText)};

    void Setup(CDumpCtrl& dump, uint32_t style, int w = 480, int h = 320)
    {
        dump.resize(w, h);
        dump.SetNonPrintableChar(u'.');
        dump.SetData(text_.data(), static_cast<int32_t>(text_.size()));
        dump.SetDumpStyle(style, true);
    }

    QColor Col(const CDumpCtrl& dump, DumpColor c) const { return ToQColor(dump.model().Color(c)); }

private slots:
    // Every column's cells stay apart: with the default font (8 pt, laid out
    // as fixed pitch), changing one byte from a narrow letter to a wide one
    // changes pixels only inside that item's cells. A proportional face
    // widens the cell and moves the rest of the row, or runs into the next.
    void everyColumnsCellsStayApart()
    {
        const QFont font = CDumpCtrl().dumpFont();
        QVERIFY2(LaysOutAsFixedPitch(font), qPrintable(QFontInfo(font).family()));
        QCOMPARE(QFontInfo(font).pointSize(), 8);

        std::vector<uint8_t> bytes(48, 'i');
        CDumpCtrl dump;
        dump.resize(900, 200);
        dump.SetData(bytes.data(), int32_t(bytes.size()));
        dump.SetDumpStyle(DUMP_COL_MASK, true);
        const QImage before = Paint(dump);
        const DumpModel& m = dump.model();
        QVERIFY(m.geometry.itemsPerRow > 2 && m.geometry.itemsPerPage >= int(bytes.size()));
        for (int item : {0, 1, m.geometry.itemsPerRow - 1, m.geometry.itemsPerRow + 1}) {
            bytes[size_t(item)] = 'W';
            dump.SetData(bytes.data(), int32_t(bytes.size()));
            const QImage after = Paint(dump);
            bytes[size_t(item)] = 'i';
            QRegion cells;
            for (int format = FMT_HEX; format <= FMT_ASCII; ++format) {
                const QRect cell = ToQRect(m.GetCellRect(item, ColumnArea(format)));
                QVERIFY2(before.copy(cell) != after.copy(cell),
                    qPrintable(QString("format %1 item %2").arg(format).arg(item)));
                cells += cell;
            }
            for (int y = 0; y < before.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
                for (int x = 0; x < before.width(); ++x) {
                    if (a[x] != b[x] && !cells.contains(QPoint(x, y)))
                        QFAIL(qPrintable(
                            QString("item %1 changed pixel (%2, %3) outside its cells").arg(item).arg(x).arg(y)));
                }
            }
        }
    }

    void rowsFollowTheLayout()
    {
        CDumpCtrl dump;
        Setup(dump, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII);
        const QImage image = Paint(dump);
        const DumpModel& m = dump.model();
        const int cw = m.geometry.charWidth;
        const int rh = m.geometry.rowHeight;
        QVERIFY(cw > 0 && rh > 0);
        // Cells are placed by measured text width; the layout assumes that a
        // text of n characters is n character widths wide.
        QCOMPARE(QFontMetrics(dump.dumpFont()).horizontalAdvance(QStringLiteral(" 41 ")), 4 * cw);

        const int rows = (m.ItemCount() + m.geometry.itemsPerRow - 1) / m.geometry.itemsPerRow;
        QVERIFY(rows >= 3);
        const QColor bg = Col(dump, DumpColor::Background);
        // Nothing above the first row, which starts a quarter row down.
        QCOMPARE(Ink(image, QRect(0, 0, image.width(), rh / 4), bg), 0);
        const QRect hex = ToQRect(m.geometry.columns[FMT_HEX]);
        for (int row = 0; row < m.geometry.itemsPerPage / m.geometry.itemsPerRow; ++row) {
            const QRect band(hex.left(), rh / 4 + row * rh, hex.width(), rh);
            if (row < rows)
                QVERIFY2(Ink(image, band, bg) > 0, qPrintable(QString("row %1 empty").arg(row)));
            else
                QVERIFY2(Ink(image, band, bg) == 0, qPrintable(QString("row %1 drawn").arg(row)));
        }
        // The last, partial row stops after the last item.
        const int last = m.ItemCount() - 1;
        const QRect lastCell = ToQRect(m.GetCellRect(last, AREA_COL_HEX));
        QVERIFY(Ink(image, lastCell, bg) > 0);
        if (last % m.geometry.itemsPerRow != m.geometry.itemsPerRow - 1)
            QCOMPARE(Ink(image, ToQRect(m.GetCellRect(last + 1, AREA_COL_HEX)).adjusted(1, 1, -1, -1), bg), 0);

        // Addresses are green, values in the text colour.
        const QRect address = ToQRect(m.geometry.columns[FMT_ADDRESS]);
        const auto greenish = [](QRgb p) { return qGreen(p) > qRed(p) + 60 && qGreen(p) > qBlue(p) + 60; };
        QVERIFY(CountPixels(image, address, greenish) > 20);
        QCOMPARE(CountPixels(image, hex, greenish), 0);
    }

    void headerBandDescribesTheCurrentItem()
    {
        std::vector<uint8_t> data(64, 'A');
        data[7] = 'B';
        CDumpCtrl dump;
        dump.resize(480, 320);
        dump.SetData(data.data(), 64);
        QImage image = Paint(dump);
        const DumpModel& m = dump.model();
        const QRect band = ToQRect(m.geometry.headerBand);
        QVERIFY(band.height() > m.geometry.rowHeight);
        const QPalette& pal = dump.palette();
        // A grey band in a 3D frame, the values on erased (window-coloured)
        // cells, a label left of each cell.
        QCOMPARE(Rgb(image, band.left(), band.top()), Rgb(pal.color(QPalette::Active, QPalette::Midlight)));
        QCOMPARE(Rgb(image, band.right(), band.bottom()), Rgb(pal.color(QPalette::Active, QPalette::Dark)));
        QCOMPARE(Rgb(image, band.left() + 2, band.top() + 1), Rgb(pal.color(QPalette::Active, QPalette::Button)));
        for (int f : {FMT_ADDRESS, FMT_HEX, FMT_DEC, FMT_BIN, FMT_ASCII}) {
            const QRect cell = ToQRect(m.geometry.headerCells[f]);
            QVERIFY(!cell.isEmpty());
            QVERIFY(CountColor(image, cell, Col(dump, DumpColor::Background)) > cell.width() * cell.height() / 2);
            QVERIFY(Ink(image, cell, Col(dump, DumpColor::Background)) > 0);
            const QRect label(cell.left() - 4 * m.geometry.charWidth, cell.top(), 3 * m.geometry.charWidth,
                cell.height());
            QVERIFY(Ink(image, label, pal.color(QPalette::Active, QPalette::Button)) > 0);
        }
        QVERIFY(ToQRect(m.geometry.headerCells[FMT_OCT]).isEmpty()); // not in the default style

        // The band follows the caret: items 5 and 6 hold the same byte, 7 another.
        auto headerAt = [&](int caret) {
            dump.model().selection.start = dump.model().selection.end = caret;
            dump.Invalidate();
            return Paint(dump).copy(band);
        };
        const QImage five = headerAt(5);
        QCOMPARE(headerAt(6).copy(ToQRect(m.geometry.headerCells[FMT_HEX])),
            five.copy(ToQRect(m.geometry.headerCells[FMT_HEX])));
        QVERIFY(headerAt(6) != five); // the address differs
        QVERIFY(headerAt(7).copy(ToQRect(m.geometry.headerCells[FMT_HEX]))
            != five.copy(ToQRect(m.geometry.headerCells[FMT_HEX])));
    }

    void selectionIsFilledCyan()
    {
        CDumpCtrl dump;
        Setup(dump, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_DEC | DUMP_COL_ASCII);
        Paint(dump);
        DumpModel& m = dump.model();
        m.selection.start = 2;
        m.selection.end = 4;
        dump.Invalidate();
        const QImage image = Paint(dump);
        int total = 0;
        for (int item = 2; item <= 4; ++item) {
            for (int area : {AREA_COL_HEX, AREA_COL_DEC, AREA_COL_ASCII}) {
                const QRect cell = ToQRect(m.GetCellRect(item, area));
                const int cyan = CountColor(image, cell, Cyan());
                QVERIFY2(cyan > cell.width() * cell.height() / 4,
                    qPrintable(QString("item %1 area %2").arg(item).arg(area)));
                total += cyan;
            }
        }
        // Nowhere else: not the caret-less neighbours, not the address.
        QCOMPARE(CountColor(image, image.rect(), Cyan()), total);
        QCOMPARE(CountColor(image, ToQRect(m.GetCellRect(5, AREA_COL_HEX)), Cyan()), 0);
    }

    void titlesAndSeparators()
    {
        CDumpCtrl dump;
        Setup(dump, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII | DUMP_COL_TITLES | DUMP_SEPARATORS);
        QImage image = Paint(dump);
        const DumpModel& m = dump.model();
        const QColor line = Col(dump, DumpColor::Separator);
        const QColor bg = Col(dump, DumpColor::Background);
        const ViewRect title = m.geometry.titleRow;
        QCOMPARE(title.top, 0);
        QCOMPARE(m.geometry.contentTop, m.geometry.rowHeight);
        // The line under the titles runs across the whole width.
        for (int x : {0, image.width() / 2, image.width() - 1})
            QCOMPARE(Rgb(image, x, title.bottom), Rgb(line));
        for (int f : {FMT_ADDRESS, FMT_HEX, FMT_ASCII}) {
            const ViewRect& c = m.geometry.columns[f];
            // Title text centred in the column; a line at its right edge,
            // through the title row and (separators) down the column.
            QVERIFY(Ink(image, QRect(c.left + 1, title.top, c.right - c.left - 2, m.geometry.rowHeight), bg) > 0);
            QCOMPARE(Rgb(image, c.right, title.top + 2), Rgb(line));
            QCOMPARE(Rgb(image, c.right, (m.geometry.contentTop + image.height()) / 2), Rgb(line));
        }

        // Without separators the columns have no lines; the title row keeps them.
        dump.SetDumpStyle(dump.GetDumpStyle() & ~DUMP_SEPARATORS, true);
        image = Paint(dump);
        const ViewRect& hex = m.geometry.columns[FMT_HEX];
        QCOMPARE(Rgb(image, hex.right, title.top + 2), Rgb(line));
        QCOMPARE(CountColor(image,
                     QRect(hex.right, m.geometry.contentTop + 1, 1, image.height() - m.geometry.contentTop - 1), line),
            0);

        // Titles without any column: a filled strip and its bottom line.
        dump.SetDumpStyle(DUMP_COL_TITLES, true);
        image = Paint(dump);
        QCOMPARE(Ink(image, QRect(0, 0, image.width(), m.geometry.rowHeight), bg), 0);
        QCOMPARE(CountColor(image, QRect(0, m.geometry.rowHeight, image.width(), 1), line), image.width());
        QCOMPARE(Ink(image,
                     QRect(0, m.geometry.rowHeight + 1, image.width(), image.height() - m.geometry.rowHeight - 1), bg),
            0);
    }

    void disabledControlIsGrey()
    {
        CDumpCtrl dump;
        Setup(dump, kDefaultDumpStyle | DUMP_COL_TITLES | DUMP_SEPARATORS);
        DumpModel& m = dump.model();
        Paint(dump);
        m.selection.start = 1;
        m.selection.end = 3;
        dump.setEnabled(false);
        const QImage image = Paint(dump);
        const QColor grey = Col(dump, DumpColor::DisabledBackground);
        const QColor greyText = Col(dump, DumpColor::DisabledText);
        QCOMPARE(Rgb(grey), Rgb(dump.palette().color(QPalette::Active, QPalette::Button)));
        // Background and title row grey, no selection fill, no green.
        QCOMPARE(Rgb(image, image.width() - 2, image.height() - 2), Rgb(grey));
        QCOMPARE(Rgb(image, 1, m.geometry.titleRow.top + 1), Rgb(grey));
        QCOMPARE(CountColor(image, image.rect(), Cyan()), 0);
        QCOMPARE(CountColor(image, image.rect(), Col(dump, DumpColor::AddressText)), 0);
        // Text in the disabled colour: there is ink, and none of it darker
        // than that colour (enabled text is near black).
        const QRect hex = ToQRect(m.geometry.columns[FMT_HEX]).adjusted(1, 1, -1, 0);
        QVERIFY(Ink(image, hex, grey) > 0);
        QVERIFY(DarkestGrey(image, hex) >= std::min({greyText.red(), greyText.green(), greyText.blue()}));
        // Header values are not erased: no window-coloured cells in the band.
        QCOMPARE(CountColor(image, ToQRect(m.geometry.headerBand), Col(dump, DumpColor::Background)), 0);

        dump.setEnabled(true);
        const QImage enabled = Paint(dump);
        QVERIFY(CountColor(enabled, enabled.rect(), Cyan()) > 0);
        QVERIFY(DarkestGrey(enabled, hex) < std::min({greyText.red(), greyText.green(), greyText.blue()}));
    }

    void hotFrameAndFocusRectangle()
    {
        CDumpCtrl dump;
        Setup(dump, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_HOT_TRACK);
        Paint(dump);
        DumpModel& m = dump.model();
        m.hover.area = AREA_COL_HEX;
        m.hover.item = 9;
        m.hover.hotCell = m.GetCellRect(9, AREA_COL_HEX);
        m.selection.start = m.selection.end = 40;
        dump.Invalidate();
        QImage image = Paint(dump);
        const QRect hot = ToQRect(m.hover.hotCell);
        const QColor frame = Col(dump, DumpColor::HotFrame);
        const int edge = 2 * hot.width() + 2 * hot.height() - 4;
        QCOMPARE(CountColor(image, QRect(hot.left(), hot.top(), hot.width(), 1), frame), hot.width());
        QCOMPARE(CountColor(image, QRect(hot.left(), hot.top(), 1, hot.height()), frame), hot.height());
        QVERIFY(CountColor(image, hot, frame) >= edge);

        dump.SetDumpStyle(dump.GetDumpStyle() & ~DUMP_HOT_TRACK, true);
        m.hover.hotCell = m.GetCellRect(9, AREA_COL_HEX);
        image = Paint(dump);
        QCOMPARE(CountColor(image, QRect(hot.left(), hot.top(), hot.width(), 1), frame), 0);

        // Focus: a dotted rectangle around the whole client area.
        m.view.hasFocus = true;
        dump.Invalidate();
        image = Paint(dump);
        const uint32_t text = Rgb(dump.palette().color(QPalette::Active, QPalette::Text));
        const int w = image.width();
        const int h = image.height();
        for (const QRect edge : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)}) {
            const int dots = CountColor(image, edge, QColor::fromRgb(text));
            const int length = edge.width() * edge.height();
            QVERIFY2(dots >= length / 2 - 1 && dots <= length / 2 + 1, qPrintable(QString::number(dots)));
        }
        QVERIFY((Rgb(image, 0, 0) == text) != (Rgb(image, 1, 0) == text)); // every other pixel
    }

    void scrollBarAppearsWhenRowsOverflow()
    {
        std::vector<uint8_t> big(4000, 0x55);
        CDumpCtrl dump;
        dump.resize(400, 300);
        dump.SetData(big.data(), 4000);
        Paint(dump);
        const DumpModel& m = dump.model();
        QScrollBar* bar = dump.scrollBar();
        QVERIFY(!bar->isHidden());
        const int rows = (4000 + m.geometry.itemsPerRow - 1) / m.geometry.itemsPerRow;
        QCOMPARE(bar->maximum(), rows - m.geometry.itemsPerPage / m.geometry.itemsPerRow);
        QCOMPARE(bar->geometry().right(), dump.width() - 1);
        QCOMPARE(bar->geometry().top(), m.geometry.contentTop);
        QCOMPARE(bar->geometry().bottom(), dump.height() - 1);

        dump.SetData(big.data(), 16);
        Paint(dump);
        QVERIFY(bar->isHidden());

        // Too narrow for one cell: nothing drawn, one item per row for scrolling.
        dump.resize(40, 300);
        const QImage image = Paint(dump);
        QCOMPARE(m.geometry.itemsPerRow, 1);
        QCOMPARE(Ink(image, QRect(0, m.geometry.contentTop, 40, 300 - m.geometry.contentTop),
                     Col(dump, DumpColor::Background)),
            0);
    }

    void updatesBetweenPaintsReachTheWindow()
    {
        std::vector<uint8_t> data(64);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0x30 + i);
        CDumpCtrl dump;
        dump.resize(480, 320);
        dump.SetData(data.data(), 64);
        dump.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dump));
        auto screen = [&dump] {
            return dump.screen()->grabWindow(dump.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage before = screen();
        QVERIFY(!before.isNull());

        // Hovering item 9: frame around it and the band describes it.
        DumpModel& m = dump.model();
        m.hover.area = AREA_COL_HEX;
        m.hover.item = 9;
        m.hover.hotCell = m.GetCellRect(9, AREA_COL_HEX);
        dump.DrawHotFrame();
        dump.RefreshHeader();
        QTest::qWait(50);
        const QImage hovering = screen();
        // The same picture as a full paint of that state.
        QCOMPARE(hovering, Paint(dump));
        QVERIFY(hovering.copy(ToQRect(m.geometry.headerBand)) != before.copy(ToQRect(m.geometry.headerBand)));

        // Leaving: the frame is erased, the band goes back to the caret.
        dump.EraseHotFrame();
        m.hover.hotCell = {};
        dump.RefreshHeader();
        QTest::qWait(50);
        QCOMPARE(screen(), before);
    }

    void tooltipFromTheSecondMoveOverAnItem()
    {
        std::vector<uint8_t> data(0x40, 0);
        data[0x1A] = 0x41;
        CDumpCtrl dump;
        dump.resize(480, 320);
        dump.SetData(data.data(), 0x40);
        dump.SetTooltipFormat(
            QStringLiteral("Address: %R Hex%n------ Data -------%nHex:%t%H%nDec:%t%D%nOct:%t%O%nBin:%t%B%nAscii:%t%A"),
            true);
        dump.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dump));
        Paint(dump);
        DumpModel& m = dump.model();
        const QPoint at = ToQRect(m.GetCellRect(0x1A, AREA_COL_HEX)).center();
        auto rest = [&] {
            QHelpEvent help(QEvent::ToolTip, at, dump.mapToGlobal(at));
            QApplication::sendEvent(&dump, &help);
        };
        auto hover = [&](int area, int item) {
            m.hover.area = area;
            m.hover.item = item;
            dump.UpdateTooltip();
        };

        hover(AREA_COL_HEX, 0x1A);
        QCOMPARE(dump.tooltipText(),
            QStringLiteral("Address: 001A Hex\n------ Data -------\nHex:    41\nDec:    65\n"
                           "Oct:    101\nBin:    01000001\nAscii:  A"));
        QVERIFY(!dump.tooltipActive());
        rest();
        QVERIFY(!QToolTip::isVisible()); // first move over the item: no tip

        hover(AREA_COL_HEX, 0x1A);
        QVERIFY(dump.tooltipActive());
        rest();
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), dump.tooltipText());

        // Another item: the tip goes until the second move there.
        hover(AREA_COL_ASCII, 0x1B);
        QVERIFY(!dump.tooltipActive());
        QTRY_VERIFY(!QToolTip::isVisible());
        QVERIFY(dump.tooltipText().startsWith(QStringLiteral("Address: 001B")));

        // The address column and a button press clear it.
        hover(AREA_COL_ASCII, 0x1B);
        QVERIFY(dump.tooltipActive());
        QTest::mousePress(&dump, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!dump.tooltipActive());
        QCOMPARE(m.hover.tipItem, -1);
        hover(AREA_COL_ADDR, 0x18);
        QVERIFY(dump.tooltipText().isEmpty());

        // An empty format never shows a tip.
        dump.SetTooltipFormat(QString(), true);
        QVERIFY(!dump.tooltipActive());
        hover(AREA_COL_HEX, 0x1A);
        hover(AREA_COL_HEX, 0x1A);
        rest();
        QVERIFY(!QToolTip::isVisible());
    }

    void selectionFillInsetsToThePixel()
    {
        // One selected item between unselected ones: the fill is the cell's
        // text box less half a character and a pixel on the left, half a
        // character and two pixels on the right and a pixel above and below;
        // in the character column one character and a pixel on either side.
        std::vector<uint8_t> data(64, '.');
        CDumpCtrl dump;
        dump.resize(480, 320);
        dump.SetData(data.data(), 64);
        dump.SetDumpStyle(DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_DEC | DUMP_COL_ASCII, true);
        Paint(dump);
        DumpModel& m = dump.model();
        const int cw = m.geometry.charWidth;
        const int rh = m.geometry.rowHeight;
        QVERIFY(m.geometry.itemsPerRow > 4);
        const int item = m.geometry.itemsPerRow + 2; // second row, third cell
        m.selection.start = m.selection.end = item;
        dump.Invalidate();
        const QImage image = Paint(dump);

        const int y = m.geometry.contentTop + rh / 4 + rh; // top of the second row's texts
        const struct {
            int format;
            int digits;
        } columns[] = {{FMT_HEX, 2}, {FMT_DEC, 3}, {FMT_ASCII, 1}};
        for (const auto& c : columns) {
            const int left = m.geometry.columns[c.format].left;
            QRect expected;
            if (c.format == FMT_ASCII) {
                // " c " texts every cw + 1 pixels; the cell is 3 cw + 1 wide.
                const int x = left + 2 * (cw + 1);
                expected = QRect(QPoint(x + cw, y + 1), QPoint(x + 2 * cw - 1, y + rh - 2));
            } else {
                // Texts of d + 2 characters every d + 1 characters.
                const int x = left + 2 * (c.digits + 1) * cw;
                const int right = x + (c.digits + 2) * cw;
                expected = QRect(QPoint(x + cw / 2 + 1, y + 1), QPoint(right - cw / 2 - 3, y + rh - 2));
            }
            QRect cyan;
            const QRect column = ToQRect(m.geometry.columns[c.format]);
            for (int py = column.top(); py <= column.bottom(); ++py)
                for (int px = column.left(); px <= column.right(); ++px)
                    if (Rgb(image, px, py) == Rgb(Cyan()))
                        cyan |= QRect(px, py, 1, 1);
            QCOMPARE(cyan, expected);
        }
    }

    void rowsAfterScrolling()
    {
        // Every row holds its own byte value, so a row shows which row it
        // is. Scrolled down by five rows, the rows are drawn as those of the
        // same data starting five rows later, both by a full paint and by
        // the update that scrolling schedules on the window.
        CDumpCtrl probe;
        probe.resize(480, 320);
        probe.SetDumpStyle(DUMP_COL_HEX | DUMP_COL_ASCII, true);
        std::vector<uint8_t> sizing(16);
        probe.SetData(sizing.data(), 16);
        Paint(probe);
        const int perRow = probe.model().geometry.itemsPerRow;
        QVERIFY(perRow > 1);

        auto rows = [perRow](int first, int count) {
            std::vector<uint8_t> bytes;
            for (int r = first; r < first + count; ++r)
                bytes.insert(bytes.end(), size_t(perRow), uint8_t(0x40 + r));
            return bytes;
        };
        const std::vector<uint8_t> all = rows(0, 60);
        const std::vector<uint8_t> later = rows(5, 55);

        CDumpCtrl dump;
        dump.resize(480, 320);
        dump.SetDumpStyle(DUMP_COL_HEX | DUMP_COL_ASCII, true);
        dump.SetData(all.data(), int32_t(all.size()));
        dump.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dump));
        CDumpCtrl reference;
        reference.resize(480, 320);
        reference.SetDumpStyle(DUMP_COL_HEX | DUMP_COL_ASCII, true);
        reference.SetData(later.data(), int32_t(later.size()));
        Paint(reference);
        // The scrolled dump's caret (item 0) is out of sight: so is this one.
        reference.model().selection.start = reference.model().selection.end = 50 * perRow;
        reference.Invalidate();
        const QImage expected = Paint(reference);
        // The rows, left of the scroll bar (whose thumb differs) and inside
        // the edge where a focus rectangle may be drawn.
        QVERIFY(!reference.scrollBar()->isHidden());
        const QRect rowsArea(1, 1, reference.scrollBar()->geometry().left() - 1, 318);
        QVERIFY(Paint(dump).copy(rowsArea) != expected.copy(rowsArea));

        for (int i = 0; i < 5; ++i) {
            QWheelEvent wheel(QPointF(5, 5), dump.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&dump, &wheel);
        }
        QCOMPARE(dump.model().view.topItem, 5 * perRow);
        QTest::qWait(50);
        const QImage onScreen = dump.screen()->grabWindow(dump.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.copy(rowsArea), expected.copy(rowsArea));
        QCOMPARE(Paint(dump).copy(rowsArea), expected.copy(rowsArea));
    }

    void tooltipsOverAnEnlargedControl()
    {
        // The format is set while the control is small, as the preview does
        // before it reaches its size; tips then show over the whole control
        // at its later size, including the area it gained.
        std::vector<uint8_t> data(0x400, 0x41);
        CDumpCtrl dump;
        dump.resize(120, 90);
        dump.SetData(data.data(), int32_t(data.size()));
        dump.SetTooltipFormat(QStringLiteral("Hex:%t%H"), true);
        dump.resize(480, 320);
        dump.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dump));
        Paint(dump);
        DumpModel& m = dump.model();
        const int item = 5 * m.geometry.itemsPerRow + m.geometry.itemsPerRow - 1; // far right, well below 90 pixels
        const QPoint at = ToQRect(m.GetCellRect(item, AREA_COL_ASCII)).center();
        QVERIFY(at.x() > 120 && at.y() > 90);
        for (int i = 0; i < 2; ++i) {
            QMouseEvent move(QEvent::MouseMove, at, dump.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&dump, &move);
        }
        QHelpEvent help(QEvent::ToolTip, at, dump.mapToGlobal(at));
        QApplication::sendEvent(&dump, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Hex:    41"));
        QToolTip::hideText();
    }

    void borderFramesTheClientArea()
    {
        std::vector<uint8_t> data(4000, 0x55);
        CDumpCtrl dump;
        dump.resize(258, 258);
        dump.SetData(data.data(), 4000);
        dump.SetBorder(true);
        dump.model().view.hasFocus = true;
        QCOMPARE(dump.ClientRect(), QRect(1, 1, 256, 256));
        const QImage image = Paint(dump);
        const DumpModel& m = dump.model();
        const uint32_t frame = Rgb(dump.palette().color(QPalette::Active, QPalette::WindowText));
        for (int i = 0; i < 258; ++i) {
            QCOMPARE(Rgb(image, i, 0), frame);
            QCOMPARE(Rgb(image, i, 257), frame);
            QCOMPARE(Rgb(image, 0, i), frame);
            QCOMPARE(Rgb(image, 257, i), frame);
        }
        // The layout, the rows per page and the scroll bar belong to the
        // 256 x 256 client area; the focus dots run just inside the frame.
        QCOMPARE(m.geometry.dataArea.right, 256);
        QCOMPARE(m.geometry.dataArea.bottom, 256);
        QCOMPARE(m.geometry.itemsPerPage,
            m.geometry.itemsPerRow
                * ((256 - (m.geometry.contentTop + m.geometry.rowHeight / 4)) / m.geometry.rowHeight));
        QScrollBar* bar = dump.scrollBar();
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->geometry().right(), 256);
        QCOMPARE(bar->geometry().bottom(), 256);
        QCOMPARE(bar->geometry().top(), 1 + m.geometry.contentTop);
        const uint32_t text = Rgb(dump.palette().color(QPalette::Active, QPalette::Text));
        QVERIFY((Rgb(image, 1, 256) == text) != (Rgb(image, 1, 255) == text));

        // A cell is found where it is drawn: one pixel in from the widget.
        const QRect cell = ToQRect(m.GetCellRect(3, AREA_COL_HEX)).translated(1, 1);
        QMouseEvent move(QEvent::MouseMove, cell.center(), dump.mapToGlobal(cell.center()), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(&dump, &move);
        QCOMPARE(m.hover.item, 3);
        QCOMPARE(m.hover.area, int(AREA_COL_HEX));
    }
};

QTEST_MAIN(DumpCtrlPaintTest)
#include "dumpctrl_paint_test.moc"
