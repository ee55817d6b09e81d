/*
 * Draws an image at a chosen zoom, through a channel view if one is set, over a background brush,
 * and turns scrolling, wheel and key input into changes of a few shared values: zoom, offsets,
 * channels and view size. Input handlers change those values and ask for a repaint; painting first
 * runs UpdateScrollBars, which settles the view size and clamps the offsets, and then draws from
 * the result. The offsets are the view's own record and the bars are set from them. Reduced and
 * channel views go through a cached region, which must be invalidated whenever the image, zoom or
 * channels change.
 */
#include "preview/CImagePreviewStatic.h"

#include "platform/QtGeometry.h"
#include "platform/ScrollBarActions.h"
#include "preview/model/ImageCommands.h"
#include "preview/model/ImageMenuTable.h"
#include "preview/model/ImageRegion.h"
#include "preview/model/ImageZoom.h"
#include "preview/model/PixelReadout.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace vm {

// Both white squares lie on one diagonal, so the tile repeats without a seam when used as a brush.
// Built with QPainter on a QImage; the constructor turns it into a pixmap, which needs a running
// QGuiApplication.
QImage CImagePreviewStatic::CheckerTile()
{
    QImage tile(16, 16, QImage::Format_ARGB32);
    tile.fill(QColor(200, 200, 200));
    QPainter p(&tile);
    p.fillRect(0, 0, 8, 8, Qt::white);
    p.fillRect(8, 8, 8, 8, Qt::white);
    return tile;
}

