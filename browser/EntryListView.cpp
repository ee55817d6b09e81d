/*
 * Turns keys and mouse buttons on the list into signals and drags for the window. Keys that the
 * list handles itself are taken before QTableView sees them, and the rest go on to it. Presses,
 * releases and drags keep one flag current, which ButtonDown reports.
 */
#include "browser/EntryListView.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>

namespace vm {

QModelIndex EntryListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = model() ? model()->rowCount() : 0;
    // Home and End keep the current column, or use column 0 without a current cell.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (rows > 0 && action == MoveHome)
        return model()->index(0, column);
    if (rows > 0 && action == MoveEnd)
        return model()->index(rows - 1, column);
    return QTableView::moveCursor(action, modifiers);
}

void EntryListView::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter comes with KeypadModifier, so that counts as plain too.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Taken here, so it never reaches the dialog as its OK command.
        if (currentIndex().isValid())
            emit rowActivated(currentIndex().row());
        event->accept();
        return;
    }
    // Without a current cell row() is -1, so the test holds then too. Unless a receiver sets
    // taken, the key falls through to the table.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Up && currentIndex().row() <= 0) {
        bool taken = false;
        emit upOnFirstRow(&taken);
        if (taken) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void EntryListView::startDrag(Qt::DropActions)
{
    QMimeData* data = dragSource_ ? dragSource_() : nullptr;
    if (data == nullptr)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The drag took the release.
    buttonDown_ = false;
}

void EntryListView::mousePressEvent(QMouseEvent* event)
{
    buttonDown_ = true;
    QTableView::mousePressEvent(event);
}

void EntryListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The table finishes its own handling first, so receivers of the signal see the settled
    // current row.
    QTableView::mouseReleaseEvent(event);
    buttonDown_ = false;
    emit buttonReleased();
}

} // namespace vm
