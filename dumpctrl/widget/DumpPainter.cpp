/*
 * Draws the dump from the model's state and geometry without changing either. PaintAll draws a
 * whole frame from back to front, while PaintPartial draws just the frames and header values
 * listed for it between full paints. Cell texts go through DrawCell into a DumpTextBatch that
 * queues them, so a fill has to flush the batch first or it would cover text queued earlier. The
 * pen is shared state: the header uses the one its caller set, and titles and columns save and
 * restore it around their own.
 */
#include "dumpctrl/widget/DumpPainter.h"

#include "dumpctrl/widget/DumpTextBatch.h"
#include "platform/QtGeometry.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <string>

namespace vm {

namespace {

// Fills [left, top, right, bottom) when it is not empty.
void FillRect(QPainter& p, int left, int top, int right, int bottom, const QColor& color)
{
    // The right and bottom edges are exclusive, and an inverted rectangle draws nothing.
    if (right > left && bottom > top)
        p.fillRect(left, top, right - left, bottom - top, color);
}

void FillRect(QPainter& p, const ViewRect& r, const QColor& color)
{
    FillRect(p, r.left, r.top, r.right, r.bottom, color);
}

// A one-pixel frame inside `r`: the top and left edges in `topLeft`, the
// right and bottom edges in `bottomRight`.
void Draw3dRect(QPainter& p, const ViewRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    const int x = r.left;
    const int y = r.top;
    const int cx = r.Width();
    const int cy = r.Height();
    // The top and left edges stop one pixel short, so `bottomRight` gets the top-right and
    // bottom-left corners. For a 10 by 5 rectangle at (0, 0) the top covers x 0 to 8 and the left
    // y 0 to 3; the right edge is x 9 and the bottom edge y 4, both in full length.
    FillRect(p, x, y, x + cx - 1, y + 1, topLeft);
    FillRect(p, x, y, x + 1, y + cy - 1, topLeft);
    FillRect(p, x + cx - 1, y, x + cx, y + cy, bottomRight);
    FillRect(p, x, y + cy - 1, x + cx, y + cy, bottomRight);
}

// A line from (x1, y1) towards (x2, y2) that leaves out its end point; only
// horizontal and vertical lines are drawn.
void LineTo(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color)
{
    // The start pixel is drawn in both directions. From x 2 to 5 this fills 2, 3 and 4; from x 5
    // to 2 it fills [3, 6), that is 5, 4 and 3. Equal points and slanted lines draw nothing.
    if (y1 == y2 && x2 != x1)
        FillRect(p, std::min(x1, x2 + 1), y1, std::max(x1 + 1, x2), y1 + 1, color);
    else if (x1 == x2 && y2 != y1)
        FillRect(p, x1, std::min(y1, y2 + 1), x1 + 1, std::max(y1 + 1, y2), color);
}

// Dotted frame around `r`, every other pixel set.
void DrawFocusRect(QPainter& p, const ViewRect& r, const QColor& color)
{
    if (r.IsEmpty())
        return;
    const QBrush dots(color, Qt::Dense4Pattern);
    p.save();
    // Anchoring the pattern at the corner keeps the dots the same wherever the rectangle lies; the
    // save and restore keep this origin from later brushes.
    p.setBrushOrigin(r.left, r.top);
    p.fillRect(r.left, r.top, r.Width(), 1, dots);
    p.fillRect(r.left, r.bottom - 1, r.Width(), 1, dots);
    p.fillRect(r.left, r.top, 1, r.Height(), dots);
    p.fillRect(r.right - 1, r.top, 1, r.Height(), dots);
    p.restore();
}

// A text placed by its top-left corner.
void DrawTextAt(QPainter& p, int x, int y, const QString& text) { p.drawText(x, y + p.fontMetrics().ascent(), text); }

// `format` indexes the name table unchecked, so it must lie from 0 to kFormatCount - 1.
QString FormatName(int format) { return QString::fromStdU16String(std::u16string(kFormatNames[format])); }

} // namespace

DumpPainter::DumpPainter(const DumpModel& model)
    : model_(model)
{
}

DumpPainter::~DumpPainter() = default;

void DumpPainter::PaintAll(QPainter& p, const ViewRect& client, bool disabled, const SystemColors& system)
{
    // The header's labels and values are drawn with this pen.
    p.setPen(Color(DumpTextColor(disabled)));
    const uint32_t style = model_.GetDumpStyle();
    if (style & DUMP_HDR_MASK)
        PaintHeaderBand(p, disabled, system);
    if (style & DUMP_COL_TITLES)
        PaintTitles(p, disabled);

    // With no items per row the address loop would never advance and would repeat one address down
    // the column. Value columns need no such test, as their inner loop then draws nothing.
    if ((style & DUMP_COL_ADDR) && model_.geometry.itemsPerRow != 0)
        PaintColumn(p, FMT_ADDRESS, disabled);
    for (int f = FMT_HEX; f <= FMT_ASCII; ++f) {
        if (style & ColumnBit(f))
            PaintColumn(p, f, disabled);
    }

    // The hot frame follows the columns because a selection fill would paint over it; the focus
    // frame comes last, on top of everything.
    const ViewRect& hot = model_.hover.hotCell;
    if (model_.FramesCell(hot))
        Draw3dRect(p, hot, Color(DumpColor::HotFrame), Color(DumpColor::HotFrame));

    if (model_.view.hasFocus)
        DrawFocusRect(p, client, system.focus);
}

void DumpPainter::PaintPartial(QPainter& p, const std::vector<DumpPartialPaint>& paints)
{
    for (const DumpPartialPaint& paint : paints) {
        if (paint.kind == DumpPartialPaint::Kind::Frame) {
            Draw3dRect(p, paint.rect, Color(paint.color), Color(paint.color));
        } else {
            // Header values use the normal text colour even when disabled.
            p.setPen(Color(DumpColor::Text));
            // Passing false for `disabled` also makes DrawCell erase the old value, which is
            // needed here because the band is not filled again first.
            DrawHeaderValues(p, paint.item, false);
        }
    }
}

void DumpPainter::PaintHeaderBand(QPainter& p, bool disabled, const SystemColors& system)
{
    const DumpGeometry& g = model_.geometry;
    FillRect(p, g.headerBand, system.bandFace);
    Draw3dRect(p, g.headerBand, system.bandLight, system.bandShadow);
    for (int f = 0; f < kFormatCount; ++f) {
        if (model_.IsHeaderCellPlaced(f))
            DrawTextAt(p, g.HeaderLabelLeft(f), g.headerCells[f].top, FormatName(f) + QLatin1Char(':'));
    }
    DrawHeaderValues(p, model_.GetCurrentItem(), disabled);
}

void DumpPainter::DrawHeaderValues(QPainter& p, int item, bool disabled)
{
    DumpTextBatch batch(p, GlyphCache(p));
    for (int f = 0; f < kFormatCount; ++f) {
        if (!model_.IsHeaderCellPlaced(f))
            continue;
        const ViewRect& cell = model_.geometry.headerCells[f];
        // The cell's bottom bounds the erasing fill. Column cells pass 0 instead, since DrawCell
        // reads it for header cells alone.
        DrawCell(batch, p, model_.CellText(static_cast<ValueFormat>(f), item), true, false, disabled, cell.left,
            cell.top, cell.bottom, f);
    }
}

void DumpPainter::PaintTitles(QPainter& p, bool disabled)
{
    const ViewRect& row = model_.geometry.titleRow;
    FillRect(p, row, Color(DumpBackgroundColor(disabled)));
    const QColor line = Color(DumpSeparatorColor(disabled));
    // The fill ends just above row.bottom, so the line lies directly beneath the title row and not
    // on it.
    LineTo(p, row.left, row.bottom, row.right, row.bottom, line);

    p.save();
    p.setPen(Color(DumpTitleColor(disabled)));
    const uint32_t style = model_.GetDumpStyle();
    for (int f = 0; f < kFormatCount; ++f) {
        if (!(style & ColumnBit(f)))
            continue;
        const ViewRect& column = model_.geometry.columns[f];
        p.drawText(ToQRect({column.left, row.top, column.right, row.bottom}), Qt::AlignCenter | Qt::TextSingleLine,
            FormatName(f));
        LineTo(p, column.right, row.top, column.right, row.bottom, line);
    }
    p.restore();
}

void DumpPainter::PaintColumn(QPainter& p, int format, bool disabled)
{
    p.save();
    p.setPen(Color(DumpColumnTextColor(format, disabled)));
    const DumpGeometry& g = model_.geometry;
    const ViewRect& column = g.columns[format];
    if (model_.GetDumpStyle() & DUMP_SEPARATORS)
        LineTo(p, column.right, column.top, column.right, column.bottom, Color(DumpSeparatorColor(disabled)));

    const int count = model_.ItemCount();
    const int perRow = g.itemsPerRow;
    int item = model_.view.topItem;
    {
        // The inner scope ends the batch before p.restore() brings back the previous pen.
        DumpTextBatch batch(p, GlyphCache(p));
        // Stops at the last item or when the next row no longer fits. With 10 items, 4 per row and
        // topItem 0, the value rows hold 0-3, 4-7 and 8-9, and the address column shows items 0, 4
        // and 8, then stops at 12.
        for (int y = g.FirstRowTop(column); item < count && g.RowFits(y, column); y += g.rowHeight) {
            if (format == FMT_ADDRESS) {
                DrawCell(batch, p, model_.CellText(FMT_ADDRESS, item), false, false, disabled, column.left, y, 0,
                    FMT_ADDRESS);
                item += perRow;
                continue;
            }
            int x = column.left;
            for (int k = 0; k < perRow; ++k) {
                const int right = DrawCell(batch, p, model_.CellText(static_cast<ValueFormat>(format), item), false,
                    model_.IsSelected(item), disabled, x, y, 0, format);
                // Each cell starts from the right edge of the one before, so positions depend on
                // the measured text width.
                x = g.NextCellLeft(right, format);
                if (++item >= count)
                    break;
            }
        }
    }
    p.restore();
}

int DumpPainter::DrawCell(DumpTextBatch& batch, QPainter& p, std::u16string_view text, bool header, bool selected,
    bool disabled, int x, int y, int eraseBottom, int format)
{
    const DumpGeometry& g = model_.geometry;
    // The width is needed before drawing, as the fills below lie under the text.
    const int right = g.CellRight(x, batch.Width(text), format);
    // A disabled control gets no fills, so its selection is not shown and header values rely on
    // the freshly painted band.
    if (!disabled) {
        // A fill covers what was drawn before it, so queued texts go first.
        if (header) {
            batch.Flush();
            FillRect(p, x, y, right, eraseBottom, Color(DumpColor::Background));
        }
        if (selected) {
            batch.Flush();
            FillRect(p, g.SelectionFill(x, y, right, format), Color(DumpColor::Selection));
        }
    }
    batch.Add(x, y, text); // placed by its top-left corner
    return right;
}

DumpGlyphCache& DumpPainter::GlyphCache(const QPainter& p)
{
    // Rebuilt only when the painter's font differs from the cached one. That destroys the old
    // cache, so a reference from an earlier call must not be kept across a font change.
    if (!glyphCache_ || glyphCache_->font() != p.font())
        glyphCache_ = std::make_unique<DumpGlyphCache>(p.font(), p);
    return *glyphCache_;
}

} // namespace vm