CImagePreviewStatic::CImagePreviewStatic(QWidget* parent)
    : QWidget(parent)
    , blackBrush_(QColor(0, 0, 0))
    , whiteBrush_(QColor(255, 255, 255))
    , greyBrush_(QColor(0x80, 0x80, 0x80))
    , checkBrush_(QPixmap::fromImage(CheckerTile()))
{
    // Points into this object's own brushes, so it needs no ownership and stays valid as long as
    // the view does.
    background_ = &checkBrush_;
    // Every paint covers the whole control, so it is never cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // A tab stop, so that its keys (zoom, channels, copy) reach it.
    setFocusPolicy(Qt::StrongFocus);

    vBar_ = new QScrollBar(Qt::Vertical, this);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    // The bars take no focus, so clicking one leaves the keyboard with the view. They stay hidden
    // until UpdateScrollBars finds them needed.
    for (QScrollBar* bar : {vBar_, hBar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(1);
        bar->hide();
        // Connected to actionTriggered rather than valueChanged because it arrives before the bar
        // takes its new value, so OnScrollAction can still replace the position.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { OnScrollAction(bar, action); });
    }
}

CImagePreviewStatic::~CImagePreviewStatic() = default;

bool CImagePreviewStatic::Create(const QRect& rect, QWidget* parent, int id)
{
    // setParent hides the widget and resets its position, so the geometry and show() must come
    // after it.
    if (parent != parentWidget())
        setParent(parent);
    setGeometry(rect);
    setProperty("controlId", id);
    show();
    return true;
}

void CImagePreviewStatic::SetBackground(int32_t background)
{
    switch (background) {
    case int32_t(PreviewBackground::White):
        background_ = &whiteBrush_;
        break;
    case int32_t(PreviewBackground::Black):
        background_ = &blackBrush_;
        break;
    case int32_t(PreviewBackground::Grey):
        background_ = &greyBrush_;
        break;
    case int32_t(PreviewBackground::Check):
        background_ = &checkBrush_;
        break;
    default:
        // Null is a valid choice: paintEvent then leaves the button face colour under the image.
        background_ = nullptr;
        break;
    }
    update();
}

void CImagePreviewStatic::SetBorder(bool border)
{
    border_ = border;
    // The frame takes a pixel from every side, so the view size and the need for bars may change
    // with it.
    UpdateScrollBars();
    update();
}

QRect CImagePreviewStatic::ClientRect() const
{
    const int b = border_ ? 1 : 0;
    // With the frame on, a 100 x 80 control gives a client area at (1, 1) of 98 x 78.
    return rect().adjusted(b, b, -b, -b);
}

void CImagePreviewStatic::SetImage(const QImage* image)
{
    image_ = image;
    // Needed even when the new image has the old one's size: ViewRegion compares just the size and
    // offset, and would otherwise return the previous image's pixels.
    InvalidateDisplay();
    // Each image starts at 100 % (fit to window, while chosen, fits it
    // instead). The offsets are kept as they are when the zoom was 100 %.
    if (!fit_ && scale_ != kActualSize) {
        scale_ = kActualSize;
        hOffset_ = 0;
        vOffset_ = 0;
    }
    // The bars follow at once, so that they are in place for the next paint.
    UpdateScrollBars();
    NotifyZoom();
}

ScrollBarLayout CImagePreviewStatic::UpdateScrollBars()
{
    // Asked from the style on each call, so a changed style gives the right bar thickness at the
    // next layout.
    const int sv = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vBar_);
    const int sh = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, hBar_);
    // The bars and the view share the client area, inside the frame.
    const QRect client = ClientRect();
    // In fit mode the zoom follows the client area, so it is worked out again on every layout,
    // before the zoomed size is used to choose the bars. The listener is told only when the value
    // really changes, which keeps repeated calls from paintEvent quiet.
    if (fit_ && image_) {
        const double fit = FitZoom(image_->width(), image_->height(), client.width(), client.height());
        if (fit != scale_) {
            scale_ = fit;
            InvalidateDisplay();
            NotifyZoom();
        }
    }
    // The bars follow the zoomed image.
    const int iw = ZoomedWidth();
    const int ih = ZoomedHeight();
    const ScrollBarLayout l = ChooseScrollBars(client.width(), client.height(), iw, ih, sv, sh);

    // The layout counts from the client area's corner; the bars are children of the control, so
    // the frame's width is added.
    if (l.vertical)
        vBar_->setGeometry(ToQRect(l.verticalBar).translated(client.topLeft()));
    if (l.horizontal)
        hBar_->setGeometry(ToQRect(l.horizontalBar).translated(client.topLeft()));
    vBar_->setVisible(l.vertical && image_);
    hBar_->setVisible(l.horizontal && image_);

    viewWidth_ = l.viewWidth;
    viewHeight_ = l.viewHeight;
    // Clamped after the view size is known, since a smaller image, a lower zoom or a larger window
    // can leave an offset beyond the new range. ZoomTo relies on this and passes in unclamped
    // offsets.
    vOffset_ = ClampScrollOffset(vOffset_, ih, viewHeight_);
    hOffset_ = ClampScrollOffset(hOffset_, iw, viewWidth_);

    // Shown or not, each bar describes its direction; one that cannot
    // scroll is disabled rather than removed.
    const struct {
        QScrollBar* bar;
        int imageSize, viewSize, offset;
    } bars[] = {{vBar_, ih, viewHeight_, vOffset_}, {hBar_, iw, viewWidth_, hOffset_}};
    for (const auto& b : bars) {
        // Range and value are written from the offsets here, so the bar's signals are held back
        // while that happens.
        const QSignalBlocker block(b.bar);
        const int max = MaxScrollOffset(b.imageSize, b.viewSize);
        b.bar->setRange(0, max);
        b.bar->setPageStep(std::max(1, b.viewSize));
        b.bar->setValue(b.offset);
        b.bar->setEnabled(max > 0);
    }
    return l;
}

void CImagePreviewStatic::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateScrollBars();
}

void CImagePreviewStatic::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (!image_)
            return;
        // One step per notch (120 units); finer wheels add up.
        wheelRemainder_ += event->angleDelta().y();
        // The steps are gathered in a local so that ZoomTo runs once per event. Three turns of 50
        // add up to 150: one step in, with 30 kept for the next event. Turning back first uses up
        // what was kept.
        double scale = scale_;
        for (; wheelRemainder_ >= 120; wheelRemainder_ -= 120)
            scale = NextZoomIn(scale);
        for (; wheelRemainder_ <= -120; wheelRemainder_ += 120)
            scale = NextZoomOut(scale);
        if (scale != scale_)
            ZoomTo(scale, event->position().toPoint() - ClientRect().topLeft());
        event->accept();
        return;
    }
    // The wheel moves the horizontal bar with Shift, or when there is no vertical bar to move.
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || !vBar_->isVisible();
    QScrollBar* bar = sideways ? hBar_ : vBar_;
    if (bar->isVisible() && bar->isEnabled()) {
        // The bar turns the wheel event into its own action, which comes back through
        // OnScrollAction and moves the offset there.
        QApplication::sendEvent(bar, event);
        return;
    }
    event->ignore();
}

