#pragma once
// Fast drawing of the dump's cell texts. A full repaint draws thousands of
// short texts; shaping each one with QPainter::drawText dominated the paint.
// DumpGlyphCache keeps, per font, the glyph index and advance of every
// character that needs no shaping (Latin, spacing, present in the font), and
// DumpTextBatch collects the glyphs of consecutive cell texts and draws them
// with one glyph run. Texts with any other character are drawn with
// drawText as before, so what is drawn is the same in either case.

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

class QPainter;

namespace vm {

class DumpGlyphCache {
public:
    // Builds the cache for `font` as `painter` resolves it. The cache is
    // unusable (every text takes the shaping path) when the font's glyph
    // advances do not add up to the widths Qt measures for whole texts.
    DumpGlyphCache(const QFont& font, const QPainter& painter);

    const QFont& font() const { return font_; }
    bool usable() const { return usable_; }

    struct Glyph {
        uint32_t index = 0;
        int advance = 0;
        bool simple = false; // drawn from the cache; otherwise shaped by Qt
    };
    // The cached glyph of one UTF-16 unit.
    const Glyph& GlyphFor(char16_t ch);
    // The width drawText gives `text` when every unit is simple; nullopt
    // when the text must be shaped.
    std::optional<int> Advance(std::u16string_view text);
    const QRawFont& rawFont() const { return rawFont_; }

private:
    Glyph Lookup(char16_t ch) const;

    QFont font_;
    QRawFont rawFont_;
    bool usable_ = false;
    std::array<Glyph, 256> latin1_ {};
    std::array<bool, 256> latin1Known_ {};
    std::unordered_map<char16_t, Glyph> others_;
};

class DumpTextBatch {
public:
    // Texts go to `painter` in its current font and pen at the time they
    // are flushed: flush before changing either, and before drawing anything
    // that must lie over texts already added.
    DumpTextBatch(QPainter& painter, DumpGlyphCache& cache);
    ~DumpTextBatch() { Flush(); }
    DumpTextBatch(const DumpTextBatch&) = delete;
    DumpTextBatch& operator=(const DumpTextBatch&) = delete;

    // The width of `text` as drawText measures it.
    int Width(std::u16string_view text);
    // Adds `text` with its top-left corner at (x, y), as the control places
    // every text. A text that needs shaping is drawn at once (after what is
    // queued), so the order of drawing stays that of the calls.
    void Add(int x, int y, std::u16string_view text);
    // Draws what is queued.
    void Flush();

private:
    QPainter& painter_;
    DumpGlyphCache& cache_;
    bool fast_ = false;
    int ascent_ = 0;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

} // namespace vm
