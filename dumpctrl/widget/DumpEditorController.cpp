/*
 * Keeps at most one CNumEdit alive as a child of the control. The model picks the cell, the
 * starting value and the meaning of each notification; the code here creates, fills and discards
 * the widget to match. Opening begins by closing, and closing clears the model's open flag and the
 * editor pointer before it touches the widget. Notifications arrive synchronously from inside the
 * editor's key handling, so they end in CloseEditor, which defers the deletion.
 */
#include "dumpctrl/widget/DumpEditorController.h"

#include "dumpctrl/widget/CDumpCtrl.h"
#include "dumpctrl/widget/CNumEdit.h"
#include "platform/QtGeometry.h"

#include <QApplication>
#include <QKeyEvent>

#include <utility>

namespace vm {

DumpEditorController::DumpEditorController(CDumpCtrl& dump)
    : dump_(dump)
    , model_(dump.model())
{
}

DumpEditorController::~DumpEditorController() { DestroyEditor(false); }

void DumpEditorController::OpenEditor(int area, int item)
{
    CloseEditor();
    const std::optional<DumpEditorPlace> place = model_.PlaceEditor(area, item);
    if (!place)
        return;
    if (IsColumnArea(model_.editor.area))
        dump_.Invalidate();

    auto* editor = new CNumEdit(&dump_);
    // The model's cells are relative to the client rectangle's origin, while a child widget is
    // placed in widget coordinates.
    editor->setGeometry(ToQRect(place->cell).translated(dump_.ClientRect().topLeft()));
    editor->setFont(dump_.dumpFont());
    // ApplyColors works through this pointer and does nothing while it is null, so it has to be
    // set first.
    editor_ = editor;
    ApplyColors();
    editor->installEventFilter(&dump_);
    // With the control as context object the connection ends when the control does, and
    // DestroyEditor can cut it by naming the same receiver.
    QObject::connect(
        editor, &CNumEdit::Notify, &dump_, [this](const NMNUMEDIT& nm) { OnEditorNotify(nm); }, Qt::DirectConnection);
    model_.SetEditorOpen(true);

    const DumpEditorSetup& setup = place->setup;
    editor->SetValue(setup.value, setup.mode, setup.limit, setup.low, setup.high);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    // Has to follow SetValue: the shown number is selected, so the first digit typed replaces it.
    editor->selectAll();
}

void DumpEditorController::CloseEditor() { DestroyEditor(true); }

void DumpEditorController::DestroyEditor(bool keepFocus)
{
    model_.SetEditorOpen(false);
    // The pointer is cleared before focus moves, since focus events are delivered synchronously
    // and a nested close must find no editor.
    CNumEdit* editor = std::exchange(editor_, nullptr);
    if (!editor)
        return;
    QObject::disconnect(editor, nullptr, &dump_, nullptr);
    editor->removeEventFilter(&dump_);
    // The destructor's path: focus is left alone and the editor is gone on return, so this must
    // not run from within the editor's own handlers.
    if (!keepFocus) {
        delete editor;
        return;
    }
    // The keyboard goes back to the control rather than to whatever comes
    // next in the window.
    if (QApplication::focusWidget() == editor || dump_.window()->focusWidget() == editor)
        dump_.setFocus(Qt::OtherFocusReason);
    // This may run inside the editor's own key handling, so the object
    // lives until control is back in the event loop.
    editor->hide();
    editor->deleteLater();
}

void DumpEditorController::ApplyColors()
{
    if (!editor_)
        return;
    editor_->SetTextColor(model_.Color(DumpColor::EditorText));
    editor_->SetBackgroundColor(model_.Color(DumpColor::EditorBackground));
    editor_->SetErrorTextColor(model_.Color(DumpColor::EditorErrorText));
    editor_->SetErrorBackgroundColor(model_.Color(DumpColor::EditorErrorBackground));
}

bool DumpEditorController::CommitEdit(uint32_t value, bool close)
{
    if (!editor_)
        return false;
    // The range test uses the editor's present value, not the `value` argument; a failure leaves
    // the editor open.
    if (!editor_->numModel().InRange(editor_->GetValue()))
        return false;
    // IsChanged is read before any close, as closing nulls the pointer. If this branch closes and
    // `close` is set too, the second CloseEditor finds nothing to do.
    if (model_.CommitEditor(value, editor_->IsChanged())) {
        CloseEditor();
        dump_.Invalidate();
    }
    if (close) {
        CloseEditor();
        dump_.Invalidate();
    }
    return true;
}

void DumpEditorController::MoveFromEditor(uint32_t value, int action)
{
    CommitEdit(value, true);
    if (model_.MoveEditor(action).selectionMoved)
        CloseEditor();
    dump_.Invalidate();
    // The default arguments keep the area and item that MoveEditor has just chosen.
    OpenEditor();
}

bool DumpEditorController::SwitchEditColumn(int action, bool fromEditor)
{
    const int area = model_.SwitchTarget(action, fromEditor);
    // Nothing has changed yet at this point, so a refused switch leaves an open editor as it was.
    if (area == AREA_NONE)
        return false;
    if (fromEditor)
        CloseEditor();
    model_.TargetHeaderEditor(area, fromEditor ? model_.editor.item : model_.selection.start);
    dump_.RefreshHeader(model_.editor.item);
    OpenEditor();
    return true;
}

void DumpEditorController::OnEditorNotify(const NMNUMEDIT& nm)
{
    if (nm.idFrom != static_cast<uintptr_t>(CDumpCtrl::kEditorId))
        return;
    switch (model_.EditorNotice(nm.code)) {
    case DumpEditorNotice::Commit:
        CommitEdit(nm.value, true);
        break;
    case DumpEditorNotice::Cancel:
        CloseEditor();
        break;
    case DumpEditorNotice::Move:
        MoveFromEditor(nm.value, nm.action);
        break;
    case DumpEditorNotice::Switch:
        SwitchEditColumn(nm.action, true);
        break;
    case DumpEditorNotice::Ignore:
        break;
    }
}

void DumpEditorController::OnDoubleClick()
{
    bool closed = false;
    if (editor_) {
        const DumpEditorDoubleClick click = model_.EditorDoubleClick();
        if (click.keepEditor) {
            editor_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // CommitEdit may already close the editor even with `close` false; the CloseEditor below
        // then has no effect.
        if (click.commit)
            CommitEdit(editor_->GetValue(), false);
        CloseEditor();
        closed = true;
        if (click.invalidate)
            dump_.Invalidate();
    }
    const DumpDoubleClick click = model_.DoubleClickHovered(closed);
    if (click.caretMoved)
        dump_.Invalidate();
    if (click.open)
        OpenEditor(click.area, click.item);
}

bool DumpEditorController::IsEditorKey(const QKeyEvent* key)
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

void DumpEditorController::OnEditorKey(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (model_.TargetEnterEditor())
            OpenEditor();
        return;
    }
    // Qt's letter key codes equal the upper-case ASCII codes, so Key_H (0x48) becomes 'H' with or
    // without Shift. Ctrl is not tested here: the caller must have asked IsEditorKey first.
    if (!model_.TargetCtrlLetterEditor(static_cast<char>(key->key())))
        return;
    dump_.RefreshHeader(model_.selection.start);
    OpenEditor();
}

} // namespace vm