int CImagePreviewStatic::ZoomedWidth() const { return image_ ? ZoomedExtent(image_->width(), scale_) : 0; }
int CImagePreviewStatic::ZoomedHeight() const { return image_ ? ZoomedExtent(image_->height(), scale_) : 0; }

void CImagePreviewStatic::ZoomTo(double scale, QPoint anchor)
{
    // Cleared before the early return, so that asking for the zoom already shown still leaves fit
    // mode.
    fit_ = false;
    if (!image_ || scale == scale_)
        return;
    const double old = scale_;
    scale_ = scale;
    // Both offsets are worked out from the old and new zoom together, so the old value must be
    // saved before scale_ is overwritten.
    hOffset_ = AnchoredOffset(hOffset_, anchor.x(), old, scale_);
    vOffset_ = AnchoredOffset(vOffset_, anchor.y(), old, scale_);
    InvalidateDisplay();
    // Clamped to the new range by the bars.
    UpdateScrollBars();
    update();
    NotifyZoom();
}

void CImagePreviewStatic::SetChannels(ImageChannels channels)
{
    if (channels == channels_)
        return;
    channels_ = channels;
    InvalidateDisplay();
    update();
}

bool CImagePreviewStatic::RunCommand(int command)
{
    // In client coordinates, as ZoomTo expects, and taken from the view size, so the area under
    // the bars does not count.
    const QPoint centre(viewWidth_ / 2, viewHeight_ / 2);
    switch (command) {
    case ID_IMAGE_ZOOMIN:
        ZoomTo(NextZoomIn(scale_), centre);
        return true;
    case ID_IMAGE_ZOOMOUT:
        ZoomTo(NextZoomOut(scale_), centre);
        return true;
    case ID_IMAGE_ACTUALSIZE:
        ZoomTo(kActualSize, centre);
        return true;
    case ID_IMAGE_FITTOWINDOW:
        // Switching fit off keeps the fitted zoom as it is. Switching it on resets the offsets and
        // lets UpdateScrollBars find the zoom and tell the listener.
        fit_ = !fit_;
        if (!fit_)
            return true;
        hOffset_ = 0;
        vOffset_ = 0;
        UpdateScrollBars();
        update();
        return true;
    case ID_IMAGE_COPYIMAGE:
        CopyImage();
        return true;
    default:
        break;
    }
    if (std::optional<ImageChannels> channels = ChannelsForCommand(command)) {
        SetChannels(*channels);
        return true;
    }
    return false;
}

bool CImagePreviewStatic::CopyImage() const
{
    if (!image_ || image_->isNull())
        return false;
    // A shallow copy: it shares the pixels, which stay alive for as long as
    // the clipboard holds it, also once the preview has let the image go.
    QApplication::clipboard()->setImage(*image_);
    return true;
}

