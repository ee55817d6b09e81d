#include "dumpctrl/widget/CDumpCtrl.h"

#include "dumpctrl/widget/CNumEdit.h"
#include "dumpctrl/widget/DumpEditorController.h"
#include "dumpctrl/widget/DumpFont.h"
#include "dumpctrl/widget/DumpInputRouter.h"
#include "dumpctrl/widget/DumpPainter.h"
#include "dumpctrl/widget/DumpTooltip.h"
#include "platform/COffscreenDC.h"
#include "platform/QtGeometry.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace vm {

CDumpCtrl::CDumpCtrl(QWidget* parent)
    : QWidget(parent)
{
    // The parts first: Qt may deliver events from the first call on.
    painter_ = std::make_unique<DumpPainter>(model_);
    tooltip_ = std::make_unique<DumpTooltip>(model_);
    editor_ = std::make_unique<DumpEditorController>(*this);
    router_ = std::make_unique<DumpInputRouter>(*this, *editor_, *tooltip_);

    setObjectName(QStringLiteral("DumpCtrlWnd"));
    // Every paint covers every pixel, and partial updates draw over what is
    // already on the window, so Qt must not erase anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus); // a click does not take the focus

    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setProperty("controlId", kScrollBarId);
    scrollBar_->hide();
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    scrollBar_->installEventFilter(this);
    connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) { router_->OnScrollAction(action); });
    findRunner_ = new DumpFindRunner(this);

    SetDefaultFont();
    SetDefaultColors();
    model_.SetDisabledColors(SystemColors());
}

CDumpCtrl::~CDumpCtrl()
{
    // The worker reads the host's bytes, which may go right after this.
    findRunner_->Cancel();
    // The editor goes while the parts it may reach (through the events its
    // deletion sends) are still there.
    editor_.reset();
    router_.reset();
    tooltip_.reset();
}

// ---------------------------------------------------------------------------
// Host operations

void CDumpCtrl::SetData(const uint8_t* data, int32_t length)
{
    // The bytes a running find reads may go once this returns.
    CancelFind();
    editor_->CloseEditor();
    model_.SetData(data, length);
    Invalidate();
}

void CDumpCtrl::ExtendData(const uint8_t* data, int32_t length, int32_t finalLength)
{
    model_.ExtendData(data, length, finalLength);
    Invalidate();
}

void CDumpCtrl::SetDumpStyle(uint32_t style, bool redraw)
{
    editor_->CloseEditor();
    model_.SetDumpStyle(style);
    Invalidate(redraw);
}

void CDumpCtrl::SetTooltipFormat(const QString& format, bool activate) { tooltip_->SetFormat(format, activate); }

void CDumpCtrl::SetBorder(bool border)
{
    if (border_ == border)
        return;
    border_ = border;
    editor_->CloseEditor();
    Invalidate();
}

QRect CDumpCtrl::ClientRect() const
{
    const int b = border_ ? 1 : 0;
    return rect().adjusted(b, b, -b, -b);
}

void CDumpCtrl::SetRowWidth(int bytes)
{
    editor_->CloseEditor();
    model_.SetRowWidth(bytes);
    Invalidate();
}

int CDumpCtrl::WidthForRowWidth(int bytes) const
{
    const int items = std::max(1, bytes / model_.UnitSize());
    const int cw = QFontMetrics(font_).averageCharWidth();
    const int client = ClientWidthFor(items, cw, ScrollBarWidth(), model_.GetDumpStyle(), model_.Digits());
    return client > 0 ? client + width() - ClientRect().width() : 0;
}

