/*
 * Draws the icon as vector shapes on a 64-unit grid, back to front, so each later shape covers the
 * earlier ones. ProgramIcon collects one pixmap per size, each painted afresh by PaintProgramIcon.
 */
#include "browser/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vm {

// A sheet of vellum with rows of marks (the entry list) and a red wax seal
// bearing a "V".
void PaintProgramIcon(QPainter& p, int size)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale as well: at size 16 the factor is 0.25, and the 2.5 outline becomes 0.625
    // pixels wide.
    p.scale(size / 64.0, size / 64.0);

    QPainterPath sheet;
    sheet.moveTo(10, 4);
    sheet.lineTo(44, 4);
    sheet.lineTo(56, 16);
    sheet.lineTo(56, 60);
    sheet.lineTo(10, 60);
    sheet.closeSubpath();
    QLinearGradient paper(0, 4, 0, 60);
    paper.setColorAt(0, QColor(0xFB, 0xF3, 0xDC));
    paper.setColorAt(1, QColor(0xE8, 0xD5, 0xA8));
    p.setPen(QPen(QColor(0x7A, 0x5A, 0x2E), 2.5));
    p.setBrush(paper);
    p.drawPath(sheet);

    QPainterPath fold;
    fold.moveTo(44, 4);
    fold.lineTo(44, 16);
    fold.lineTo(56, 16);
    // The fold stays an open path: it is filled as a triangle, but its diagonal is stroked only by
    // the sheet's outline.
    p.setBrush(QColor(0xD9, 0xC0, 0x86));
    p.drawPath(fold);

    p.setPen(QPen(QColor(0x5B, 0x4A, 0x3A), 3, Qt::SolidLine, Qt::RoundCap));
    // Rows fall at 22, 29, 36, 43 and 50; the odd ones reach x = 49, the others 44.
    for (int y = 22; y <= 50; y += 7) {
        p.drawLine(QPointF(17, y), QPointF(24, y));
        p.drawLine(QPointF(29, y), QPointF(y % 2 ? 49 : 44, y));
    }

    p.setPen(QPen(QColor(0x6E, 0x10, 0x10), 2));
    p.setBrush(QColor(0xB3, 0x1B, 0x1B));
    p.drawEllipse(QPointF(44, 48), 13, 13);
    p.setPen(QPen(QColor(0xFF, 0xE9, 0xC4), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the open V would be filled like a closed triangle.
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(38, 42);
    v.lineTo(44, 55);
    v.lineTo(50, 42);
    p.drawPath(v);
    p.restore();
}

QPixmap ProgramIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so the area around the sheet must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    PaintProgramIcon(p, size);
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ProgramIconPixmap(size));
    return icon;
}

} // namespace vm
