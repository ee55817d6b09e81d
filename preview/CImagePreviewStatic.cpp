#include "preview/CImagePreviewStatic.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace vm {
namespace {

std::optional<ScrollRequest> RequestFor(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollRequest::LineBack;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollRequest::LineForward;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollRequest::PageBack;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollRequest::PageForward;
    case QAbstractSlider::SliderToMinimum:
        return ScrollRequest::ToStart;
    case QAbstractSlider::SliderToMaximum:
        return ScrollRequest::ToEnd;
    case QAbstractSlider::SliderMove:
        return ScrollRequest::ThumbTrack;
    default:
        return std::nullopt;
    }
}

QRect ToQRect(const ViewRect& r) { return QRect(r.x, r.y, r.width, r.height); }

} // namespace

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
    background_ = &checkBrush_;
    // Every paint covers the whole control, so it is never cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);

    vBar_ = new QScrollBar(Qt::Vertical, this);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {vBar_, hBar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(1);
        bar->hide();
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { OnScrollAction(bar, action); });
    }
}

CImagePreviewStatic::~CImagePreviewStatic() = default;

bool CImagePreviewStatic::Create(const QRect& rect, QWidget* parent, int id)
{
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
        background_ = nullptr;
        break;
    }
    update();
}

void CImagePreviewStatic::SetBorder(bool border)
{
    border_ = border;
    UpdateScrollBars();
    update();
}

QRect CImagePreviewStatic::ClientRect() const
{
    const int b = border_ ? 1 : 0;
    return rect().adjusted(b, b, -b, -b);
}

void CImagePreviewStatic::SetImage(const QImage* image)
{
    image_ = image;
    // The bars follow at once, so that they are in place for the next paint.
    UpdateScrollBars();
}

ScrollBarLayout CImagePreviewStatic::UpdateScrollBars()
{
    const int sv = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vBar_);
    const int sh = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, hBar_);
    const int iw = image_ ? image_->width() : 0;
    const int ih = image_ ? image_->height() : 0;
    // The bars and the view share the client area, inside the frame.
    const QRect client = ClientRect();
    const ScrollBarLayout l = ChooseScrollBars(client.width(), client.height(), iw, ih, sv, sh);

    if (l.vertical)
        vBar_->setGeometry(ToQRect(l.verticalBar).translated(client.topLeft()));
    if (l.horizontal)
        hBar_->setGeometry(ToQRect(l.horizontalBar).translated(client.topLeft()));
    vBar_->setVisible(l.vertical && image_);
    hBar_->setVisible(l.horizontal && image_);

    viewWidth_ = l.viewWidth;
    viewHeight_ = l.viewHeight;
    vOffset_ = ClampScrollOffset(vOffset_, ih, viewHeight_);
    hOffset_ = ClampScrollOffset(hOffset_, iw, viewWidth_);

    // Shown or not, each bar describes its direction; one that cannot
    // scroll is disabled rather than removed.
    const struct {
        QScrollBar* bar;
        int imageSize, viewSize, offset;
    } bars[] = {{vBar_, ih, viewHeight_, vOffset_}, {hBar_, iw, viewWidth_, hOffset_}};
    for (const auto& b : bars) {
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
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || !vBar_->isVisible();
    QScrollBar* bar = sideways ? hBar_ : vBar_;
    if (bar->isVisible() && bar->isEnabled()) {
        QApplication::sendEvent(bar, event);
        return;
    }
    event->ignore();
}

void CImagePreviewStatic::paintEvent(QPaintEvent*)
{
    QPainter window(this);
    const QColor face = palette().color(QPalette::Button);
    if (border_) {
        window.setPen(palette().color(QPalette::Active, QPalette::WindowText));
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
    const ScrollBarLayout l = UpdateScrollBars();
    if (l.vertical && l.horizontal)
        window.fillRect(ToQRect(l.corner), face);
    if (viewWidth_ <= 0 || viewHeight_ <= 0)
        return;

    QImage view(viewWidth_, viewHeight_, QImage::Format_ARGB32_Premultiplied);
    if (view.isNull())
        return;
    view.fill(face);
    {
        QPainter p(&view);
        if (background_) {
            // Under exactly the image area, not shifted by the offsets: the
            // pattern's origin is the control's top left and stays there
            // while the image scrolls.
            p.setBrushOrigin(0, 0);
            p.fillRect(QRect(0, 0, image_->width(), image_->height()), *background_);
        }
        const QRect source = QRect(hOffset_, vOffset_, viewWidth_, viewHeight_).intersected(image_->rect());
        if (!source.isEmpty())
            p.drawImage(QPoint(0, 0), *image_, source);
    }
    window.drawImage(0, 0, view);
}

void CImagePreviewStatic::OnScrollAction(QScrollBar* bar, int action)
{
    const std::optional<ScrollRequest> request = RequestFor(action);
    if (!request)
        return;
    const bool vertical = bar == vBar_;
    const int viewSize = vertical ? viewHeight_ : viewWidth_;
    const std::optional<int> position
        = ScrolledPosition(*request, bar->value(), bar->minimum(), bar->maximum(), viewSize, bar->sliderPosition());
    if (!position) {
        bar->setSliderPosition(bar->value());
        return;
    }
    // The bar takes this position once the action is done.
    bar->setSliderPosition(*position);
    int& offset = vertical ? vOffset_ : hOffset_;
    if (*position != offset) {
        offset = *position;
        update();
    }
}

} // namespace vm
