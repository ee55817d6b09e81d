#pragma once
// The hex dump control: shows a byte buffer as address, hexadecimal,
// decimal, binary, octal and character columns, with a header band that
// describes the current item, column titles, a vertical scroll bar and
// tooltips. It reads the host's bytes and never writes them.
//
// The widget wires four parts over one DumpModel, which holds the state and
// every rule: DumpPainter draws, DumpInputRouter routes the mouse, the wheel,
// the scroll bar and the navigation keys, DumpEditorController runs the
// in-place editor and DumpTooltip the tooltip. The widget itself turns Qt's
// events into their calls and keeps the paints between two full paints.

#include "common/ScrollRequest.h"
#include "dumpctrl/model/DumpModel.h"
#include "dumpctrl/model/DumpPaintQueue.h"
#include "dumpctrl/widget/DumpFindRunner.h"
#include "dumpctrl/widget/DumpQtColors.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class QScrollBar;

namespace vm {

class CNumEdit;
class DumpEditorController;
class DumpInputRouter;
class DumpPainter;
class DumpTooltip;

class CDumpCtrl : public QWidget {
    Q_OBJECT

public:
    static constexpr int kScrollBarId = 100;
    static constexpr int kEditorId = 1;

    // A new control: no data (one item of value 0), the default style, the
    // "Courier" 8 pt font and the default colours.
    explicit CDumpCtrl(QWidget* parent = nullptr);
    ~CDumpCtrl() override;

    // --- Host operations ---
    // Shows `length` bytes at `data` (not copied: they must stay valid until
    // the next SetData or the control's destruction). Scrolls to the top.
    void SetData(const uint8_t* data, int32_t length);
    // The data shown so far with more bytes after it, as the content of an
    // entry grows while it is decoded: the view, the caret and the selection
    // stay; the address column is laid out for `finalLength` bytes.
    void ExtendData(const uint8_t* data, int32_t length, int32_t finalLength);
    uint32_t GetDumpStyle() const { return model_.GetDumpStyle(); }
    // Replaces the style word; scrolls back to the first row and moves the
    // caret there. Repaints when `redraw` is set.
    void SetDumpStyle(uint32_t style, bool redraw);
    // Character shown for non-printable values (0: none); used from the next
    // paint on.
    void SetNonPrintableChar(char16_t ch) { model_.SetNonPrintableChar(ch); }
    // Format of the tooltip text (directives as in BuildTooltipText). An
    // empty format keeps the tooltip inactive. Tips show anywhere over the
    // client area, at whatever size the control has.
    void SetTooltipFormat(const QString& format, bool activate);
    // A one-pixel frame around the client area (off for a new control). The
    // control lays itself out, paints and hit-tests inside the frame; mouse
    // positions and child geometry are in widget coordinates as usual.
    void SetBorder(bool border);
    bool HasBorder() const { return border_; }
    // The client area in widget coordinates: the whole widget, or the part
    // inside the frame.
    QRect ClientRect() const;

    // --- Additions for a host that offers them ---
    // At most `bytes` bytes per row (0: as many as fit, the default).
    void SetRowWidth(int bytes);
    int RowWidth() const { return model_.RowWidth(); }
    // The widget width at which rows of `bytes` bytes fit with the present
    // style and font; 0 when no value column is shown.
    int WidthForRowWidth(int bytes) const;
    // The selected items as hexadecimal text ("3B 3D 0A") or as their
    // characters; nullopt when the selection is larger than a copy takes.
    std::optional<QString> SelectionHexText() const;
    std::optional<QString> SelectionCharText() const;
    // Looks for `pattern` and selects the match (see DumpModel::Find); ends
    // with findFinished: at once for less data than kBackgroundFindBytes,
    // else when a worker thread has searched, while the window goes on. A
    // newer find replaces a running one (which then reports nothing); new
    // data, hiding the control or CancelFind give it up (findFinished with
    // `cancelled`).
    void StartFind(std::span<const uint8_t> pattern, FindFrom from);
    // False when no find was running.
    bool CancelFind();
    bool FindRunning() const;
    // For tests: see DumpFindRunner::Hooks.
    void SetFindHooks(DumpFindRunner::Hooks hooks);
    // Opens the go-to-address field on the caret: over its address cell, or
    // where that cell would be when the address column is hidden.
    void OpenGoToAddress();

    // --- The parts and what they share ---
    DumpModel& model() { return model_; }
    const DumpModel& model() const { return model_; }
    QScrollBar* scrollBar() const { return scrollBar_; }
    const QFont& dumpFont() const { return font_; }
    // The open in-place editor, or null.
    CNumEdit* editor() const;

    // Creates the font; closes an open editor first.
    void SetDefaultFont();
    // Resets the first eleven colours from the system palette.
    void SetDefaultColors();

    // --- Repaints ---
    // Marks everything for the next full repaint; schedules it unless
    // `schedule` is false.
    void Invalidate(bool schedule = true);
    // Redraws the header band values for `index` (or, with -1, the current
    // item; nothing while the editor is open in the band) without repainting
    // the rows. The labels stay as they are.
    void RefreshHeader(int index = -1);
    // Draws the frame around the model's hot cell (DUMP_HOT_TRACK only)
    // without repainting the rows; erases it, or the frame around `cell`.
    void DrawHotFrame();
    void EraseHotFrame() { EraseFrame(model_.hover.hotCell); }
    void EraseFrame(const ViewRect& cell);

    // --- Tooltip ---
    // Follows the hover state with the tooltip: a different item sets the
    // new text and deactivates the tip, the same item again activates it.
    void UpdateTooltip();
    // The tooltip text currently set and whether the tip may show.
    const QString& tooltipText() const;
    bool tooltipActive() const;

signals:
    void findFinished(std::optional<vm::FindHit> hit, bool cancelled);

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintAll(QPaintEvent* event);
    void PlaceScrollBar();
    void QueuePartial(const DumpPartialPaint& paint);
    int ScrollBarWidth() const;
    DumpSystemColors SystemColors() const;

    DumpModel model_;
    QFont font_;
    bool border_ = false;
    QScrollBar* scrollBar_ = nullptr;
    DumpFindRunner* findRunner_ = nullptr;
    DumpPaintQueue paints_;
    std::unique_ptr<DumpPainter> painter_;
    std::unique_ptr<DumpTooltip> tooltip_;
    std::unique_ptr<DumpEditorController> editor_;
    std::unique_ptr<DumpInputRouter> router_;
};

} // namespace vm
