/*
 * Lays a find bar, a text view and extra commands over a hex dump in one window. The dump and the
 * text view share the same area, and which of them is hidden decides where a copy, a search or the
 * focus goes. OnShowData and OnShowOther follow the entry on display: they void the old text and,
 * through UpdateActions, switch the shortcuts on or off. Searches from the bar and the keys meet
 * in Find; the dump reports back through findFinished, the text view at once.
 */
#include "preview/PreviewDumpTools.h"

#include "dumpctrl/widget/CDumpCtrl.h"
#include "dumpctrl/widget/DumpFont.h"
#include "preview/CDumpFindBar.h"
#include "preview/model/EntryText.h"
#include "preview/model/PreviewCommands.h"
#include "preview/model/PreviewMenuTable.h"
#include "res/ContextMenus.h"
#include "res/KeyBindings.h"

#include <QAction>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace vm {

PreviewDumpTools::PreviewDumpTools(QWidget* window, CDumpCtrl* dump)
    : QObject(window)
    , window_(window)
    , dump_(dump)
{
    textView_ = new QPlainTextEdit(window);
    textView_->setObjectName(QStringLiteral("EntryTextView"));
    textView_->setReadOnly(true);
    // The system's fixed font, unless it is not monospaced after all (there
    // is none under Wine): then the dump's monospaced family at its size.
    QFont textFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!LaysOutAsFixedPitch(textFont))
        textFont.setFamily(FixedPitchFamily());
    textView_->setFont(textFont);
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A run without spaces longer than a line is broken inside, so nothing needs scrolling
    // sideways.
    textView_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The preview's "Hex" menu over the text view too (its own menu offered
    // only Copy and Select All, hiding the way back to the dump).
    textView_->setContextMenuPolicy(Qt::NoContextMenu);
    // Hidden explicitly, or it would appear together with the window, and TextViewShown would be
    // true from the start.
    textView_->hide();

    findBar_ = new CDumpFindBar(window);
    connect(findBar_, &CDumpFindBar::findRequested, this, [this](FindFrom from) { Find(int(from)); });
    connect(findBar_, &CDumpFindBar::cancelRequested, this, [this] { dump_->CancelFind(); });
    connect(dump_, &CDumpCtrl::findFinished, this, [this](const std::optional<FindHit>& hit, bool cancelled) {
        if (cancelled)
            findBar_->ShowCancelled();
        else
            findBar_->ShowResult(hit);
    });
    // The bar's strip goes back to the views first, then the keyboard goes to whichever view is
    // showing; with neither showing the focus is left alone.
    connect(findBar_, &CDumpFindBar::closed, this, [this] {
        Layout();
        if (TextViewShown())
            textView_->setFocus(Qt::OtherFocusReason);
        else if (!dump_->isHidden())
            dump_->setFocus(Qt::OtherFocusReason);
    });

    // The keys come from the key table, which the help window lists.
    auto shortcut = [this](KeyShortcut binding, void (PreviewDumpTools::*slot)()) {
        // Added to the window itself, the action answers its key without being in any menu.
        auto* action = new QAction(window_);
        action->setShortcut(BoundKeySequence(binding));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        window_->addAction(action);
        return action;
    };
    copyHex_ = shortcut(KeyShortcut::DumpCopyHex, &PreviewDumpTools::CopyHex);
    copyText_ = shortcut(KeyShortcut::DumpCopyText, &PreviewDumpTools::CopyText);
    find_ = shortcut(KeyShortcut::DumpFind, &PreviewDumpTools::OpenFind);
    goTo_ = shortcut(KeyShortcut::DumpGoTo, &PreviewDumpTools::GoToAddress);
    // These two pass a direction, so the helper above, which takes a method without arguments,
    // cannot connect them.
    findNext_ = new QAction(window_);
    findNext_->setShortcut(BoundKeySequence(KeyShortcut::DumpFindNext));
    connect(findNext_, &QAction::triggered, this, [this] { FindAgain(false); });
    window_->addAction(findNext_);
    findPrevious_ = new QAction(window_);
    findPrevious_->setShortcut(BoundKeySequence(KeyShortcut::DumpFindPrevious));
    connect(findPrevious_, &QAction::triggered, this, [this] { FindAgain(true); });
    window_->addAction(findPrevious_);
    UpdateActions();
}

