#pragma once
// The entry list as a virtual table: it stores no row data; every cell is
// formatted from the archive's entry table when the view asks for it. A
// filter narrows it to some of the list's rows (display rows, kept in list
// order); without one, view row r is display row r.

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <vector>

namespace vm {

class DatArchive;

class EntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EntryListModel(DatArchive& archive, QObject* parent = nullptr);

    // Another archive (after the list was emptied); count 0 until set.
    void SetArchive(DatArchive& archive);
    // The list's item count; 0 until set.
    void SetItemCount(uint32_t count);
    uint32_t ItemCount() const { return count_; }

    // Shows only these display rows (ascending), or every row.
    void SetFilter(std::optional<std::vector<uint32_t>> displayRows);
    bool Filtered() const { return filter_.has_value(); }
    // The display row a view row shows; the view row of a display row, or
    // -1 when the filter hides it.
    uint32_t DisplayRowOf(int viewRow) const;
    int ViewRowOf(uint32_t displayRow) const;

    // Repaints the cells of the row that shows display row `row`, or of
    // every row (after a sort).
    void RedrawRow(uint32_t row);
    void RedrawAll();
    // For scan reports: of the view rows first..last (those on screen), only
    // the Type cell can change while the scan runs; repaints the Type cells
    // whose kind differs from the one seen at the last call, or every cell
    // of the rows when the range is not the last call's (after a scroll,
    // whose pixels may carry older types).
    void RedrawChangedTypes(int first, int last);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DatArchive* archive_;
    uint32_t count_ = 0;
    std::optional<std::vector<uint32_t>> filter_;
    // What RedrawChangedTypes saw: the first view row and each row's kind.
    int typesFirst_ = -1;
    std::vector<int32_t> types_;
};

} // namespace vm
