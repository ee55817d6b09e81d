/*
 * Adapts the archive's entry rows to Qt's table interface. The model registers itself as the
 * listener of the rows and turns their notices into Qt's model signals. The view then asks back
 * through data, which maps the list row to a display row and formats the cell on the spot.
 */
#include "browser/EntryListModel.h"

#include "archive/DatArchive.h"
#include "browser/model/EntryColumns.h"

namespace vm {

EntryListModel::EntryListModel(EntryListRows& rows, QObject* parent)
    : QAbstractTableModel(parent)
    , rows_(rows)
{
    rows_.SetListener(this);
}

// Unregisters, so that the rows keep no pointer to a destroyed model.
EntryListModel::~EntryListModel() { rows_.SetListener(nullptr); }

// Must come before the rows change, with RowsReset after, because Qt pairs the two calls.
void EntryListModel::RowsAboutToReset() { beginResetModel(); }

void EntryListModel::RowsReset() { endResetModel(); }

void EntryListModel::CellsChanged(int first, int last, int firstColumn, int lastColumn)
{
    // Both corners are inclusive: rows 3 to 5 in column 1 refresh three cells.
    emit dataChanged(index(first, firstColumn), index(last, lastColumn), {Qt::DisplayRole});
}

// A valid parent is a cell, and cells of a flat table have no children.
int EntryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.RowCount(); }

int EntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kEntryColumnCount; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        const DatArchive& archive = rows_.archive();
        const ArchiveEntry& e = archive.EntryAtRow(rows_.DisplayRowOf(index.row()));
        return QString::fromStdString(EntryCellText(e, index.column(), archive.header().SectorSize()));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kEntryColumnCount)
        return {};
    if (role == Qt::DisplayRole) {
        // The heading is passed with its length, so it needs no terminating zero.
        const auto heading = kEntryColumns[size_t(section)].heading;
        return QString::fromUtf8(heading.data(), qsizetype(heading.size()));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const
{
    // Rows may be dragged out (their files go with them, CVellumarkDlg).
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

} // namespace vm
