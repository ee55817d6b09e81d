/*
 * A one-line number field that checks its text against the model's range and turns certain key
 * presses into messages for its owner. SetValue gives the model the value, mode and limits and
 * shows the text it returns; after that, text changes lead to OnUpdate, which parses the text,
 * sets valid_ and picks the colours. A key press passes through event() first: a key with an
 * action stops in HandleKey, the rest go on to keyPressEvent, where the model can refuse typed
 * characters.
 */
#include "dumpctrl/widget/CNumEdit.h"

#include "dumpctrl/widget/DumpQtColors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QValidator>

namespace vm {

namespace {

// Turns letters into upper case as they are typed or pasted, one unit for
// one, so the text caret stays where it was.
class UpperCaseValidator : public QValidator {
public:
    explicit UpperCaseValidator(QObject* parent)
        : QValidator(parent)
    {
    }

    State validate(QString& input, int& /*pos*/) const override
    {
        // The line edit takes over the changed input, so "1f" becomes "1F". Nothing is rejected
        // here.
        for (QChar& ch : input)
            ch = ch.toUpper();
        return Acceptable;
    }
};

// Modifiers are ignored here, so H maps to LetterH with or without Ctrl; KeyState supplies them
// separately.
NumEditKey EditorKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return NumEditKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return NumEditKey::Enter;
    case Qt::Key_Escape:
        return NumEditKey::Escape;
    case Qt::Key_Up:
        return NumEditKey::Up;
    case Qt::Key_Down:
        return NumEditKey::Down;
    case Qt::Key_PageUp:
        return NumEditKey::PageUp;
    case Qt::Key_PageDown:
        return NumEditKey::PageDown;
    case Qt::Key_Left:
        return NumEditKey::Left;
    case Qt::Key_Right:
        return NumEditKey::Right;
    case Qt::Key_Home:
        return NumEditKey::Home;
    case Qt::Key_End:
        return NumEditKey::End;
    case Qt::Key_H:
        return NumEditKey::LetterH;
    case Qt::Key_D:
        return NumEditKey::LetterD;
    case Qt::Key_B:
        return NumEditKey::LetterB;
    case Qt::Key_O:
        return NumEditKey::LetterO;
    case Qt::Key_A:
        return NumEditKey::LetterA;
    default:
        return NumEditKey::Other;
    }
}

} // namespace

CNumEdit::CNumEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("NumEdit"));
    setProperty("controlId", kControlId);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    // Every character arrives as a key press, so the filter sees it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Owned as a child, not by setValidator, so SetValue can take it off and put it back.
    caseValidator_ = new UpperCaseValidator(this);
    setValidator(caseValidator_);

    const QPalette& pal = palette();
    textColor_ = ToColorRef(pal.color(QPalette::Active, QPalette::Text));
    backgroundColor_ = ToColorRef(pal.color(QPalette::Active, QPalette::Base));
    ApplyColors();

    connect(this, &QLineEdit::textChanged, this, &CNumEdit::OnUpdate);
}

CNumEdit::~CNumEdit() = default;

void CNumEdit::SetValue(uint32_t value, NumEditMode mode, NumEditLimit limit, uint32_t low, uint32_t high)
{
    // The model comes first, because setText triggers OnUpdate, which parses with the new mode and
    // limits. The validator is also switched before the text is set.
    const std::u16string text = model_.SetValue(value, mode, limit, low, high);
    setValidator(model_.upperCase() ? caseValidator_ : nullptr);
    setText(QString::fromStdU16String(text));
    OnUpdate(); // also when the text did not change
}

uint32_t CNumEdit::GetValue() { return model_.Parse(text().toStdU16String()); }

bool CNumEdit::IsChanged() const { return model_.IsChanged(text().toStdU16String()); }

void CNumEdit::SetTextColor(uint32_t color)
{
    textColor_ = color;
    ApplyColors();
}

void CNumEdit::SetBackgroundColor(uint32_t color)
{
    backgroundColor_ = color;
    ApplyColors();
}

void CNumEdit::SetErrorTextColor(uint32_t color)
{
    errorTextColor_ = color;
    ApplyColors();
}

void CNumEdit::SetErrorBackgroundColor(uint32_t color)
{
    errorBackgroundColor_ = color;
    ApplyColors();
}

void CNumEdit::OnUpdate()
{
    // A value out of range stays in the field as typed; only the colours change.
    valid_ = model_.InRange(GetValue());
    ApplyColors();
}

void CNumEdit::ApplyColors()
{
    const QColor text = ToQColor(valid_ ? textColor_ : errorTextColor_);
    const QColor background = ToQColor(valid_ ? backgroundColor_ : errorBackgroundColor_);
    QPalette pal = palette();
    // The Disabled group and the other colour roles keep their present values.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Base, background);
    }
    setPalette(pal);
}

NumEditKeyState CNumEdit::KeyState(const QKeyEvent* event) const
{
    NumEditKeyState state;
    state.ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // Qt reports Shift+Tab as Key_Backtab, which EditorKey folds into Tab; the shift flag keeps
    // the direction.
    state.shift = (event->modifiers() & Qt::ShiftModifier) != 0 || event->key() == Qt::Key_Backtab;
    if (hasSelectedText()) {
        state.selStart = selectionStart();
        state.selEnd = selectionEnd();
    } else {
        // Without a selection both ends are the caret: after "1F" the state is 2, 2 with length 2,
        // while selecting all of it gives 0, 2, 2.
        state.selStart = state.selEnd = cursorPosition();
    }
    state.textLength = static_cast<int>(text().size());
    return state;
}

bool CNumEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's own keys must reach it, not a shortcut of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting only claims the key; its action runs when Qt then delivers it as a KeyPress.
        if (NumEditKeyAction(EditorKey(key), KeyState(key)) >= 0) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Ahead of the line edit's own handling (and of Tab moving the
        // focus): keys that leave or close the field.
        if (HandleKey(static_cast<QKeyEvent*>(event)))
            return true; // this editor may be closed by now: touch nothing
    }
    return QLineEdit::event(event);
}

// True means the key has an action, even when the model decides not to send it, so the line edit
// never sees such a key.
bool CNumEdit::HandleKey(QKeyEvent* event)
{
    const int action = NumEditKeyAction(EditorKey(event), KeyState(event));
    if (action < 0)
        return false;
    event->accept();
    if (model_.Sends(action, GetValue()))
        NotifyOwner(action);
    return true;
}

void CNumEdit::NotifyOwner(int action)
{
    NMNUMEDIT nm;
    nm.hwndFrom = this;
    nm.idFrom = kControlId;
    nm.code = NumEditCodeFor(action);
    nm.action = action;
    // Filled in before the signal, since a slot may close this editor.
    nm.value = GetValue();
    emit Notify(nm);
}

void CNumEdit::keyPressEvent(QKeyEvent* event)
{
    // Typed characters: with Ctrl held (copy, paste, undo) or for control
    // characters (Backspace, Delete) it is editing, not typing.
    const QString typed = event->text();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl together with Alt counts as typing, because AltGr characters can arrive that way.
    const bool ctrl = (mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier);
    if (!typed.isEmpty() && !ctrl && typed.front().unicode() >= 0x20 && typed.front().unicode() != 0x7F) {
        const bool selectionEmpty = !hasSelectedText();
        const int length = static_cast<int>(text().size());
        for (const QChar ch : typed) {
            // One refused character drops the whole event, so its text goes in complete or not at
            // all. The length is the one before typing.
            if (!model_.AcceptsChar(ch.unicode(), length, selectionEmpty)) {
                event->accept(); // dropped
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vm