std::optional<QString> CDumpCtrl::SelectionHexText() const
{
    const std::optional<std::string> text = model_.SelectionHexText();
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

std::optional<QString> CDumpCtrl::SelectionCharText() const
{
    const std::optional<std::u16string> text = model_.SelectionCharText();
    return text ? std::optional<QString>(QString::fromStdU16String(*text)) : std::nullopt;
}

void CDumpCtrl::StartFind(std::span<const uint8_t> pattern, FindFrom from)
{
    findRunner_->Cancel();
    editor_->CloseEditor();
    const DumpFindRequest request = model_.FindRequest(from);
    const size_t patternSize = pattern.size();
    findRunner_->Run(request.bytes, pattern, request.start, request.forward,
        [this, patternSize](std::optional<FindHit> hit) {
            // A find on the worker may end after an editor was opened.
            editor_->CloseEditor();
            if (hit)
                model_.SelectFindHit(*hit, patternSize);
            Invalidate();
            emit findFinished(hit, false);
        });
}

bool CDumpCtrl::CancelFind()
{
    if (!findRunner_->Cancel())
        return false;
    emit findFinished(std::nullopt, true);
    return true;
}

bool CDumpCtrl::FindRunning() const { return findRunner_->Running(); }

void CDumpCtrl::SetFindHooks(DumpFindRunner::Hooks hooks) { findRunner_->SetHooks(std::move(hooks)); }

void CDumpCtrl::OpenGoToAddress() { editor_->OpenEditor(AREA_COL_ADDR, model_.selection.start); }

CNumEdit* CDumpCtrl::editor() const { return editor_->editor(); }

void CDumpCtrl::SetDefaultFont()
{
    editor_->CloseEditor();
    font_ = DumpDefaultFont();
}

DumpSystemColors CDumpCtrl::SystemColors() const
{
    const QPalette& pal = palette();
    DumpSystemColors system;
    system.windowText = ToColorRef(pal.color(QPalette::Active, QPalette::Text));
    system.window = ToColorRef(pal.color(QPalette::Active, QPalette::Base));
    system.buttonShadow = ToColorRef(pal.color(QPalette::Active, QPalette::Dark));
    system.buttonFace = ToColorRef(pal.color(QPalette::Active, QPalette::Button));
    return system;
}

void CDumpCtrl::SetDefaultColors()
{
    model_.SetDefaultColors(SystemColors());
    editor_->ApplyColors();
}

// ---------------------------------------------------------------------------
// Painting

void CDumpCtrl::Invalidate(bool schedule)
{
    paints_.InvalidateAll();
    if (schedule)
        update();
}

void CDumpCtrl::paintEvent(QPaintEvent* event)
{
    // Between full paints only the queued header values and frames are
    // drawn, over what the window already shows. Anything else (a full
    // invalidation, an exposed area) repaints all of the region.
    const QPoint origin = ClientRect().topLeft();
    QRegion queued;
    for (const DumpPartialPaint& paint : paints_.Pending())
        queued += ToQRect(paint.rect).translated(origin);
    if (!paints_.FullPending() && !paints_.Pending().empty() && (event->region() - queued).isEmpty()) {
        QPainter painter(this);
        painter.translate(origin);
        painter.setFont(font_);
        painter_->PaintPartial(painter, paints_.Pending());
    } else {
        PaintAll(event);
    }
    paints_.Painted();
}

void CDumpCtrl::PaintAll(QPaintEvent* event)
{
    model_.ResetSelectionBeyondEnd();
    const bool disabled = !isEnabled();
    if (disabled)
        editor_->CloseEditor();

    QPainter target(this);
    COffscreenDC dc(target, event->rect(), ToQColor(model_.Color(DumpBackgroundColor(disabled))));
    QPainter& p = dc.painter();
    const QPalette& pal = palette();
    const QRect client = ClientRect();
    if (border_) {
        // The frame, then everything else inside it in client coordinates.
        p.setPen(pal.color(QPalette::Active, QPalette::WindowText));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.translate(client.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), client.size()));
    }
    p.setFont(font_);

    // The font is measured at every paint.
    const QFontMetrics fm = p.fontMetrics();
    const ViewRect area = ViewRect::FromSize(0, 0, client.width(), client.height());
    model_.Layout(area, fm.averageCharWidth(), RowHeightFor(fm.height()), ScrollBarWidth());

    DumpPainter::SystemColors system;
    system.bandFace = pal.color(QPalette::Active, QPalette::Button);
    system.bandLight = pal.color(QPalette::Active, QPalette::Midlight);
    system.bandShadow = pal.color(QPalette::Active, QPalette::Dark);
    system.focus = pal.color(QPalette::Active, QPalette::Text);
    painter_->PaintAll(p, area, disabled, system);

    // The scroll bar is a child widget painted after this one, so the copy
    // of the off-screen picture never covers it.
    PlaceScrollBar();
}

void CDumpCtrl::PlaceScrollBar()
{
    const ScrollRange range = model_.UpdateScrollRange();
    {
        const QSignalBlocker blocker(scrollBar_);
        scrollBar_->setRange(0, range.maximum);
        scrollBar_->setValue(range.position);
        scrollBar_->setPageStep(range.pageStep);
    }
    if (range.maximum > 0) {
        const QRect geometry
            = ToQRect(model_.geometry.ScrollBarRect(ScrollBarWidth())).translated(ClientRect().topLeft());
        if (scrollBar_->geometry() != geometry)
            scrollBar_->setGeometry(geometry);
        if (!scrollBar_->isVisible())
            scrollBar_->show();
    } else if (!scrollBar_->isHidden()) {
        scrollBar_->hide();
    }
}

int CDumpCtrl::ScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

