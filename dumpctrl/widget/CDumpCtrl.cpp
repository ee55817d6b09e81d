#include "dumpctrl/widget/CDumpCtrl.h"

#include "dumpctrl/model/DumpCopy.h"
#include "dumpctrl/widget/CNumEdit.h"
#include "dumpctrl/widget/DumpTextBatch.h"
#include "platform/COffscreenDC.h"
#include "platform/QtGeometry.h"
#include "platform/ScrollBarActions.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace vm {

namespace {

// Fills [left, top, right, bottom) when it is not empty.
void FillRect(QPainter& p, int left, int top, int right, int bottom, const QColor& color)
{
    if (right > left && bottom > top)
        p.fillRect(left, top, right - left, bottom - top, color);
}

// A one-pixel frame inside `r`: the top and left edges in `topLeft`, the
// right and bottom edges in `bottomRight`.
void Draw3dRect(QPainter& p, const ViewRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    const int x = r.left;
    const int y = r.top;
    const int cx = r.Width();
    const int cy = r.Height();
    FillRect(p, x, y, x + cx - 1, y + 1, topLeft);
    FillRect(p, x, y, x + 1, y + cy - 1, topLeft);
    FillRect(p, x + cx - 1, y, x + cx, y + cy, bottomRight);
    FillRect(p, x, y + cy - 1, x + cx, y + cy, bottomRight);
}

// A line from (x1, y1) towards (x2, y2) that leaves out its end point; only
// horizontal and vertical lines are drawn.
void LineTo(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color)
{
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
    p.setBrushOrigin(r.left, r.top);
    p.fillRect(r.left, r.top, r.Width(), 1, dots);
    p.fillRect(r.left, r.bottom - 1, r.Width(), 1, dots);
    p.fillRect(r.left, r.top, 1, r.Height(), dots);
    p.fillRect(r.right - 1, r.top, 1, r.Height(), dots);
    p.restore();
}

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

} // namespace

CDumpCtrl::CDumpCtrl(QWidget* parent)
    : QWidget(parent)
{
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
    connect(scrollBar_, &QScrollBar::actionTriggered, this, &CDumpCtrl::OnScrollAction);
    findRunner_ = new DumpFindRunner(this);

    SetDefaultFont();
    SetDefaultColors();
    model_.SetDisabledColors(SystemColors());
}

CDumpCtrl::~CDumpCtrl()
{
    // The worker reads the host's bytes, which may go right after this.
    findRunner_->Cancel();
    DestroyEditor(false);
    if (tipShown_)
        QToolTip::hideText();
}

void CDumpCtrl::SetData(const uint8_t* data, int32_t length)
{
    // The bytes a running find reads may go once this returns.
    CancelFind();
    CloseEditor();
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
    CloseEditor();
    model_.SetDumpStyle(style);
    Invalidate(redraw);
}

void CDumpCtrl::SetTooltipFormat(const QString& format, bool activate)
{
    EnsureTooltip();
    model_.SetTooltipFormat(format.toStdU16String());
    if (format.isEmpty())
        activate = false;
    if (!toolAdded_) {
        // The tool covers the client area, whatever size it takes later.
        toolAdded_ = true;
        tipText_.clear();
    }
    SetTipActive(activate);
}

void CDumpCtrl::SetBorder(bool border)
{
    if (border_ == border)
        return;
    border_ = border;
    CloseEditor();
    Invalidate();
}

QRect CDumpCtrl::ClientRect() const
{
    const int b = border_ ? 1 : 0;
    return rect().adjusted(b, b, -b, -b);
}

void CDumpCtrl::SetDefaultFont()
{
    CloseEditor();
    QFont font(QStringLiteral("Courier"));
    font.setPointSize(8);
    // Where Courier is missing a fixed-pitch face takes its place.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Hinted glyphs advance by whole pixels, so a text of n characters is
    // n average character widths wide, which the layout relies on.
    font.setHintingPreference(QFont::PreferFullHinting);
    font_ = font;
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
    if (editor_) {
        editor_->SetTextColor(model_.Color(DumpColor::EditorText));
        editor_->SetBackgroundColor(model_.Color(DumpColor::EditorBackground));
        editor_->SetErrorTextColor(model_.Color(DumpColor::EditorErrorText));
        editor_->SetErrorBackgroundColor(model_.Color(DumpColor::EditorErrorBackground));
    }
}

