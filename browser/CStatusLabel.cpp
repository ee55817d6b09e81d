/*
 * Draws a line of status text, wrapped to the control's width, over a plain colour or a dropped
 * bitmap. PreSubclassWindow supplies the template style and turns on dropping; later changes of
 * text, font, size or picture store their state and ask for a repaint. paintEvent then lays
 * everything out again from those members, with SplitLabelLines deciding the lines both for
 * drawing and for TextLineCount.
 */
#include "browser/CStatusLabel.h"

#include "browser/model/LabelLayout.h"
#include "platform/COffscreenDC.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace vm {
namespace {

// Longest dropped path taken, in UTF-16 units (the drop buffer holds 520 with
// its terminator); a longer one is not loaded.
constexpr qsizetype kMaxDroppedPath = 519;

} // namespace

CStatusLabel::CStatusLabel(QWidget* parent)
    : QWidget(parent)
    , textColor_(palette().color(QPalette::WindowText))
    , backColor_(palette().color(QPalette::Button))
{
    // Painting covers the whole control: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CStatusLabel::PreSubclassWindow(uint32_t templateStyle, const QString& text)
{
    // The style is only stored here; DrawLabelText turns it into alignment, prefix and ellipsis
    // flags at each paint.
    templateStyle_ = templateStyle;
    font_ = font();
    text_ = text;
    setAcceptDrops(true);
    update();
}

void CStatusLabel::SetLabelText(const QString& text)
{
    text_ = text;
    update();
}

int CStatusLabel::TextLineCount() const
{
    // Counts all the lines of the text, including those that paintEvent cuts off below the
    // control.
    const QFontMetrics fm(font_);
    return int(SplitLabelLines(text_.toStdU16String(), width(), wordWrap_, [&](std::u16string_view s) {
        return fm.horizontalAdvance(QString::fromUtf16(s.data(), qsizetype(s.size())));
    }).size());
}

int CStatusLabel::LineHeight() const { return QFontMetrics(font_).height(); }

void CStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    const QRect r = rect();
    // Declared after target and so destroyed before it, while the widget's painter is still open.
    COffscreenDC dc(target, r, backColor_);
    QPainter& p = dc.painter();
    if (hasBackBitmap_) {
        // Stretched over the control from a source one pixel smaller than the
        // picture in each direction.
        const QRect source(0, 0, backBitmapWidth_ - 1, backBitmapHeight_ - 1);
        // A picture one pixel wide or high gives an empty source, for example 0 by 19 from 1 by
        // 20, and is not drawn.
        if (!source.isEmpty())
            p.drawPixmap(r, backBitmap_, source);
        transparent_ = false;
    } else {
        p.fillRect(r, backColor_);
    }
    p.setFont(font_);
    p.setPen(textColor_);
    DrawLabelText(p, r, text_);
}

void CStatusLabel::DrawLabelText(QPainter& p, const QRect& r, const QString& text)
{
    const std::u16string text16 = text.toStdU16String();
    const LabelTextFlags f = LabelTextFlagsFor(templateStyle_, text16);
    const QFontMetrics fm = p.fontMetrics();

    int flags = f.align == LabelAlign::Right ? Qt::AlignRight
        : f.align == LabelAlign::Center      ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
    // The vertical place comes from LabelFirstLineTop, so each line is set at the top of its own
    // rectangle.
    flags |= Qt::AlignTop;
    if (f.expandTabs)
        flags |= Qt::TextExpandTabs;
    // Unless the style turns prefixes off, "&" underlines the next character instead of being
    // drawn.
    if (!f.noPrefix)
        flags |= Qt::TextShowMnemonic;

    const auto lines = SplitLabelLines(text16, r.width(), wordWrap_,
        [&](std::u16string_view s) { return fm.horizontalAdvance(QString::fromUtf16(s.data(), qsizetype(s.size()))); });
    const int h = fm.height();
    const int bottom = r.top() + r.height();
    const int first = LabelFirstLineTop(r.top(), bottom, int(lines.size()), h, f.centerVertically);
    for (size_t k = 0; k < lines.size(); ++k) {
        // With 16-pixel lines in a label 40 high and the first at 0, lines start at 0, 16 and 32;
        // the third is clipped at 40 and a fourth, at 48, is left out.
        const int top = first + int(k) * h;
        if (top >= bottom)
            break; // below the control: cut off
        const QRect lineRect(r.left(), top, r.width(), bottom - top);
        QString line = QString::fromStdU16String(lines[k]);
        if (f.wordEllipsis) {
            // A path keeps its file name: the ellipsis goes in the middle.
            const bool path = f.pathEllipsis && (line.contains(u'\\') || line.contains(u'/'));
            const Qt::TextElideMode mode = path ? Qt::ElideMiddle : Qt::ElideRight;
            // The prefix flag is passed along so that a hidden "&" takes no width when the text is
            // measured.
            line = fm.elidedText(line, mode, r.width(), flags & Qt::TextShowMnemonic);
        }
        // Each line is drawn on a band of the background colour, also over a
        // background picture.
        p.fillRect(p.boundingRect(lineRect, flags, line), backColor_);
        p.drawText(lineRect, flags, line);
    }
}

void CStatusLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The text is measured and drawn with the copy in font_, which has to follow the widget's
    // font.
    if (event->type() == QEvent::FontChange) {
        font_ = font();
        update();
    }
}

void CStatusLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void CStatusLabel::dragEnterEvent(QDragEnterEvent* event)
{
    // Anything with URLs is let in while dragging; dropEvent decides whether it can be used.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CStatusLabel::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CStatusLabel::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // Just one file is taken, and only from the local file system; several files at once are
    // ignored.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    const QString path = urls.front().toLocalFile();
    // A path of 519 units still passes, one of 520 does not.
    if (path.size() > kMaxDroppedPath || !IsBitmapFileName(path.toStdU16String()))
        return;
    QImage image;
    // The members change only after a successful load, so a file that cannot be read leaves the
    // earlier background in place.
    if (!image.load(path, "BMP"))
        return;
    hasBackBitmap_ = true;
    backBitmap_ = QPixmap::fromImage(image);
    backBitmapWidth_ = image.width();
    backBitmapHeight_ = image.height();
    update();
}

} // namespace vm