void CImagePreviewStatic::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is dropped so that plus, minus and 0 on the number pad work like the main
    // keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    int command = 0;
    if (event->matches(QKeySequence::Copy)) {
        // Shift is accepted too, because on many keyboards plus is typed as Shift and the equals
        // key.
        command = ID_IMAGE_COPYIMAGE;
    } else if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (event->key()) {
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            command = ID_IMAGE_ZOOMIN;
            break;
        case Qt::Key_Minus:
            command = ID_IMAGE_ZOOMOUT;
            break;
        case Qt::Key_0:
            command = ID_IMAGE_ACTUALSIZE;
            break;
        default:
            break;
        }
    } else if (mods == Qt::NoModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        // Qt's letter key codes run in sequence from Key_A, so the difference gives the letter.
        const char key = char('A' + (event->key() - Qt::Key_A));
        if (key == 'F') {
            command = ID_IMAGE_FITTOWINDOW;
        } else if (std::optional<ImageChannels> channels = ChannelsForKey(key)) {
            // The key of the channels shown returns to all of them.
            command = ChannelCommandFor(*channels == channels_ ? ImageChannels::Rgba : *channels);
        }
    }
    // Without an image the key goes to the base class, which ignores it, so the parent window gets
    // it. Keys that match no command, such as Enter, take the same way, and the preview window
    // closes on Enter.
    if (command != 0 && image_) {
        RunCommand(command);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString CImagePreviewStatic::PixelTextAt(QPoint widgetPoint) const
{
    const QPoint point = widgetPoint - ClientRect().topLeft();
    // The upper limit is the view size, not the client area, so points over the bars give no text.
    if (!image_ || point.x() >= viewWidth_ || point.y() >= viewHeight_)
        return {};
    const std::optional<int> x = ImageCoordinate(hOffset_, point.x(), scale_, image_->width());
    const std::optional<int> y = ImageCoordinate(vOffset_, point.y(), scale_, image_->height());
    if (!x || !y)
        return {};
    // Read from the image itself, so the tooltip gives the stored values even while a channel view
    // is shown.
    const uint32_t argb = image_->pixel(*x, *y);
    return QString::fromStdString(
        PixelReadoutText(*x, *y, argb, image_->width(), image_->height(), variant_, ZoomPercent(scale_)));
}

bool CImagePreviewStatic::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = PixelTextAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            // Returning true ends the handling here; ignoring the event still marks the tooltip as
            // not shown.
            return true;
        }
        // Shown until the pointer leaves the texel under it.
        const QPoint origin = ClientRect().topLeft();
        const QPoint point = help->pos() - origin;
        // The texel's rectangle is found by going to image coordinates and back. At zoom 3 with
        // offset 10, point 4 gives 14 / 3, so texel 4; it starts at 12 - 10 = 2 and is 3 wide,
        // covering points 2 to 4. Below 100 % the size is held at one pixel.
        const int x = int(std::floor((hOffset_ + point.x()) / scale_));
        const int y = int(std::floor((vOffset_ + point.y()) / scale_));
        const QRect texel(int(std::floor(x * scale_)) - hOffset_ + origin.x(),
            int(std::floor(y * scale_)) - vOffset_ + origin.y(), std::max(1, int(std::ceil(scale_))),
            std::max(1, int(std::ceil(scale_))));
        QToolTip::showText(help->globalPos(), text, this, texel);
        return true;
    }
    return QWidget::event(event);
}

// Needs an image to be set; paintEvent returns before this when there is none. The reference is to
// the cache, so it holds just until the next call or invalidation.
const QImage& CImagePreviewStatic::ViewRegion()
{
    const QPoint offset(hOffset_, vOffset_);
    // Only size and offset are compared here. Image, zoom and channel changes are caught by
    // InvalidateDisplay, which empties the region.
    if (!region_.isNull() && region_.size() == QSize(viewWidth_, viewHeight_) && regionOffset_ == offset)
        return region_;
    region_ = QImage(viewWidth_, viewHeight_, QImage::Format_ARGB32_Premultiplied);
    regionOffset_ = offset;
    if (region_.isNull())
        return region_;
    // Declared outside the branch because the grid below points into its pixels until rendering is
    // done.
    QImage converted;
    const QImage* source = image_;
    if (image_->format() != QImage::Format_ARGB32) {
        // Not a decoded texture (those are 32-bit ARGB): converted first.
        converted = image_->convertToFormat(QImage::Format_ARGB32);
        source = &converted;
    }
    const PixelGrid grid {source->constBits(), source->width(), source->height(), size_t(source->bytesPerLine())};
    // The source stride is passed in bytes but the target stride in 32-bit pixels, hence the
    // division by 4.
    RenderZoomedRegion(grid, ZoomedWidth(), ZoomedHeight(), channels_, hOffset_, vOffset_, viewWidth_, viewHeight_,
        reinterpret_cast<uint32_t*>(region_.bits()), size_t(region_.bytesPerLine() / 4));
    return region_;
}

