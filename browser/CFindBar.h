#pragma once
// The find bar above the entry list (hidden until Ctrl+F): a kind selector
// (All, each content type present, Not read), a field for an ID, a list
// number "#N" or an entry index "@N", and a count of the entries shown. It
// only collects the query; the main window filters the list with it. Esc
// clears the bar, and hides it when it is clear already.

#include "browser/model/EntryFilter.h"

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

    // The kinds offered besides All and Not read, by content type; the
    // current choice stays chosen, and the box is not touched when the kinds
    // are those it offers already.
    void SetKinds(const std::vector<int32_t>& types);
    // The query the bar describes; nullopt while the number field holds
    // text that is not a number of any of the three kinds.
    std::optional<EntryQuery> Query() const;
    // True while the bar selects a kind (the list then follows the scan).
    bool FiltersByKind() const;
    bool IsClear() const;
    void Clear();
    // "N of M entries".
    void SetCount(uint32_t shown, uint32_t total);

    QComboBox* kindBox() const { return kind_; }
    QLineEdit* numberField() const { return number_; }
    QLabel* countLabel() const { return count_; }

signals:
    void QueryChanged();
    void HideRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* kind_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* close_ = nullptr;
};

} // namespace vm
