/*
 * Draws a scrolling grid of thumbnails and reports clicks and arrow keys as EntryClicked; the
 * selection itself changes through SetSelectedEntry and Clear. Two kinds of number run through the
 * code: a position counts cells in items_, and the value stored there is an entry index in the
 * archive. Geometry is worked out afresh by Layout() from the viewport, the item count and the
 * font. The loader is told which positions are in view, paintEvent draws what it holds and notes
 * the missing ones in placeholders_, and a queued OnVisibleReady repaints those once their
 * thumbnails have come.
 */
#include "browser/CGalleryView.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "browser/model/GalleryItems.h"
#include "preview/CImagePreviewStatic.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vm {
namespace {

// Narrows to int, so callers pass rectangles from which the scroll offset has been taken already.
QRect ToQRect(const GalleryRect& r) { return QRect(int(r.x), int(r.y), int(r.width), int(r.height)); }

} // namespace

CGalleryView::CGalleryView(ThumbnailLoader::Options options, QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // The checkerboard of a whole box drawn once: copying it under each
    // thumbnail costs a fraction of filling with the tiled brush.
    checker_ = QImage(int(kDefaultThumbnailSize), int(kDefaultThumbnailSize), QImage::Format_RGB32);
    {
        QPainter p(&checker_);
        p.fillRect(checker_.rect(), QBrush(CImagePreviewStatic::CheckerTile()));
    }
    setObjectName(QStringLiteral("gallery"));
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt does not erase the viewport first, so paintEvent has to fill the whole exposed area
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Overrides the caller's box: the thumbnails, the checkerboard and Metrics() must agree on one
    // size.
    options.box = kDefaultThumbnailSize;
    // Called on a decoding thread: the interface thread looks once per
    // event-loop turn, however many thumbnails arrived meanwhile.
    loader_ = std::make_unique<ThumbnailLoader>(std::move(options),
        [this] { QMetaObject::invokeMethod(this, &CGalleryView::OnVisibleReady, Qt::QueuedConnection); });
}

// As the first member declared, loader_ would otherwise be destroyed after the lists; its callback
// holds this object, so it goes first.
CGalleryView::~CGalleryView() { loader_.reset(); }

GalleryMetrics CGalleryView::Metrics() const
{
    GalleryMetrics m;
    m.box = int(kDefaultThumbnailSize);
    m.labelHeight = fontMetrics().height();
    return m;
}

GalleryLayout CGalleryView::Layout() const
{
    return GalleryLayout(viewport()->width(), viewport()->height(), uint32_t(items_.size()), Metrics());
}

int64_t CGalleryView::ScrollOffset() const { return verticalScrollBar()->value(); }

void CGalleryView::SetItems(DatArchive& archive, std::vector<uint32_t> items)
{
    // The item at the top stays at the top when it is still shown.
    const GalleryLayout before = Layout();
    // Measured before items_ and archive_ change, because the old positions mean nothing
    // afterwards.
    const GalleryRange shown = before.VisibleItems(ScrollOffset());
    // An entry index identifies an item only within one archive, so with another archive there is
    // no item to keep at the top.
    const int64_t topEntry = shown.first < shown.end && archive_ == &archive ? int64_t(items_[shown.first]) : -1;
    const int64_t topShift = shown.first < shown.end ? before.CellRect(shown.first, ScrollOffset()).y : 0;
    archive_ = &archive;
    items_ = std::move(items);
    placeholders_.clear();
    // The new range must be set before the value, since the scroll bar clamps a value to its
    // range.
    UpdateScrollBar();
    const int64_t top = GalleryPositionOf(items_, topEntry);
    if (top >= 0) {
        const GalleryLayout after = Layout();
        // With the top cell 30 pixels scrolled out, topShift is -30; if that item now starts at
        // 600, the bar goes to 630 and the cell is again 30 pixels out.
        verticalScrollBar()->setValue(int(after.CellRect(uint32_t(top), 0).y - topShift));
    } else if (topEntry >= 0 || items_.empty()) {
        verticalScrollBar()->setValue(0);
    }
    // Moving the bar may already have sent the loader a range; this call gives it the new list
    // together with the final range.
    loader_->Show(archive, items_, Layout().VisibleItems(ScrollOffset()));
    viewport()->update();
}

