#include "browser/EntryListModel.h"

#include "archive/DatArchive.h"
#include "browser/model/EntryColumns.h"

#include <algorithm>
#include <climits>

namespace vm {

EntryListModel::EntryListModel(DatArchive& archive, QObject* parent)
    : QAbstractTableModel(parent)
    , archive_(archive)
{
}

void EntryListModel::SetItemCount(uint32_t count)
{
    beginResetModel();
    // A view counts rows in int; an archive cannot list more entries anyway
    // (its table would be tens of gigabytes).
    count_ = std::min<uint32_t>(std::min(count, archive_.EntryCount()), INT_MAX);
    endResetModel();
}

void EntryListModel::RedrawRow(uint32_t row)
{
    if (row < count_)
        emit dataChanged(index(int(row), 0), index(int(row), kEntryColumnCount - 1), {Qt::DisplayRole});
}

void EntryListModel::RedrawAll()
{
    if (count_ > 0)
        emit dataChanged(index(0, 0), index(int(count_) - 1, kEntryColumnCount - 1), {Qt::DisplayRole});
}

int EntryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(count_); }

int EntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kEntryColumnCount; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || uint32_t(index.row()) >= count_)
        return {};
    if (role == Qt::DisplayRole) {
        const ArchiveEntry& e = archive_.EntryAtRow(uint32_t(index.row()));
        return QString::fromStdString(EntryCellText(e, index.column(), archive_.header().SectorSize()));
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
        const auto heading = kEntryColumns[size_t(section)].heading;
        return QString::fromUtf8(heading.data(), qsizetype(heading.size()));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace vm
