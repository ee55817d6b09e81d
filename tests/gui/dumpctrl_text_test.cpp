// The dump's cell texts drawn from cached glyphs look exactly as drawText
// draws them, measure as Qt measures them, and texts that need shaping
// (other scripts, combining marks, characters missing from the font) still
// go through drawText.

#include "dumpctrl/widget/CDumpCtrl.h"
#include "dumpctrl/widget/DumpTextBatch.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <string>
#include <vector>

using namespace vm;

namespace {

constexpr int kRowHeight = 16;

// Draws `texts`, one per row, with drawText or through a batch.
QImage Draw(const QFont& font, const std::vector<std::u16string>& texts, bool batched)
{
    QImage image(400, kRowHeight * int(texts.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    DumpGlyphCache cache(font, p);
    DumpTextBatch batch(p, cache);
    const int ascent = p.fontMetrics().ascent();
    for (size_t i = 0; i < texts.size(); ++i) {
        const int y = int(i) * kRowHeight;
        const QString text = QString::fromStdU16String(texts[i]);
        if (batched)
            batch.Add(3, y, texts[i]);
        else
            p.drawText(3, y + ascent, text);
    }
    batch.Flush();
    return image;
}

} // namespace

class DumpCtrlTextTest : public QObject {
    Q_OBJECT

private slots:
    void cachedGlyphsDrawAndMeasureLikeDrawText()
    {
        const QFont font = CDumpCtrl().dumpFont();
        std::vector<std::u16string> texts = {u" 0123456789 ", u" ABCDEF ", u" 01000001-00110100 ", u"   255 "};
        // Every character cell of a byte dump.
        for (char16_t c = 0x20; c <= 0xFF; ++c)
            texts.push_back(std::u16string(u" ") + c + u" ");
        // Characters that need shaping or another font: drawn by drawText.
        for (const char16_t c : {char16_t(0x0627), char16_t(0x0301), char16_t(0x4E00), char16_t(0xD800),
                 char16_t(0x00AD), char16_t(0x0007), char16_t(0x0915)})
            texts.push_back(std::u16string(u" ") + c + u" ");

        QImage image(1, 1, QImage::Format_RGB32);
        QPainter p(&image);
        p.setFont(font);
        DumpGlyphCache cache(font, p);
        QVERIFY(cache.usable());
        DumpTextBatch batch(p, cache);
        for (const std::u16string& text : texts)
            QCOMPARE(batch.Width(text), p.fontMetrics().horizontalAdvance(QString::fromStdU16String(text)));
        QVERIFY(cache.Advance(u" A "));
        QVERIFY(!cache.Advance(u" \u0627 "));
        QVERIFY(!cache.Advance(u" \u0301 "));
        QVERIFY(!cache.Advance(u" \u4E00 "));
        p.end();

        QCOMPARE(Draw(font, texts, true), Draw(font, texts, false));
    }
};

QTEST_MAIN(DumpCtrlTextTest)
#include "dumpctrl_text_test.moc"
