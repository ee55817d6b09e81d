#pragma once
// The entry list as a virtual table over the session's rows (EntryListRows):
// it stores no row data; every cell is formatted from the archive's entry
// table when the view asks for it, and every change of the rows reaches the
// view as a reset or as changed cells.

#include "browser/model/EntryListRows.h"

#include <QAbstractTableModel>

namespace vm {

class EntryListModel : public QAbstractTableModel, private EntryListRows::Listener {
    Q_OBJECT
public:
    // Listens to `rows` until it goes, which must be before `rows` does.
    explicit EntryListModel(EntryListRows& rows, QObject* parent = nullptr);
    ~EntryListModel() override;

    const EntryListRows& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void RowsAboutToReset() override;
    void RowsReset() override;
    void CellsChanged(int first, int last, int firstColumn, int lastColumn) override;

    EntryListRows& rows_;
};

} // namespace vm
