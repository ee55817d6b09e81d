#pragma once
// Paints the hex dump from its model: the picture of one full paint (header
// band, column titles, the data columns, the hot frame and the focus
// rectangle) and the updates drawn straight on the window between two paints
// (header values and frames). Where each text and fill goes, and in which
// colour, is the model's; this class turns it into pixels, drawing the cell
// texts through DumpTextBatch.

#include "dumpctrl/model/DumpModel.h"
#include "dumpctrl/model/DumpPaintQueue.h"
#include "dumpctrl/widget/DumpQtColors.h"

#include <QColor>

#include <memory>
#include <string_view>
#include <vector>

class QPainter;

namespace vm {

class DumpGlyphCache;
class DumpTextBatch;

class DumpPainter {
public:
    // The system colours a paint takes beside the model's: the header band's
    // face and its 3D edges, and the focus rectangle's dots.
    struct SystemColors {
        QColor bandFace;
        QColor bandLight;
        QColor bandShadow;
        QColor focus;
    };

    explicit DumpPainter(const DumpModel& model);
    ~DumpPainter();
    DumpPainter(const DumpPainter&) = delete;
    DumpPainter& operator=(const DumpPainter&) = delete;

    // Everything of a full paint over the background that `p` was cleared
    // to, in client coordinates, after the model's layout for `client`. `p`
    // carries the dump's font.
    void PaintAll(QPainter& p, const ViewRect& client, bool disabled, const SystemColors& system);
    // The partial paints queued since the last paint, in their order.
    void PaintPartial(QPainter& p, const std::vector<DumpPartialPaint>& paints);

private:
    void PaintHeaderBand(QPainter& p, bool disabled, const SystemColors& system);
    void PaintTitles(QPainter& p, bool disabled);
    void PaintColumn(QPainter& p, int format, bool disabled);
    void DrawHeaderValues(QPainter& p, int item, bool disabled);
    // Draws one cell text through `batch` (after its erase or selection
    // fill) and returns its right edge.
    int DrawCell(DumpTextBatch& batch, QPainter& p, std::u16string_view text, bool header, bool selected, bool disabled,
        int x, int y, int eraseBottom, int format);
    // The glyph cache for the painter's font, rebuilt when the font changes.
    DumpGlyphCache& GlyphCache(const QPainter& p);
    QColor Color(DumpColor c) const { return ToQColor(model_.Color(c)); }

    const DumpModel& model_;
    std::unique_ptr<DumpGlyphCache> glyphCache_;
};

} // namespace vm