void CGalleryView::Clear()
{
    loader_->Clear();
    items_.clear();
    placeholders_.clear();
    // Without an archive, paintEvent stops after the background and TellVisible does nothing.
    archive_ = nullptr;
    selected_ = -1;
    UpdateScrollBar();
    viewport()->update();
}

void CGalleryView::SetSelectedEntry(int64_t entry)
{
    // Selecting the same entry again does not scroll, so a user who has scrolled away from it is
    // not pulled back.
    if (entry == selected_)
        return;
    // Kept even when the entry is not among the items: it is drawn as selected once SetItems
    // brings it in.
    selected_ = entry;
    const int64_t position = GalleryPositionOf(items_, entry);
    if (position >= 0)
        verticalScrollBar()->setValue(int(Layout().ScrollToShow(uint32_t(position), ScrollOffset())));
    viewport()->update();
}

void CGalleryView::SetBackground(int32_t background)
{
    background_ = background;
    viewport()->update();
}

void CGalleryView::UpdateScrollBar()
{
    const GalleryLayout layout = Layout();
    QScrollBar* bar = verticalScrollBar();
    // The bar counts pixels in an int, so a taller grid is capped at INT32_MAX.
    const int64_t max = std::min<int64_t>(layout.MaxScroll(), INT32_MAX);
    bar->setRange(0, int(max));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, Metrics().CellHeight() / 4));
}

void CGalleryView::TellVisible()
{
    if (archive_)
        loader_->SetVisible(Layout().VisibleItems(ScrollOffset()));
}

void CGalleryView::OnVisibleReady()
{
    // Several queued calls can follow one batch of thumbnails; those for which the loader reports
    // no change end here.
    if (!loader_->TakeVisibleChanged())
        return;
    // Only the cells painted without their thumbnail, whose thumbnail is
    // there now.
    const GalleryLayout layout = Layout();
    const int64_t scroll = ScrollOffset();
    std::erase_if(placeholders_, [&](uint32_t p) {
        if (p >= items_.size())
            return true;
        // Still being decoded, so the position stays noted for a later call. A failed thumbnail is
        // found too, and its cell is repainted with the cross.
        if (!loader_->Find(items_[p]))
            return false;
        viewport()->update(ToQRect(layout.CellRect(p, scroll)));
        return true;
    });
}

void CGalleryView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The new width can change the columns and so the range, which may move the offset;
    // TellVisible reads the offset after that.
    UpdateScrollBar();
    TellVisible();
}

void CGalleryView::scrollContentsBy(int dx, int dy)
{
    TellVisible();
    // The pixels still in view move; only the part scrolled in is painted.
    viewport()->scroll(dx, dy);
}

