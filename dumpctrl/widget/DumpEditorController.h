#pragma once
// The hex dump's in-place editor: opens a CNumEdit over the cell where the
// model places it, and applies, moves, switches and closes it as the model's
// editor rules say: for the editor's notifications, a double click, and the
// keys that open an editor (Enter, Ctrl+A/B/D/H/O), which the control takes
// before anything else sees them.

#include <cstdint>

class QKeyEvent;

namespace vm {

class CDumpCtrl;
class CNumEdit;
class DumpModel;
struct NMNUMEDIT;

class DumpEditorController {
public:
    explicit DumpEditorController(CDumpCtrl& dump);
    // Deletes an open editor at once.
    ~DumpEditorController();
    DumpEditorController(const DumpEditorController&) = delete;
    DumpEditorController& operator=(const DumpEditorController&) = delete;

    // Opens an editor over the cell of `area` and `item` (-1 keeps the
    // editor area or item as they are), closing an open one first. With
    // DUMP_READONLY only the address cells open.
    void OpenEditor(int area = -1, int item = -1);
    // Closes the editor when one is open; the editor area and item keep
    // their values. Safe from inside the editor's own key handling: the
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
    // The editor's notifications.
    void OnEditorNotify(const NMNUMEDIT& nm);
    // A double click on the control: an open editor is applied and closed,
    // and one opens over the hovered cell where that is allowed.
    void OnDoubleClick();
    // Enter (no Ctrl) and Ctrl+A/B/D/H/O: the control takes them before
    // normal key handling and before the window's shortcuts.
    static bool IsEditorKey(const QKeyEvent* key);
    // Enter opens the first shown value column's editor (the address
    // column's when none is shown); Ctrl+A/B/D/H/O the header editor of its
    // radix. While an editor is open Enter belongs to it.
    void OnEditorKey(const QKeyEvent* key);
    // Gives an open editor the model's editor colours.
    void ApplyColors();

    // The open editor, or null.
    CNumEdit* editor() const { return editor_; }

private:
    void DestroyEditor(bool keepFocus);

    CDumpCtrl& dump_;
    DumpModel& model_;
    CNumEdit* editor_ = nullptr;
};

} // namespace vm