// isHidden tells whether the view itself was hidden; isVisible would also be false while the whole
// window is not on screen.
bool PreviewDumpTools::TextViewShown() const { return !textView_->isHidden(); }

bool PreviewDumpTools::DataShown() const { return !dump_->isHidden() || TextViewShown(); }

void PreviewDumpTools::UpdateActions()
{
    // Only while the entry shows as data, so that these keys are free for
    // whatever an image offers.
    const bool data = DataShown();
    // In text mode the dump's copy and go-to actions are off, so their keys are left to the
    // focused text view.
    const bool dump = data && !textChoice_.text();
    for (QAction* action : {find_, findNext_, findPrevious_})
        action->setEnabled(data);
    for (QAction* action : {copyHex_, copyText_, goTo_})
        action->setEnabled(dump);
}

void PreviewDumpTools::OnShowData(std::optional<uint32_t> entry)
{
    // Must come before FillTextView, which otherwise returns early and leaves the previous entry's
    // text. The dump's model must already hold the new bytes, since the text is decoded from
    // there.
    textFilled_ = false;
    entry_ = entry;
    if (textChoice_.OnEntryShown(entry)) {
        dump_->hide();
        textView_->show();
        FillTextView();
    } else {
        // The dump is not shown here: the caller must have done so, or UpdateActions below finds
        // no data and turns the keys off.
        textView_->hide();
    }
    Layout();
    UpdateActions();
}

void PreviewDumpTools::OnShowOther()
{
    textFilled_ = false;
    entry_.reset();
    textChoice_.OnEntryShown(std::nullopt);
    // Hidden before the bar closes, so that the handler of its closed signal cannot hand the focus
    // to a view that is going away.
    textView_->hide();
    textView_->clear();
    findBar_->Close();
    UpdateActions();
}

// With a client area of 800 by 600 and a bar 30 high, the bar sits at y 570 and both views get 800
// by 570. A window lower than the bar gives them height 0, not a negative one.
void PreviewDumpTools::Layout()
{
    const QRect client = window_->rect();
    int bottom = client.height();
    if (!findBar_->isHidden()) {
        const int h = findBar_->sizeHint().height();
        findBar_->setGeometry(0, bottom - h, client.width(), h);
        bottom -= h;
    }
    const QRect area(0, 0, client.width(), std::max(0, bottom));
    if (dump_->geometry() != area)
        dump_->setGeometry(area);
    textView_->setGeometry(area);
}

void PreviewDumpTools::SetTextMode(bool text)
{
    // Read before either view changes. While something other than data is on display, the choice
    // is still recorded but no view appears.
    const bool data = DataShown();
    textChoice_.Choose(text, entry_);
    if (data) {
        textView_->setVisible(text);
        dump_->setVisible(!text);
        if (text) {
            FillTextView();
            textView_->setFocus(Qt::OtherFocusReason);
        } else {
            dump_->setFocus(Qt::OtherFocusReason);
        }
        Layout();
    }
    UpdateActions();
}

void PreviewDumpTools::FillTextView()
{
    // Decoding waits until the text is first wanted, and switching back and forth for the same
    // entry reuses it.
    if (textFilled_)
        return;
    const std::span<const uint8_t> bytes = dump_->model().Data();
    const EntryText decoded = DecodeEntryText(bytes);
    QString text = QString::fromStdU16String(decoded.text);
    // The notice becomes part of the document, so it can be searched and copied like the entry's
    // text.
    if (decoded.cut)
        text += QStringLiteral("\n\n[The text view shows the first %1 of %2 bytes.]")
                    .arg(qulonglong(kMaxEntryTextBytes))
                    .arg(qulonglong(bytes.size()));
    textView_->setPlainText(text);
    textFilled_ = true;
}

