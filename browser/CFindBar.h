#pragma once
// The find bar above the entry list (hidden until Ctrl+F): a kind selector
// (All, the groups of kinds, Not read, each content type present), a field
// for an ID (or its start, "110*"), a list number "#N", an entry index "@N"
// and sizes ("size>1M"), and a count of the entries shown. It
// only collects the query (FindBarState); the main window filters the list
// with it. Esc clears the bar, and hides it when it is clear already; Enter
// or Down in the field asks for the first result row.

#include "browser/model/FindBarState.h"

#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vm {

class CFindBar : public QWidget {
    Q_OBJECT
public:
    explicit CFindBar(QWidget* parent = nullptr);

    // The kinds offered besides All and Not read: those of `types` (by
    // content type), with the current choice kept chosen (KindsToOffer); the
    // box is not touched when the kinds are those it offers already.
    void SetKinds(const std::vector<int32_t>& types);
    // The kind chosen and the text typed.
    FindBarState State() const;
    // Those of State().
    std::optional<EntryQuery> Query() const { return State().Query(); }
    bool FiltersByKind() const { return State().FiltersByKind(); }
    bool IsClear() const { return State().IsClear(); }
    void Clear();
    // "N of M entries".
    void SetCount(uint32_t shown, uint32_t total);

    QComboBox* kindBox() const { return kind_; }
    QLineEdit* numberField() const { return number_; }
    QLabel* countLabel() const { return count_; }

signals:
    void QueryChanged();
    void HideRequested();
    // Enter or Down in the field: the keyboard goes to the results.
    void ResultsRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* kind_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* close_ = nullptr;
    // The items before the kinds present: All, the groups, Not read.
    int fixedKinds_ = 0;
};

} // namespace vm