void CGalleryView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(event->rect(), pal.color(QPalette::Base));
    if (!archive_)
        return;
    const GalleryLayout layout = Layout();
    const int64_t scroll = ScrollOffset();
    const GalleryRange visible = layout.VisibleItems(scroll);
    const QFontMetrics metrics = fontMetrics();
    // Positions out of view are forgotten; they are noted again if they are painted without a
    // thumbnail later.
    std::erase_if(placeholders_, [&](uint32_t p) { return !visible.Contains(p); });
    for (uint32_t p = visible.first; p < visible.end; ++p) {
        const uint32_t entry = items_[p];
        const QRect cell = ToQRect(layout.CellRect(p, scroll));
        if (!cell.intersects(event->rect()))
            continue;
        const bool selected = int64_t(entry) == selected_;
        if (selected)
            painter.fillRect(cell.adjusted(1, 1, -1, -1), pal.color(QPalette::Highlight));
        const QRect box = ToQRect(layout.BoxRect(p, scroll));
        // The shared pointer keeps the thumbnail alive while it is drawn, even if the loader lets
        // go of it meanwhile.
        const std::shared_ptr<const Thumbnail> thumb = loader_->Find(entry);
        QString size;
        if (!thumb) {
            // Not decoded yet: the box's outline holds its place until the
            // thumbnail comes.
            if (std::find(placeholders_.begin(), placeholders_.end(), p) == placeholders_.end())
                placeholders_.push_back(p);
            painter.setPen(pal.color(QPalette::Mid));
            // A one-pixel pen draws an outline one pixel wider and higher than its rectangle, so
            // the rectangle is made smaller to stay inside the box.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        } else if (thumb->failed) {
            painter.setPen(pal.color(QPalette::Mid));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomLeft());
            size = QStringLiteral("not decoded");
        } else {
            // Centred in its box, over the background as the preview draws
            // it: under the image's area only.
            const QRect image(box.x() + (box.width() - thumb->width) / 2, box.y() + (box.height() - thumb->height) / 2,
                thumb->width, thumb->height);
            // Painted before the thumbnail so that it shows through transparent pixels; a value
            // outside 0 to 3 leaves the cell's own colour there.
            switch (background_) {
            case 0:
                painter.fillRect(image, Qt::white);
                break;
            case 1:
                painter.fillRect(image, Qt::black);
                break;
            case 2:
                painter.fillRect(image, QColor(0x80, 0x80, 0x80));
                break;
            case 3:
                painter.drawImage(image.topLeft(), checker_, QRect(0, 0, image.width(), image.height()));
                break;
            default:
                break;
            }
            // This QImage wraps the thumbnail's pixels without copying them, four bytes to a pixel
            // and no padding between rows.
            const QImage pixels(thumb->pixels.data(), thumb->width, thumb->height, int(thumb->width) * 4,
                QImage::Format_ARGB32_Premultiplied);
            painter.drawImage(image.topLeft(), pixels);
            // The label gives the size of the image itself, not that of the thumbnail drawn.
            size = QStringLiteral("%1×%2").arg(thumb->imageWidth).arg(thumb->imageHeight);
        }
        const QRect label = ToQRect(layout.LabelRect(p, scroll));
        const QString kind = QString::fromUtf8(ContentTypeName(LoadContentType(archive_->entries()[entry])));
        // Until the thumbnail comes the label is the kind alone, which is why OnVisibleReady
        // repaints the whole cell and not just the box.
        const QString text = size.isEmpty() ? kind : kind + QStringLiteral("  ") + size;
        painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter,
            metrics.elidedText(text, Qt::ElideRight, label.width()));
    }
}

void CGalleryView::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPoint at = event->position().toPoint();
    const int64_t item = Layout().ItemAt(at.x(), at.y(), ScrollOffset());
    // The right button reports the entry as well, because ContextMenuRequested carries only a
    // screen position.
    if (item >= 0 && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton))
        emit EntryClicked(items_[size_t(item)]);
    QAbstractScrollArea::mousePressEvent(event);
}

void CGalleryView::contextMenuEvent(QContextMenuEvent* event)
{
    emit ContextMenuRequested(event->globalPos());
    event->accept();
}

void CGalleryView::keyPressEvent(QKeyEvent* event)
{
    // The arrows move the selection from thumbnail to thumbnail.
    const int64_t position = GalleryPositionOf(items_, selected_);
    // With 5 columns, Up from position 7 gives 2 and Down gives 12; Left and Right run on across
    // the ends of rows.
    const int64_t columns = Layout().Columns();
    int64_t next = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        next = position - 1;
        break;
    case Qt::Key_Right:
        next = position + 1;
        break;
    case Qt::Key_Up:
        next = position - columns;
        break;
    case Qt::Key_Down:
        next = position < 0 ? 0 : position + columns;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // With nothing selected, or a selection that is not among the items, any arrow goes to the
    // first item.
    if (position < 0)
        next = 0;
    // A step past either end is dropped, as is every step in an empty gallery.
    if (next >= 0 && next < int64_t(items_.size()))
        emit EntryClicked(items_[size_t(next)]);
    event->accept();
}

} // namespace vm
