#pragma once
// The hex dump control: shows a byte buffer as address, hexadecimal,
// decimal, binary, octal and character columns, with a header band that
// describes the current item, column titles, a vertical scroll bar and
// tooltips. The widget paints and routes events; its arithmetic lives in
// DumpModel. It reads the host's bytes and never writes them.

#include "dumpctrl/model/DumpModel.h"
#include "dumpctrl/widget/DumpFindRunner.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QKeyEvent;
class QPainter;
class QScrollBar;

namespace vm {

class CNumEdit;
class DumpGlyphCache;
class DumpTextBatch;
struct NMNUMEDIT;

// 0x00BBGGRR colour values <-> QColor.
inline QColor ToQColor(uint32_t colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}
inline uint32_t ToColorRef(const QColor& c)
{
    return DumpRgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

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

    // --- Used by the control's own input handling and editor ---
    DumpModel& model() { return model_; }
    const DumpModel& model() const { return model_; }
    QScrollBar* scrollBar() const { return scrollBar_; }
    const QFont& dumpFont() const { return font_; }

    // Creates the font; closes an open editor first.
    void SetDefaultFont();
    // Resets the first eleven colours from the system palette.
    void SetDefaultColors();
    // --- In-place editor ---
    // Opens an editor over the cell of `area` and `item` (-1 keeps the
    // editor area or item as they are), closing an open one first. With
    // DUMP_READONLY only the address cells open.
    void OpenEditor(int area = -1, int item = -1);
    // Closes the in-place editor when one is open; the editor area and item
    // keep their values. Safe from inside the editor's own key handling: the
    // editor is hidden at once and deleted later.
    void CloseEditor();
    // Applies the editor: false without an editor or with its value out of
    // range. A changed address moves the caret there; a changed value is
    // not written (the data stays as it is). Closes the editor when `close`.
    bool CommitEdit(uint32_t value, bool close);
    // Applies the editor, moves the caret by `action` and opens a new editor
    // on the caret in the same (or, for the column actions, the next) area.
    void MoveFromEditor(uint32_t value, int action);
    // Moves the editing into the header cell of a radix-switch action; false
    // when that cell is hidden or (from the editor) already being edited.
    bool SwitchEditColumn(int action, bool fromEditor);
    int NextEditArea(int area) const { return model_.NextEditArea(area); }
    int PrevEditArea(int area) const { return model_.PrevEditArea(area); }
    // The open editor, or null.
    CNumEdit* editor() const { return editor_; }
    // Marks everything for the next full repaint; schedules it unless
    // `schedule` is false.
    void Invalidate(bool schedule = true);

    // Redraws the header band values for `index` (or, with -1, the current
    // item; nothing while the editor is open in the band) without repainting
    // the rows. The labels stay as they are.
    void RefreshHeader(int index = -1);
    // Draws or erases the frame around the model's hot cell (DUMP_HOT_TRACK
    // only) without repainting the rows.
    void DrawHotFrame();
    void EraseHotFrame() { EraseFrame(model_.hotCell); }
    // Follows the hover state with the tooltip: a different item sets the
    // new text and deactivates the tip, the same item again activates it.
    void UpdateTooltip();
    // The tooltip text currently set and whether the tip may show.
    const QString& tooltipText() const { return tipText_; }
    bool tooltipActive() const { return tipActive_; }

    // --- Input ---
    // Hover tracking at widget point `pos`: hot cell and its frame, drag
    // selection, the header band following the hovered item, the tooltip.
    void OnMouseMove(const QPoint& pos);
    void OnMouseLeave();
    void OnLButtonDown(bool extend = false);
    void OnLButtonUp();
    void OnLButtonDblClk();
    // One row up or down per wheel event, whatever its delta.
    void OnMouseWheel(int delta);
    // Scrolls by a scroll request. From the scroll bar's own action
    // (`fromBar`) the bar takes the position when the action completes.
    void OnVScroll(ScrollRequest request, bool fromBar = false);
    // Navigation key: closes the editor and moves the caret; with `extend`
    // (Shift held) and DUMP_DRAG_SELECT it extends the selection instead.
    void OnKeyDown(DumpKey key, bool extend = false);
    // The editor's notifications.
    void OnEditorNotify(const NMNUMEDIT& nm);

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
    // Something drawn straight on the window between two full paints.
    struct PartialOp {
        enum Kind { Header, Frame } kind;
        int item = 0; // Header: the item whose values are drawn
        QRect rect;   // area it covers, in client coordinates
        QColor color; // Frame: its colour
    };

    // Ctrl+A/B/D/H/O open the header editor of their radix, Enter the first
    // shown column's editor; both are consumed before normal key handling.
    static bool IsPreTranslatedKey(const QKeyEvent* key);
    void PreTranslateKey(const QKeyEvent* key);
    void OnScrollAction(int action);
    void EraseFrame(const ViewRect& cell);
    void DestroyEditor(bool keepFocus);

    void PaintAll(QPaintEvent* event);
    void PaintPartial(QPainter& painter);
    void PaintHeaderBand(QPainter& p, bool disabled);
    void PaintTitles(QPainter& p, bool disabled);
    void PaintColumn(QPainter& p, int format, bool disabled);
    void PlaceScrollBar();
    void DrawHeaderValues(QPainter& p, int item, bool disabled);
    // Draws one cell text through `batch` (after its erase or selection
    // fill) and returns its right edge.
    int DrawCell(DumpTextBatch& batch, QPainter& p, std::u16string_view text, bool header, bool selected, bool disabled,
        int x, int y, int eraseBottom, bool charCell);
    // The glyph cache for the painter's font, rebuilt when the font changes.
    DumpGlyphCache& GlyphCache(const QPainter& p);
    void TextOut(QPainter& p, int x, int y, const QString& text);
    void QueuePartial(PartialOp op);
    void EnsureTooltip();
    void SetTipActive(bool active);
    void ForgetTip();
    QColor Color(DumpColor c) const { return ToQColor(model_.Color(c)); }
    // Where client coordinates start in the widget.
    QPoint ClientOrigin() const { return border_ ? QPoint(1, 1) : QPoint(); }
    DumpSystemColors SystemColors() const;

    DumpModel model_;
    QFont font_;
    bool border_ = false;
    std::unique_ptr<DumpGlyphCache> glyphCache_;
    QScrollBar* scrollBar_ = nullptr;
    CNumEdit* editor_ = nullptr;
    DumpFindRunner* findRunner_ = nullptr;
    // Where the last mouse move was handled; a click elsewhere first
    // handles a move there.
    QPoint lastMove_ {-1, -1};

    bool fullPending_ = true;
    std::vector<PartialOp> pending_;
    QRegion pendingRegion_;

    bool tooltipCreated_ = false;
    bool toolAdded_ = false;
    bool tipActive_ = false;
    bool tipShown_ = false;
    QString tipText_;
};

} // namespace vm
