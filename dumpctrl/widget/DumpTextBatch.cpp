#include "dumpctrl/widget/DumpTextBatch.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QString>

#include <cmath>

namespace vm {

namespace {

// Characters whose glyph is the font's own glyph for the code, placed one
// advance after another: Latin and its spacing marks, no control, format,
// combining or private character. Other scripts may take another glyph
// when shaped (contextual forms, reordering), so Qt shapes them.
bool NeedsNoShaping(char16_t ch)
{
    if (ch < 0x20 || ch >= 0x370)
        return false;
    switch (QChar(ch).category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

} // namespace

DumpGlyphCache::DumpGlyphCache(const QFont& font, const QPainter& painter)
    : font_(font)
    , rawFont_(QRawFont::fromFont(font))
{
    if (!rawFont_.isValid() || painter.device() == nullptr)
        return;
    // Every character the cells are made of, and a few wide and narrow
    // letters: each alone and all together must measure as Qt measures them.
    const QFontMetrics fm(font, painter.device());
    const QString probe = QStringLiteral(" 0123456789ABCDEF-.:AaWmil\u00C4\u00FF");
    int sum = 0;
    for (const QChar c : probe) {
        const Glyph& g = GlyphFor(c.unicode());
        if (!g.simple || g.advance != fm.horizontalAdvance(c))
            return;
        sum += g.advance;
    }
    usable_ = sum == fm.horizontalAdvance(probe);
}

DumpGlyphCache::Glyph DumpGlyphCache::Lookup(char16_t ch) const
{
    Glyph g;
    if (!NeedsNoShaping(ch))
        return g;
    const QList<quint32> indexes = rawFont_.glyphIndexesForString(QString(QChar(ch)));
    if (indexes.size() != 1 || indexes[0] == 0)
        return g; // missing from the font: Qt picks a fallback font
    const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(indexes);
    if (advances.size() != 1)
        return g;
    const qreal advance = advances[0].x();
    // Whole pixels only; a fractional advance would place the next glyph
    // differently from Qt's layout.
    if (std::abs(advance - std::round(advance)) > 1e-6)
        return g;
    g.index = indexes[0];
    g.advance = static_cast<int>(std::lround(advance));
    g.simple = true;
    return g;
}

const DumpGlyphCache::Glyph& DumpGlyphCache::GlyphFor(char16_t ch)
{
    if (ch < latin1_.size()) {
        if (!latin1Known_[ch]) {
            latin1_[ch] = Lookup(ch);
            latin1Known_[ch] = true;
        }
        return latin1_[ch];
    }
    auto it = others_.find(ch);
    if (it == others_.end())
        it = others_.emplace(ch, Lookup(ch)).first;
    return it->second;
}

std::optional<int> DumpGlyphCache::Advance(std::u16string_view text)
{
    int width = 0;
    for (const char16_t ch : text) {
        const Glyph& g = GlyphFor(ch);
        if (!g.simple)
            return std::nullopt;
        width += g.advance;
    }
    return width;
}

DumpTextBatch::DumpTextBatch(QPainter& painter, DumpGlyphCache& cache)
    : painter_(painter)
    , cache_(cache)
{
    // Glyph runs are placed in device pixels like drawText only on a plain
    // device: no scaling, no rotation, one device pixel per pixel.
    const QPaintDevice* device = painter.device();
    fast_ = cache.usable() && painter.font() == cache.font() && device != nullptr && device->devicePixelRatio() == 1
        && painter.worldTransform().type() <= QTransform::TxTranslate;
    ascent_ = painter.fontMetrics().ascent();
}

int DumpTextBatch::Width(std::u16string_view text)
{
    if (fast_) {
        if (const std::optional<int> width = cache_.Advance(text))
            return *width;
    }
    return painter_.fontMetrics().horizontalAdvance(QString::fromUtf16(text.data(), qsizetype(text.size())));
}

void DumpTextBatch::Add(int x, int y, std::u16string_view text)
{
    if (fast_ && cache_.Advance(text)) {
        int pen = x;
        const int baseline = y + ascent_;
        for (const char16_t ch : text) {
            const DumpGlyphCache::Glyph& g = cache_.GlyphFor(ch);
            glyphs_.append(g.index);
            positions_.append(QPointF(pen, baseline));
            pen += g.advance;
        }
        return;
    }
    Flush();
    painter_.drawText(x, y + ascent_, QString::fromUtf16(text.data(), qsizetype(text.size())));
}

void DumpTextBatch::Flush()
{
    if (glyphs_.isEmpty())
        return;
    {
        QGlyphRun run;
        run.setRawFont(cache_.rawFont());
        run.setGlyphIndexes(glyphs_);
        run.setPositions(positions_);
        painter_.drawGlyphRun(QPointF(0, 0), run);
    }
    // The run has let go of the lists, so clearing keeps their capacity.
    glyphs_.clear();
    positions_.clear();
}

} // namespace vm