void CDumpCtrl::Invalidate(bool schedule)
{
    fullPending_ = true;
    pending_.clear();
    pendingRegion_ = QRegion();
    if (schedule)
        update();
}

// ---------------------------------------------------------------------------
// Painting

void CDumpCtrl::paintEvent(QPaintEvent* event)
{
    // Between full paints only the queued header values and frames are
    // drawn, over what the window already shows. Anything else (a full
    // invalidation, an exposed area) repaints all of the region.
    const bool partialOnly = !fullPending_ && !pending_.empty() && (event->region() - pendingRegion_).isEmpty();
    if (partialOnly) {
        QPainter painter(this);
        PaintPartial(painter);
    } else {
        PaintAll(event);
    }
    fullPending_ = false;
    pending_.clear();
    pendingRegion_ = QRegion();
}

void CDumpCtrl::PaintAll(QPaintEvent* event)
{
    model_.ResetSelectionBeyondEnd();
    const bool disabled = !isEnabled();
    if (disabled)
        CloseEditor();

    QPainter target(this);
    const QColor background = Color(disabled ? DumpColor::DisabledBackground : DumpColor::Background);
    COffscreenDC dc(target, event->rect(), background);
    QPainter& p = dc.painter();
    if (border_) {
        // The frame, then everything else inside it in client coordinates.
        p.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.translate(ClientOrigin());
        p.setClipRect(QRect(QPoint(0, 0), ClientRect().size()));
    }
    p.setFont(font_);
    p.setPen(Color(disabled ? DumpColor::DisabledText : DumpColor::Text));

    // The font is measured at every paint.
    const QFontMetrics fm = p.fontMetrics();
    const int cw = fm.averageCharWidth();
    const int rh = static_cast<int>(fm.height() * 1.2);
    const ViewRect client {0, 0, ClientRect().width(), ClientRect().height()};
    const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    model_.Layout(client, cw, rh, scrollBarWidth);

    const uint32_t style = model_.GetDumpStyle();
    if (style & DUMP_HDR_MASK)
        PaintHeaderBand(p, disabled);
    if (style & DUMP_COL_TITLES)
        PaintTitles(p, disabled);

    if ((style & DUMP_COL_ADDR) && model_.itemsPerRow != 0)
        PaintColumn(p, FMT_ADDRESS, disabled);
    for (int f = FMT_HEX; f <= FMT_ASCII; ++f) {
        if (style & ColumnBit(f))
            PaintColumn(p, f, disabled);
    }

    // The scroll bar is a child widget painted after this one, so the copy
    // of the off-screen picture never covers it.
    PlaceScrollBar();

    if (!model_.hotCell.IsEmpty() && (style & DUMP_HOT_TRACK))
        Draw3dRect(p, model_.hotCell, Color(DumpColor::HotFrame), Color(DumpColor::HotFrame));

    if (model_.hasFocus)
        DrawFocusRect(p, client, palette().color(QPalette::Active, QPalette::Text));
}

void CDumpCtrl::PaintHeaderBand(QPainter& p, bool disabled)
{
    const QPalette& pal = palette();
    const ViewRect& band = model_.headerBand;
    FillRect(p, band.left, band.top, band.right, band.bottom, pal.color(QPalette::Active, QPalette::Button));
    Draw3dRect(p, band, pal.color(QPalette::Active, QPalette::Midlight), pal.color(QPalette::Active, QPalette::Dark));

    const int cw = model_.charWidth;
    const uint32_t style = model_.GetDumpStyle();
    for (int f = 0; f < kFormatCount; ++f) {
        const ViewRect& cell = model_.headerCells[f];
        if (!(style & HeaderBit(f)) || cell.IsEmpty())
            continue;
        const int nameLength = static_cast<int>(kFormatNames[f].size());
        TextOut(p, cell.left - (nameLength + 1) * cw, cell.top,
            QString::fromStdU16String(std::u16string(kFormatNames[f])) + QLatin1Char(':'));
    }
    DrawHeaderValues(p, model_.GetCurrentItem(), disabled);
}

void CDumpCtrl::DrawHeaderValues(QPainter& p, int item, bool disabled)
{
    DumpTextBatch batch(p, GlyphCache(p));
    const uint32_t style = model_.GetDumpStyle();
    for (int f = 0; f < kFormatCount; ++f) {
        const ViewRect& cell = model_.headerCells[f];
        if (!(style & HeaderBit(f)) || cell.IsEmpty())
            continue;
        DrawCell(batch, p, model_.CellText(static_cast<ValueFormat>(f), item), true, false, disabled, cell.left,
            cell.top, cell.bottom, f == FMT_ASCII);
    }
}

