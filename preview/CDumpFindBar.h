#pragma once
// The preview's find bar: a strip at the bottom of the window, hidden until
// the user asks to find something (Ctrl+F). It takes a pattern as text or as
// hexadecimal bytes (a choice in the bar, which also shows the expected form)
// and asks for the next or previous match; Esc closes it. The preview does
// the searching and tells the bar what came of it. While a long search runs
// the bar says so and offers to cancel it (Esc or the Cancel button; closing
// the bar cancels it too).

#include "dumpctrl/model/DumpFind.h"
#include "dumpctrl/model/DumpModel.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vm {

class CDumpFindBar : public QFrame {
    Q_OBJECT
public:
    enum Mode { TextMode = 0, HexMode = 1 };

    explicit CDumpFindBar(QWidget* parent = nullptr);

    // Shows the bar and puts the keyboard in its pattern field, all selected.
    void Open();
    // Hides the bar.
    void Close();

    Mode mode() const;
    void SetMode(Mode mode);
    QLineEdit* patternEdit() const { return edit_; }
    // The typed pattern as bytes for the chosen mode.
    FindPattern Pattern() const;
    // Whether the pattern changed since the last search was reported, so
    // that a search starts at the caret rather than after the last match.
    bool PatternChanged() const { return changed_; }
    // What the last search found: nothing, a match, a match after wrapping
    // around, or a pattern error.
    void ShowResult(const std::optional<FindHit>& hit);
    void ShowError(const QString& text);
    // A search runs until one of the others is shown.
    void ShowSearching();
    // The search was given up; the next one starts where it would have.
    void ShowCancelled();
    bool Searching() const { return searching_; }
    QString statusText() const;
    QToolButton* cancelButton() const { return cancel_; }

signals:
    // Enter, F3 and the arrow buttons; `from` is Next or Previous, or Caret
    // for the first search of a changed pattern.
    void findRequested(vm::FindFrom from);
    // Esc or Cancel while a search runs, or the bar closed then.
    void cancelRequested();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Request(bool backward);
    void OnEscape();
    void SetStatus(const QString& text, bool searching);

    QToolButton* close_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton* cancel_ = nullptr;
    bool changed_ = true;
    bool searching_ = false;
};

} // namespace vm