void PreviewDumpTools::SetRowWidth(int bytes)
{
    dump_->SetRowWidth(bytes);
    if (bytes <= 0)
        return;
    // Widen the window so that the rows fit, as far as the screen allows.
    const int needed = dump_->WidthForRowWidth(bytes);
    // Whatever the window has beside the dump is kept. With window and dump both 640 wide and 900
    // needed, this gives 900.
    const int width = window_->width() - dump_->width() + needed;
    if (needed <= 0 || width <= window_->width())
        return;
    int limit = width;
    if (const QScreen* screen = window_->screen()) {
        // resize takes the width without the frame, so the frame is taken off the screen's width:
        // 800 available and a frame of 16 leave 784.
        const int frame = window_->frameGeometry().width() - window_->width();
        limit = screen->availableGeometry().width() - frame;
    }
    // The outer maximum keeps a window already wider than the limit from shrinking: at 1000 wide
    // with a limit of 784 it stays at 1000.
    window_->resize(std::max(window_->width(), std::min(width, limit)), window_->height());
}

bool PreviewDumpTools::OnCommand(int id)
{
    // Tests whether there is a width, not its value, so a width of 0 still reaches SetRowWidth.
    if (const std::optional<int> bytes = RowWidthForCommand(id)) {
        SetRowWidth(*bytes);
        return true;
    }
    switch (id) {
    case ID_HEX_WORDS:
        // The exclusive or flips this one bit and leaves the other style bits as they are.
        dump_->SetDumpStyle(dump_->GetDumpStyle() ^ DUMP_WORDS, true);
        return true;
    case ID_HEX_LITTLEENDIAN:
        dump_->SetDumpStyle(dump_->GetDumpStyle() ^ DUMP_LITTLE_ENDIAN, true);
        return true;
    case ID_HEX_TEXTVIEW:
        SetTextMode(!textChoice_.text());
        return true;
    case ID_HEX_COPYHEX:
        CopyHex();
        return true;
    case ID_HEX_COPYTEXT:
        CopyText();
        return true;
    case ID_HEX_FIND:
        OpenFind();
        return true;
    case ID_HEX_GOTO:
        GoToAddress();
        return true;
    default:
        return false;
    }
}

void PreviewDumpTools::MarkMenu(QMenu* menu) const
{
    const uint32_t style = dump_->GetDumpStyle();
    CheckMenuItem(menu, RowWidthCommandFor(dump_->RowWidth()), true);
    CheckMenuItem(menu, ID_HEX_WORDS, (style & DUMP_WORDS) != 0);
    CheckMenuItem(menu, ID_HEX_LITTLEENDIAN, (style & DUMP_LITTLE_ENDIAN) != 0);
    const bool text = textChoice_.text();
    CheckMenuItem(menu, ID_HEX_TEXTVIEW, text);
    // The text view has no bytes to copy as hex and no addresses; "Copy as
    // Text" copies its selection.
    for (int id : {ID_HEX_COPYHEX, ID_HEX_GOTO})
        EnableMenuItem(menu, id, !text);
}

void PreviewDumpTools::Copy(bool asText)
{
    if (asText && TextViewShown()) {
        textView_->copy();
        return;
    }
    if (dump_->isHidden())
        return;
    // No value means too much is selected, which the tooltip reports; an empty string means there
    // is nothing to copy, and the clipboard keeps what it had.
    const std::optional<QString> text = asText ? dump_->SelectionCharText() : dump_->SelectionHexText();
    if (!text) {
        QToolTip::showText(dump_->mapToGlobal(QPoint(8, 8)),
            QStringLiteral("The selection is too large to copy (at most 16 MiB)."), dump_);
        return;
    }
    if (!text->isEmpty())
        QGuiApplication::clipboard()->setText(*text);
}

