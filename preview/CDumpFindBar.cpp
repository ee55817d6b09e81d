/*
 * Lets the user type a text or hex pattern and asks for it to be found; the search itself is left
 * to the receiver of findRequested. The arrow buttons, Enter and Shift+Enter end in Request, which
 * emits that signal with a starting point, and Pattern() gives what to look for. The outcome comes
 * back through ShowSearching, ShowResult, ShowError or ShowCancelled. Two flags link these calls:
 * changed_ is set by edits and cleared by ShowResult, and searching_ decides what Esc and Close
 * do.
 */
#include "preview/CDumpFindBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

#include <functional>

namespace vm {

namespace {

// What each mode expects, shown in the empty field.
QString Placeholder(CDumpFindBar::Mode mode)
{
    return mode == CDumpFindBar::HexMode ? QStringLiteral("hex bytes, e.g. 3B 3D")
                                         : QStringLiteral("text, case as typed");
}

// Enter searches forward, Shift+Enter backward.
class PatternEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void(bool backward)> onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Both the main and the keypad Enter count; testing the Shift bit alone ignores the
        // keypad's own modifier. The base class does not see the key.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter) {
            onEnter((event->modifiers() & Qt::ShiftModifier) != 0);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

CDumpFindBar::CDumpFindBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("DumpFindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    close_ = new QToolButton(this);
    close_->setText(QStringLiteral("\u00D7"));
    close_->setToolTip(QStringLiteral("Close (Esc)"));
    close_->setAutoRaise(true);

    mode_ = new QComboBox(this);
    // The items must stand in the order of Mode's values, because the index is cast to Mode and
    // back.
    mode_->addItem(QStringLiteral("Text"));
    mode_->addItem(QStringLiteral("Hex"));
    mode_->setToolTip(QStringLiteral("Look for text (as UTF-8) or for hexadecimal bytes"));

    auto* edit = new PatternEdit(this);
    edit->onEnter = [this](bool backward) { Request(backward); };
    edit_ = edit;
    // Set by hand, since the handler for mode_ is connected further down and runs when the index
    // changes.
    edit_->setPlaceholderText(Placeholder(TextMode));

    previous_ = new QToolButton(this);
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    previous_->setAutoRaise(true);
    next_ = new QToolButton(this);
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip(QStringLiteral("Next match (F3)"));
    next_->setAutoRaise(true);

    status_ = new QLabel(this);
    cancel_ = new QToolButton(this);
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setToolTip(QStringLiteral("Stop searching (Esc)"));
    cancel_->setAutoRaise(true);
    cancel_->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addWidget(close_);
    row->addWidget(mode_);
    row->addWidget(edit_, 1);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(status_);
    row->addWidget(cancel_);

    connect(close_, &QToolButton::clicked, this, &CDumpFindBar::Close);
    connect(previous_, &QToolButton::clicked, this, [this] { Request(true); });
    connect(next_, &QToolButton::clicked, this, [this] { Request(false); });
    // This just asks; the bar shows the search as running until one of the Show calls reports its
    // end.
    connect(cancel_, &QToolButton::clicked, this, &CDumpFindBar::cancelRequested);
    // A new pattern clears the last result; a running search still shows.
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        changed_ = true;
        if (!searching_)
            status_->clear();
    });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
        edit_->setPlaceholderText(Placeholder(Mode(index)));
        // The same characters mean another pattern in the other mode, so this counts as an edit.
        changed_ = true;
        if (!searching_)
            status_->clear();
    });
    // Esc closes the bar (or cancels a running search) while the keyboard
    // is in it, before the window sees the key (where Esc would hide the
    // window).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &CDumpFindBar::OnEscape,
        Qt::WidgetWithChildrenShortcut);
    Q_UNUSED(escape);
    hide();
}

void CDumpFindBar::Open()
{
    show();
    raise();
    // Also of use when the bar is already open: the focus returns and a newly typed pattern
    // replaces the old one.
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void CDumpFindBar::Close()
{
    // isVisible() would also be false while a parent is hidden; isHidden() looks at the bar
    // itself. A second call emits nothing.
    if (isHidden())
        return;
    if (searching_)
        emit cancelRequested();
    hide();
    emit closed();
}

void CDumpFindBar::OnEscape()
{
    // During a search Esc cancels and leaves the bar open; once the end is reported, the next Esc
    // closes it.
    if (searching_)
        emit cancelRequested();
    else
        Close();
}

CDumpFindBar::Mode CDumpFindBar::mode() const { return Mode(mode_->currentIndex()); }

void CDumpFindBar::SetMode(Mode mode) { mode_->setCurrentIndex(int(mode)); }

FindPattern CDumpFindBar::Pattern() const
{
    const std::u16string text = edit_->text().toStdU16String();
    return mode() == HexMode ? ParseHexPattern(text) : TextPattern(text);
}

void CDumpFindBar::Request(bool backward)
{
    // After an edit Enter gives Caret; once ShowResult has cleared changed_, Enter gives Next.
    // Backward gives Previous either way. A cancelled or failed search leaves changed_ alone, so a
    // new pattern still starts from Caret.
    const FindFrom from = changed_ ? (backward ? FindFrom::Previous : FindFrom::Caret)
                                   : (backward ? FindFrom::Previous : FindFrom::Next);
    emit findRequested(from);
}

void CDumpFindBar::showEvent(QShowEvent* event)
{
    // Made on first showing, as in the list's find bar: the clear button's
    // themed icon can be slow to look up, and the bar starts hidden.
    edit_->setClearButtonEnabled(true);
    QFrame::showEvent(event);
}

void CDumpFindBar::ShowResult(const std::optional<FindHit>& hit)
{
    changed_ = false;
    if (!hit)
        SetStatus(QStringLiteral("Not found"), false);
    else if (hit->wrapped)
        SetStatus(QStringLiteral("Wrapped around"), false);
    else
        SetStatus(QString(), false);
}

void CDumpFindBar::ShowError(const QString& text) { SetStatus(text, false); }

void CDumpFindBar::ShowSearching() { SetStatus(QStringLiteral("Searching\u2026"), true); }

void CDumpFindBar::ShowCancelled() { SetStatus(QStringLiteral("Cancelled"), false); }

// Keeps the flag, the text and the Cancel button in step, so a change of search state should go
// through here.
void CDumpFindBar::SetStatus(const QString& text, bool searching)
{
    searching_ = searching;
    status_->setText(text);
    cancel_->setVisible(searching);
}

QString CDumpFindBar::statusText() const { return status_->text(); }

} // namespace vm