void CDumpCtrl::QueuePartial(const DumpPartialPaint& paint)
{
    switch (paints_.Add(paint)) {
    case DumpPaintQueue::Added::Queued:
        update(ToQRect(paint.rect).translated(ClientRect().topLeft()));
        break;
    case DumpPaintQueue::Added::FullPaint:
        update();
        break;
    case DumpPaintQueue::Added::Dropped:
        break;
    }
}

void CDumpCtrl::RefreshHeader(int index)
{
    if (const std::optional<int> item = model_.HeaderRefreshItem(index))
        QueuePartial({DumpPartialPaint::Kind::HeaderValues, *item, model_.geometry.headerBand});
}

void CDumpCtrl::DrawHotFrame()
{
    const ViewRect& cell = model_.hover.hotCell;
    if (model_.FramesCell(cell))
        QueuePartial({DumpPartialPaint::Kind::Frame, 0, cell, DumpColor::HotFrame});
}

void CDumpCtrl::EraseFrame(const ViewRect& cell)
{
    if (model_.FramesCell(cell))
        QueuePartial({DumpPartialPaint::Kind::Frame, 0, cell, DumpColor::Background});
}

// ---------------------------------------------------------------------------
// Tooltip

void CDumpCtrl::UpdateTooltip() { tooltip_->Update(); }

const QString& CDumpCtrl::tooltipText() const { return tooltip_->text(); }

bool CDumpCtrl::tooltipActive() const { return tooltip_->active(); }

// ---------------------------------------------------------------------------
// Event routing

bool CDumpCtrl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Qt asks for a tip once the mouse rests.
        if (!tooltip_->Show(*static_cast<QHelpEvent*>(event), this, ClientRect()))
            event->ignore();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        router_->BeforeButton(static_cast<QMouseEvent*>(event)->position().toPoint());
        tooltip_->Ensure();
        // A button press hides the tip until the mouse has moved over an
        // item twice again.
        if (event->type() == QEvent::MouseButtonPress)
            tooltip_->Forget();
        break;
    case QEvent::ShortcutOverride:
        // The control's own keys are not taken by shortcuts of the window.
        if (DumpEditorController::IsEditorKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        tooltip_->Ensure();
        auto* key = static_cast<QKeyEvent*>(event);
        if (DumpEditorController::IsEditorKey(key)) {
            // Consumed here, so a dialog around the control never sees
            // Enter as its default button.
            key->accept();
            editor_->OnEditorKey(key);
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Enter:
        tooltip_->Ensure();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool CDumpCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Children (the scroll bar, the editor) share the control's tooltip
    // rules: pressing them deactivates the tip.
    if (watched != this && event->type() == QEvent::MouseButtonPress) {
        tooltip_->Ensure();
        tooltip_->Forget();
    }
    // The wheel over the scroll bar scrolls one row, as over the rows.
    if (watched == scrollBar_ && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CDumpCtrl::changeEvent(QEvent* event)
{
    // Enabling or disabling switches every colour.
    if (event->type() == QEvent::EnabledChange)
        Invalidate();
    QWidget::changeEvent(event);
}

void CDumpCtrl::hideEvent(QHideEvent* event)
{
    CancelFind();
    QWidget::hideEvent(event);
}

void CDumpCtrl::mouseMoveEvent(QMouseEvent* event)
{
    router_->OnMouseMove(event->position().toPoint());
    event->accept();
}

void CDumpCtrl::leaveEvent(QEvent* event)
{
    router_->OnMouseLeave();
    QWidget::leaveEvent(event);
}

void CDumpCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        router_->OnLButtonDown((event->modifiers() & Qt::ShiftModifier) != 0);
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // Ignored; the context menu request still goes to the host.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CDumpCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        router_->OnLButtonUp();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CDumpCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        editor_->OnDoubleClick();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CDumpCtrl::wheelEvent(QWheelEvent* event)
{
    // One event is one row. A sideways wheel, or the start or end of a
    // touchpad gesture (no vertical movement), does not scroll.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    router_->OnMouseWheel(delta);
    event->accept();
}

void CDumpCtrl::keyPressEvent(QKeyEvent* event)
{
    const std::optional<DumpKey> key = DumpInputRouter::NavigationKey(event);
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    router_->OnKeyDown(*key, (event->modifiers() & Qt::ShiftModifier) != 0);
    event->accept();
}

void CDumpCtrl::focusInEvent(QFocusEvent* /*event*/)
{
    model_.SetFocus(true);
    Invalidate();
}

void CDumpCtrl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    model_.SetFocus(false);
    Invalidate();
}

void CDumpCtrl::resizeEvent(QResizeEvent* event)
{
    editor_->CloseEditor();
    QWidget::resizeEvent(event);
}

} // namespace vm