void CDumpCtrl::PaintTitles(QPainter& p, bool disabled)
{
    const ViewRect& row = model_.titleRow;
    FillRect(p, row.left, row.top, row.right, row.bottom,
        Color(disabled ? DumpColor::DisabledBackground : DumpColor::Background));
    const QColor line = Color(disabled ? DumpColor::DisabledText : DumpColor::Separator);
    LineTo(p, row.left, row.bottom, row.right, row.bottom, line);

    p.save();
    p.setPen(Color(disabled ? DumpColor::DisabledText : DumpColor::TitleText));
    const uint32_t style = model_.GetDumpStyle();
    for (int f = 0; f < kFormatCount; ++f) {
        if (!(style & ColumnBit(f)))
            continue;
        const ViewRect& column = model_.columns[f];
        p.drawText(ToQRect({column.left, row.top, column.right, row.bottom}), Qt::AlignCenter | Qt::TextSingleLine,
            QString::fromStdU16String(std::u16string(kFormatNames[f])));
        LineTo(p, column.right, row.top, column.right, row.bottom, line);
    }
    p.restore();
}

void CDumpCtrl::PaintColumn(QPainter& p, int format, bool disabled)
{
    p.save();
    if (disabled)
        p.setPen(Color(DumpColor::DisabledText));
    else
        p.setPen(Color(format == FMT_ADDRESS ? DumpColor::AddressText : DumpColor::Text));
    const ViewRect& column = model_.columns[format];
    if (model_.GetDumpStyle() & DUMP_SEPARATORS) {
        LineTo(p, column.right, column.top, column.right, column.bottom,
            Color(disabled ? DumpColor::DisabledText : DumpColor::Separator));
    }

    const int cw = model_.charWidth;
    const int rh = model_.rowHeight;
    const int count = model_.ItemCount();
    const int perRow = model_.itemsPerRow;
    const bool charCell = format == FMT_ASCII;
    int item = model_.topItem;
    {
        DumpTextBatch batch(p, GlyphCache(p));
        for (int y = column.top + rh / 4; item < count && y <= column.bottom - rh; y += rh) {
            if (format == FMT_ADDRESS) {
                DrawCell(batch, p, model_.CellText(FMT_ADDRESS, item), false, false, disabled, column.left, y, 0,
                    false);
                item += perRow;
                continue;
            }
            // The next cell starts where the previous text ends, less the
            // framing space they share (two for characters).
            int x = column.left;
            for (int k = 0; k < perRow; ++k) {
                const bool selected = model_.selStart <= item && item <= model_.selEnd;
                const int right = DrawCell(batch, p, model_.CellText(static_cast<ValueFormat>(format), item), false,
                    selected, disabled, x, y, 0, charCell);
                x = right - (charCell ? 2 * cw : cw);
                if (++item >= count)
                    break;
            }
        }
    }
    p.restore();
}

int CDumpCtrl::DrawCell(DumpTextBatch& batch, QPainter& p, std::u16string_view text, bool header, bool selected,
    bool disabled, int x, int y, int eraseBottom, bool charCell)
{
    const int cw = model_.charWidth;
    const int rh = model_.rowHeight;
    const int cx = batch.Width(text);
    const int right = x + cx + (charCell ? 1 : 0);
    if (!disabled) {
        // A fill covers what was drawn before it, so queued texts go first.
        if (header) {
            batch.Flush();
            FillRect(p, x, y, right, eraseBottom, Color(DumpColor::Background));
        }
        if (selected) {
            batch.Flush();
            const QColor fill = Color(DumpColor::Selection);
            if (charCell)
                FillRect(p, x + cw, y + 1, right - cw - 1, y + rh - 1, fill);
            else
                FillRect(p, x + cw / 2 + 1, y + 1, right - cw / 2 - 2, y + rh - 1, fill);
        }
    }
    batch.Add(x, y, text); // placed by its top-left corner
    return right;
}

DumpGlyphCache& CDumpCtrl::GlyphCache(const QPainter& p)
{
    if (!glyphCache_ || glyphCache_->font() != p.font())
        glyphCache_ = std::make_unique<DumpGlyphCache>(p.font(), p);
    return *glyphCache_;
}

