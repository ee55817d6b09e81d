#pragma once
// The entry list's view: a table that behaves as a list of rows. Home and
// End select the first and the last row (a table would move across
// columns), Enter on a row is reported as an activation of it, and Up on
// the first row is reported so that the window can take the keyboard back to
// its find bar.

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
    // Between a press of a mouse button on the rows and its release.
    bool ButtonDown() const { return buttonDown_; }

signals:
    // Enter or Return on the current row.
    void rowActivated(int row);
    // Up on the first row (or with no current row); the receiver sets
    // `*taken` when it has moved the keyboard elsewhere.
    void upOnFirstRow(bool* taken);
    // The mouse button pressed on the rows is up again (the current row may
    // have moved without the selection changing).
    void buttonReleased();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<QMimeData*()> dragSource_;
    bool buttonDown_ = false;
};

} // namespace vm
