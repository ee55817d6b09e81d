#pragma once
// The entry list as a virtual table: it stores no row data; every cell is
// formatted from the archive's entry table when the view asks for it.

#include <QAbstractTableModel>

#include <cstdint>

namespace vm {

class DatArchive;

class EntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EntryListModel(DatArchive& archive, QObject* parent = nullptr);

    // The list's item count; 0 until set.
    void SetItemCount(uint32_t count);
    uint32_t ItemCount() const { return count_; }

    // Repaints the cells of one row, or of every row (after a sort).
    void RedrawRow(uint32_t row);
    void RedrawAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DatArchive& archive_;
    uint32_t count_ = 0;
};

} // namespace vm