void CImagePreviewStatic::paintEvent(QPaintEvent*)
{
    QPainter window(this);
    const QColor face = palette().color(QPalette::Button);
    if (border_) {
        window.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it
        // is shrunk by one to stay inside the control.
        window.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // Everything else is drawn in client coordinates.
    const QRect client = ClientRect();
    window.translate(client.topLeft());
    if (!image_) {
        // Nothing to show: the control is only visible like this inside the
        // hidden preview, but it should not show stale pixels either.
        window.fillRect(QRect(QPoint(0, 0), client.size()), face);
        return;
    }
    // Run again at paint time so that the offsets and view size used below fit the current image
    // and window, whatever changed since the last layout.
    const ScrollBarLayout l = UpdateScrollBars();
    if (l.vertical && l.horizontal)
        window.fillRect(ToQRect(l.corner), face);
    if (viewWidth_ <= 0 || viewHeight_ <= 0)
        return;

    QImage view(viewWidth_, viewHeight_, QImage::Format_ARGB32_Premultiplied);
    if (view.isNull())
        return;
    // Shows wherever the image does not reach, and through its transparent parts when no
    // background is chosen.
    view.fill(face);
    {
        QPainter p(&view);
        if (background_) {
            // Under exactly the (zoomed) image area, not shifted by the
            // offsets: the pattern's origin is the control's top left and
            // stays there while the image scrolls.
            p.setBrushOrigin(0, 0);
            p.fillRect(QRect(0, 0, ZoomedWidth(), ZoomedHeight()), *background_);
        }
        const QImage& shown = *image_;
        if (scale_ < kActualSize || channels_ != ImageChannels::Rgba) {
            // Reduced, or through a channel view: the part in view alone.
            p.drawImage(QPoint(0, 0), ViewRegion());
        } else if (scale_ == kActualSize) {
            // Cut to the image, since the view may be larger: a 64 x 64 image in a 256 x 256 view
            // is drawn as 64 x 64 at the top left.
            const QRect source = QRect(hOffset_, vOffset_, viewWidth_, viewHeight_).intersected(shown.rect());
            if (!source.isEmpty())
                p.drawImage(QPoint(0, 0), shown, source);
        } else {
            // Enlarged by a whole factor: the texels in view, each drawn as
            // a k x k square (nearest neighbour, no smoothing).
            const int k = int(std::lround(scale_));
            // The first texel is rounded down and the last up, so partly visible ones are
            // included. With k = 4, offset 10 and a view 100 wide, texels 2 to 27 are drawn from x
            // = -2 to 102, and the view image cuts off the excess.
            const int x0 = hOffset_ / k, y0 = vOffset_ / k;
            const int x1 = std::min(shown.width(), (hOffset_ + viewWidth_ + k - 1) / k);
            const int y1 = std::min(shown.height(), (vOffset_ + viewHeight_ + k - 1) / k);
            if (x1 > x0 && y1 > y0) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.drawImage(QRect(x0 * k - hOffset_, y0 * k - vOffset_, (x1 - x0) * k, (y1 - y0) * k), shown,
                    QRect(x0, y0, x1 - x0, y1 - y0));
            }
        }
    }
    // The painter is already moved inside the frame, so (0, 0) is the client area's corner.
    window.drawImage(0, 0, view);
}

void CImagePreviewStatic::OnScrollAction(QScrollBar* bar, int action)
{
    const ScrollRequest request = ScrollRequestForAction(action);
    const bool vertical = bar == vBar_;
    const int viewSize = vertical ? viewHeight_ : viewWidth_;
    const std::optional<int> position
        = ScrolledPosition(request, bar->value(), bar->minimum(), bar->maximum(), viewSize, bar->sliderPosition());
    if (!position) {
        // Puts the slider back on the current value, because the bar would otherwise take the
        // position it had already worked out for this action.
        bar->setSliderPosition(bar->value());
        return;
    }
    // The bar takes this position once the action is done.
    bar->setSliderPosition(*position);
    // The offset is updated here by hand because nothing listens to the bar's value. The repaint
    // then sets the bar from the offset again, so the two stay equal.
    int& offset = vertical ? vOffset_ : hOffset_;
    if (*position != offset) {
        offset = *position;
        update();
    }
}

} // namespace vm
