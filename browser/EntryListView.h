#pragma once
// The entry list's view: a table that behaves as a list of rows. Home and
// End select the first and the last row (a table would move across
// columns), and Enter on a row is reported as an activation of it.

#include <QTableView>

#include <functional>

class QMimeData;

namespace vm {

class EntryListView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    // What a drag of the selected rows carries (owned by the drag); null:
    // no drag.
    void SetDragSource(std::function<QMimeData*()> source) { dragSource_ = std::move(source); }

signals:
    // Enter or Return on the current row.
    void rowActivated(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    std::function<QMimeData*()> dragSource_;
};

} // namespace vm