void CDumpCtrl::TextOut(QPainter& p, int x, int y, const QString& text)
{
    // Text is placed by its top-left corner.
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

void CDumpCtrl::PlaceScrollBar()
{
    const ScrollRange range = model_.UpdateScrollRange();
    {
        const QSignalBlocker blocker(scrollBar_);
        scrollBar_->setRange(0, range.maximum);
        scrollBar_->setValue(range.position);
        scrollBar_->setPageStep(std::max(1, model_.itemsPerPage / model_.itemsPerRow));
    }
    if (range.maximum > 0) {
        const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const QRect client = ClientRect();
        const QRect geometry(QPoint(client.right() + 1 - w, client.top() + model_.contentTop), client.bottomRight());
        if (scrollBar_->geometry() != geometry)
            scrollBar_->setGeometry(geometry);
        if (!scrollBar_->isVisible())
            scrollBar_->show();
    } else if (!scrollBar_->isHidden()) {
        scrollBar_->hide();
    }
}

// ---------------------------------------------------------------------------
// Updates between paints

void CDumpCtrl::QueuePartial(PartialOp op)
{
    if (fullPending_)
        return; // the full paint draws the current state anyway
    // Many changes between two paints: one full paint is cheaper.
    constexpr size_t kMaxPending = 64;
    if (pending_.size() >= kMaxPending) {
        Invalidate();
        return;
    }
    if (op.kind == PartialOp::Header && !pending_.empty() && pending_.back().kind == PartialOp::Header)
        pending_.back() = op;
    else
        pending_.push_back(op);
    const QRect onWidget = op.rect.translated(ClientOrigin());
    pendingRegion_ += onWidget;
    update(onWidget);
}

void CDumpCtrl::PaintPartial(QPainter& painter)
{
    painter.translate(ClientOrigin());
    painter.setFont(font_);
    for (const PartialOp& op : pending_) {
        if (op.kind == PartialOp::Frame) {
            const QRect& r = op.rect;
            Draw3dRect(painter, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, op.color, op.color);
        } else {
            // Header values use the normal text colour even when disabled.
            painter.setPen(Color(DumpColor::Text));
            DrawHeaderValues(painter, op.item, false);
        }
    }
}

void CDumpCtrl::RefreshHeader(int index)
{
    if (index < 0) {
        if (model_.IsEditorInHeader())
            return;
        index = model_.GetCurrentItem();
    }
    if (!(model_.GetDumpStyle() & DUMP_HDR_MASK) || model_.headerBand.IsEmpty())
        return;
    QueuePartial({PartialOp::Header, index, ToQRect(model_.headerBand), QColor()});
}

void CDumpCtrl::DrawHotFrame()
{
    if ((model_.GetDumpStyle() & DUMP_HOT_TRACK) && !model_.hotCell.IsEmpty())
        QueuePartial({PartialOp::Frame, 0, ToQRect(model_.hotCell), Color(DumpColor::HotFrame)});
}

void CDumpCtrl::EraseFrame(const ViewRect& cell)
{
    if ((model_.GetDumpStyle() & DUMP_HOT_TRACK) && !cell.IsEmpty())
        QueuePartial({PartialOp::Frame, 0, ToQRect(cell), Color(DumpColor::Background)});
}

// ---------------------------------------------------------------------------
// Tooltip

void CDumpCtrl::EnsureTooltip()
{
    if (tooltipCreated_)
        return;
    tooltipCreated_ = true;
    tipActive_ = true;
}

void CDumpCtrl::SetTipActive(bool active)
{
    tipActive_ = active;
    if (!active && tipShown_) {
        QToolTip::hideText();
        tipShown_ = false;
    }
}

void CDumpCtrl::ForgetTip()
{
    SetTipActive(false);
    model_.ForgetTipItem();
}

void CDumpCtrl::UpdateTooltip()
{
    switch (model_.UpdateTooltipState(tooltipCreated_)) {
    case TooltipAction::None:
        break;
    case TooltipAction::SetText: {
        SetTipActive(false);
        // The text breaks its lines with "\r\n"; a tip breaks them at "\n".
        QString text = ToQString(model_.BuildTooltipText(model_.tipItem));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        tipText_ = text;
        break;
    }
    case TooltipAction::Activate:
        SetTipActive(true);
        break;
    case TooltipAction::Clear:
        tipText_.clear();
        SetTipActive(false);
        break;
    }
}

bool CDumpCtrl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        // Qt asks for a tip once the mouse rests; it shows only while active,
        // with text, inside the tool's rectangle.
        EnsureTooltip();
        const auto* help = static_cast<QHelpEvent*>(event);
        if (toolAdded_ && tipActive_ && !tipText_.isEmpty() && ClientRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), tipText_, this, ClientRect());
            tipShown_ = true;
        } else {
            if (tipShown_)
                QToolTip::hideText();
            tipShown_ = false;
            event->ignore();
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A click acts on the cell under the mouse as the last move found
        // it; a press without a move there first (a touch, a synthetic
        // event) is handled as a move before the press.
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (pos != lastMove_)
            OnMouseMove(pos);
        EnsureTooltip();
        // A button press hides the tip until the mouse has moved over an
        // item twice again.
        if (event->type() == QEvent::MouseButtonPress)
            ForgetTip();
        break;
    }
    case QEvent::ShortcutOverride:
        // The control's own keys are not taken by shortcuts of the window.
        if (IsPreTranslatedKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        EnsureTooltip();
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsPreTranslatedKey(key)) {
            // Consumed here, so a dialog around the control never sees
            // Enter as its default button.
            key->accept();
            PreTranslateKey(key);
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Enter:
        EnsureTooltip();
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
        EnsureTooltip();
        ForgetTip();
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

// ---------------------------------------------------------------------------
// Mouse, wheel, scroll bar, keys, focus, size

void CDumpCtrl::OnMouseMove(const QPoint& pos)
{
    lastMove_ = pos;
    const QPoint at = pos - ClientOrigin();
    const DumpHover hover = model_.HoverAt(at.x(), at.y());
    EraseFrame(hover.previousHot);
    if (hover.selectionChanged)
        Invalidate();
    DrawHotFrame();
    if (hover.bandFollows)
        RefreshHeader(-1);
    UpdateTooltip();
}

void CDumpCtrl::OnMouseLeave()
{
    lastMove_ = QPoint(-1, -1);
    EraseHotFrame();
    model_.Unhover();
}

void CDumpCtrl::OnLButtonDown(bool extend)
{
    const DumpClick click = model_.LeftButtonDown(extend);
    if (click.onValueCell)
        CloseEditor();
    if (click.caretMoved)
        Invalidate();
}

void CDumpCtrl::OnLButtonUp() { model_.LeftButtonUp(); }

void CDumpCtrl::OnMouseWheel(int delta) { OnVScroll(WheelScrollRequest(delta)); }

void CDumpCtrl::OnScrollAction(int action) { OnVScroll(ScrollRequestForAction(action), true); }

void CDumpCtrl::OnVScroll(ScrollRequest request, bool fromBar)
{
    if (model_.IsEditorInColumns())
        CloseEditor();

    ScrollBarState bar;
    bar.position = scrollBar_->value();
    bar.minimum = scrollBar_->minimum();
    bar.maximum = scrollBar_->maximum();
    // While the thumb is dragged the bar's value still holds the old
    // position; the slider position is where the thumb is now.
    bar.trackPosition = scrollBar_->sliderPosition();
    const DumpScroll scroll = model_.ScrollBy(request, bar);
    if (fromBar) {
        // Inside the bar's action: the bar takes this position when the
        // action completes.
        scrollBar_->setSliderPosition(scroll.position);
    } else {
        scrollBar_->setValue(scroll.position);
    }

    if (scroll.topChanged) {
        Invalidate();
        // The content moved under the mouse: hot cell, band and tooltip
        // follow it.
        OnMouseMove(mapFromGlobal(QCursor::pos()));
    }
}

void CDumpCtrl::OnKeyDown(DumpKey key, bool extend)
{
    CloseEditor();
    if (extend && (model_.GetDumpStyle() & DUMP_DRAG_SELECT))
        model_.ExtendSelection(model_.ExtendTarget(key));
    else
        model_.ApplyMove(model_.KeyTarget(key));
    Invalidate();
}

void CDumpCtrl::SetRowWidth(int bytes)
{
    CloseEditor();
    model_.SetRowWidth(bytes);
    Invalidate();
}

int CDumpCtrl::WidthForRowWidth(int bytes) const
{
    const uint32_t style = model_.GetDumpStyle();
    const int items = std::max(1, bytes / model_.UnitSize());
    const int cw = QFontMetrics(font_).averageCharWidth();
    const int scrollBarWidth = this->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int client = ClientWidthFor(items, cw, scrollBarWidth, style, model_.Digits());
    return client > 0 ? client + width() - ClientRect().width() : 0;
}

std::optional<QString> CDumpCtrl::SelectionHexText() const
{
    const DumpItemRange r = model_.SelectedItems();
    if (r.Count() > kMaxCopyItems)
        return std::nullopt;
    return QString::fromStdString(CopyHexText(model_.Data(), model_.GetDumpStyle(), r.first, r.last));
}

std::optional<QString> CDumpCtrl::SelectionCharText() const
{
    const DumpItemRange r = model_.SelectedItems();
    if (r.Count() > kMaxCopyItems)
        return std::nullopt;
    return ToQString(CopyCharText(model_.Data(), model_.GetDumpStyle(), r.first, r.last, model_.NonPrintableChar()));
}

void CDumpCtrl::StartFind(std::span<const uint8_t> pattern, FindFrom from)
{
    findRunner_->Cancel();
    CloseEditor();
    const DumpFindRequest request = model_.FindRequest(from);
    if (request.bytes.size() < kBackgroundFindBytes) {
        const std::optional<FindHit> hit = FindBytes(request.bytes, pattern, request.start, request.forward);
        if (hit)
            model_.SelectFindHit(*hit, pattern.size());
        Invalidate();
        emit findFinished(hit, false);
        return;
    }
    const size_t patternSize = pattern.size();
    findRunner_->Start(request.bytes, std::vector<uint8_t>(pattern.begin(), pattern.end()), request.start,
        request.forward, [this, patternSize](std::optional<FindHit> hit) {
            CloseEditor();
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

void CDumpCtrl::hideEvent(QHideEvent* event)
{
    CancelFind();
    QWidget::hideEvent(event);
}

void CDumpCtrl::OpenGoToAddress() { OpenEditor(AREA_COL_ADDR, model_.selStart); }

bool CDumpCtrl::IsPreTranslatedKey(const QKeyEvent* key)
{
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    switch (key->key()) {
    case Qt::Key_A:
    case Qt::Key_B:
    case Qt::Key_D:
    case Qt::Key_H:
    case Qt::Key_O:
        return ctrl;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return !ctrl;
    default:
        return false;
    }
}

void CDumpCtrl::PreTranslateKey(const QKeyEvent* key)
{
    const bool readOnly = (model_.GetDumpStyle() & DUMP_READONLY) != 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter opens the first shown value column's editor (the address
        // column's when none is shown). While an editor is open Enter
        // belongs to it; here it is only kept from the dialog.
        if (editor_)
            return;
        model_.TargetEnterEditor();
        OpenEditor();
        return;
    }
    const int area = CtrlLetterHeaderArea(static_cast<char>(key->key()));
    if (readOnly || !model_.IsAreaShown(area))
        return;
    model_.TargetHeaderEditor(area, model_.selStart);
    RefreshHeader(model_.selStart);
    OpenEditor();
}

void CDumpCtrl::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
    event->accept();
}

void CDumpCtrl::leaveEvent(QEvent* event)
{
    OnMouseLeave();
    QWidget::leaveEvent(event);
}

void CDumpCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown((event->modifiers() & Qt::ShiftModifier) != 0);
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
        OnLButtonUp();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CDumpCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk();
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
    OnMouseWheel(delta);
    event->accept();
}

void CDumpCtrl::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    DumpKey key;
    switch (event->key()) {
    case Qt::Key_Left:
        key = DumpKey::Left;
        break;
    case Qt::Key_Right:
        key = DumpKey::Right;
        break;
    case Qt::Key_Up:
        key = DumpKey::Up;
        break;
    case Qt::Key_Down:
        key = DumpKey::Down;
        break;
    case Qt::Key_PageUp:
        key = DumpKey::PageUp;
        break;
    case Qt::Key_PageDown:
        key = DumpKey::PageDown;
        break;
    case Qt::Key_Home:
        key = ctrl ? DumpKey::CtrlHome : DumpKey::Home;
        break;
    case Qt::Key_End:
        key = ctrl ? DumpKey::CtrlEnd : DumpKey::End;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    OnKeyDown(key, (event->modifiers() & Qt::ShiftModifier) != 0);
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
    CloseEditor();
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------
// In-place editor

void CDumpCtrl::OpenEditor(int area, int item)
{
    CloseEditor();
    const std::optional<DumpEditorPlace> place = model_.PlaceEditor(area, item);
    if (!place)
        return;
    if (IsColumnArea(model_.editorArea))
        Invalidate();

    auto* editor = new CNumEdit(this);
    editor->setGeometry(ToQRect(place->cell).translated(ClientOrigin()));
    editor->setFont(font_);
    editor->SetTextColor(model_.Color(DumpColor::EditorText));
    editor->SetBackgroundColor(model_.Color(DumpColor::EditorBackground));
    editor->SetErrorTextColor(model_.Color(DumpColor::EditorErrorText));
    editor->SetErrorBackgroundColor(model_.Color(DumpColor::EditorErrorBackground));
    editor->installEventFilter(this);
    connect(editor, &CNumEdit::Notify, this, &CDumpCtrl::OnEditorNotify, Qt::DirectConnection);
    editor_ = editor;
    model_.SetEditorOpen(true);

    const DumpEditorSetup& setup = place->setup;
    editor->SetValue(setup.value, setup.mode, setup.limit, setup.low, setup.high);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
}

void CDumpCtrl::CloseEditor() { DestroyEditor(true); }

void CDumpCtrl::DestroyEditor(bool keepFocus)
{
    model_.SetEditorOpen(false);
    CNumEdit* editor = std::exchange(editor_, nullptr);
    if (!editor)
        return;
    disconnect(editor, nullptr, this, nullptr);
    editor->removeEventFilter(this);
    if (!keepFocus) {
        delete editor;
        return;
    }
    // The keyboard goes back to the control rather than to whatever comes
    // next in the window.
    if (QApplication::focusWidget() == editor || window()->focusWidget() == editor)
        setFocus(Qt::OtherFocusReason);
    // This may run inside the editor's own key handling, so the object
    // lives until control is back in the event loop.
    editor->hide();
    editor->deleteLater();
}

bool CDumpCtrl::CommitEdit(uint32_t value, bool close)
{
    if (!editor_)
        return false;
    if (!editor_->numModel().InRange(editor_->GetValue()))
        return false;
    // A typed address moves the caret; a changed value is not written.
    if (editor_->IsChanged() && IsAddressArea(model_.editorArea) && model_.GoToAddress(value)) {
        CloseEditor();
        Invalidate();
    }
    if (close) {
        CloseEditor();
        Invalidate();
    }
    return true;
}

void CDumpCtrl::MoveFromEditor(uint32_t value, int action)
{
    CommitEdit(value, true);
    if (model_.MoveEditor(action).selectionMoved)
        CloseEditor();
    Invalidate();
    OpenEditor();
}

bool CDumpCtrl::SwitchEditColumn(int action, bool fromEditor)
{
    const int area = model_.SwitchTarget(action, fromEditor);
    if (area == AREA_NONE)
        return false;
    if (fromEditor)
        CloseEditor();
    model_.TargetHeaderEditor(area, fromEditor ? model_.editorItem : model_.selStart);
    RefreshHeader(model_.editorItem);
    OpenEditor();
    return true;
}

void CDumpCtrl::OnEditorNotify(const NMNUMEDIT& nm)
{
    if (nm.idFrom != static_cast<uintptr_t>(kEditorId))
        return;
    switch (nm.code) {
    case NEN_COMMIT:
        CommitEdit(nm.value, true);
        break;
    case NEN_CANCEL:
        CloseEditor();
        break;
    case NEN_MOVE:
        // The address field stays where it is.
        if (!IsAddressArea(model_.editorArea))
            MoveFromEditor(nm.value, nm.action);
        break;
    case NEN_SWITCH:
        if (!(model_.GetDumpStyle() & DUMP_READONLY))
            SwitchEditColumn(nm.action, true);
        break;
    default:
        break;
    }
}

void CDumpCtrl::OnLButtonDblClk()
{
    bool closed = false;
    if (editor_) {
        if (model_.hotCell.IsEmpty()) {
            editor_->setFocus(Qt::OtherFocusReason);
            return;
        }
        const int area = model_.editorArea;
        if (!IsAddressArea(area))
            CommitEdit(editor_->GetValue(), false);
        CloseEditor();
        closed = true;
        if (IsAddressArea(area))
            Invalidate();
    }
    const DumpDoubleClick click = model_.DoubleClickHovered(closed);
    if (click.caretMoved)
        Invalidate();
    if (click.open)
        OpenEditor(click.area, click.item);
}

} // namespace vm