void PreviewDumpTools::CopyHex() { Copy(false); }

void PreviewDumpTools::CopyText() { Copy(true); }

void PreviewDumpTools::OpenFind()
{
    // The menu command and FindAgain come here without passing the shortcut's enabled state.
    if (!DataShown())
        return;
    findBar_->Open();
    Layout();
    // The dump knows its rows per page from its last paint: paint it at its
    // new height now, so that a match is scrolled into the rows left visible.
    if (!dump_->isHidden())
        dump_->repaint();
}

void PreviewDumpTools::FindAgain(bool backward)
{
    // Without an open bar or a pattern, the key only brings up the bar; nothing is searched yet.
    if (findBar_->isHidden() || findBar_->patternEdit()->text().isEmpty()) {
        OpenFind();
        return;
    }
    // A pattern edited since the last search starts at the caret, so a match already selected can
    // count again; an unchanged one moves on. Going backward ignores the edit.
    Find(int(backward ? FindFrom::Previous : (findBar_->PatternChanged() ? FindFrom::Caret : FindFrom::Next)));
}

void PreviewDumpTools::GoToAddress()
{
    if (dump_->isHidden())
        return;
    dump_->OpenGoToAddress();
}

void PreviewDumpTools::Find(int fromCode)
{
    // The header does not declare FindFrom, so the value travels as an int and is turned back
    // here.
    const FindFrom from = FindFrom(fromCode);
    // A newer request replaces a search that is still running.
    dump_->CancelFind();
    const FindPattern pattern = findBar_->Pattern();
    if (!pattern.error.empty()) {
        findBar_->ShowError(QString::fromStdString(pattern.error));
        return;
    }
    // An empty pattern ends quietly, though any running search has already been cancelled above.
    if (pattern.bytes.empty())
        return;
    if (!TextViewShown()) {
        // A long search runs beside the window; its result comes with
        // findFinished, as a short one's does at once.
        dump_->StartFind(pattern.bytes, from);
        // A short search is over by now and its result is in the bar; asking first keeps
        // "searching" from overwriting it.
        if (dump_->FindRunning())
            findBar_->ShowSearching();
        return;
    }

    // The text view: the typed text in the decoded text.
    if (findBar_->mode() == CDumpFindBar::HexMode) {
        findBar_->ShowError(QStringLiteral("Hex bytes are found in the hex dump."));
        return;
    }
    // The view holds decoded characters, so the typed text is searched for rather than the
    // pattern's bytes.
    const QString text = findBar_->patternEdit()->text();
    QTextDocument::FindFlags flags = QTextDocument::FindCaseSensitively;
    if (from == FindFrom::Previous)
        flags |= QTextDocument::FindBackward;
    // A forward search starts at the selection's end. With "ab" selected at 10 to 12 and the
    // pattern grown to "abc", it would miss the "abc" at 10; dropping the selection to its start
    // finds it.
    if (from == FindFrom::Caret) {
        QTextCursor cursor = textView_->textCursor();
        cursor.setPosition(cursor.selectionStart());
        textView_->setTextCursor(cursor);
    }
    std::optional<FindHit> hit;
    if (textView_->find(text, flags)) {
        // The position counts characters in the document, not bytes of the entry; the flag is true
        // only for a match found after going around.
        hit = FindHit {textView_->textCursor().selectionStart(), false};
    } else {
        // Around the end (or the start) once.
        const QTextCursor before = textView_->textCursor();
        QTextCursor cursor = before;
        cursor.movePosition(from == FindFrom::Previous ? QTextCursor::End : QTextCursor::Start);
        textView_->setTextCursor(cursor);
        // This pass covers the whole document, so a sole match that is already selected is found
        // again. If it fails too, the old cursor and selection come back.
        if (textView_->find(text, flags))
            hit = FindHit {textView_->textCursor().selectionStart(), true};
        else
            textView_->setTextCursor(before);
    }
    findBar_->ShowResult(hit);
}

} // namespace vm
