/*
 * Turns a view row into cell text in two steps: DisplayRowOf maps it through the filter to a
 * display row, and the archive gives the entry at that row. SetArchive, SetItemCount and SetFilter
 * change which rows exist and so work inside a model reset, while the Redraw methods only announce
 * changed cells. The count has to be set before a filter, because SetFilter trims its rows against
 * the count of that moment.
 */
#include "browser/EntryListModel.h"

#include "archive/DatArchive.h"
#include "browser/model/EntryColumns.h"

#include <algorithm>
#include <climits>

namespace vm {

EntryListModel::EntryListModel(DatArchive& archive, QObject* parent)
    : QAbstractTableModel(parent)
    , archive_(&archive)
{
}

void EntryListModel::SetArchive(DatArchive& archive)
{
    beginResetModel();
    archive_ = &archive;
    count_ = 0;
    filter_.reset();
    // -1 equals no range that RedrawChangedTypes accepts, so its next call repaints whole rows
    // instead of comparing with kinds from the former archive.
    typesFirst_ = -1;
    endResetModel();
}

void EntryListModel::SetItemCount(uint32_t count)
{
    beginResetModel();
    // A view counts rows in int; an archive cannot list more entries anyway
    // (its table would be tens of gigabytes).
    count_ = std::min<uint32_t>(std::min(count, archive_->EntryCount()), INT_MAX);
    typesFirst_ = -1;
    endResetModel();
}

void EntryListModel::SetFilter(std::optional<std::vector<uint32_t>> displayRows)
{
    beginResetModel();
    filter_ = std::move(displayRows);
    // With a count of 5, {1, 4, 7} becomes {1, 4}. The order is kept, which the binary search in
    // ViewRowOf needs.
    if (filter_)
        std::erase_if(*filter_, [this](uint32_t row) { return row >= count_; });
    typesFirst_ = -1;
    endResetModel();
}

uint32_t EntryListModel::DisplayRowOf(int viewRow) const
{
    // Not range-checked: viewRow must lie in 0..rowCount() - 1.
    return filter_ ? (*filter_)[size_t(viewRow)] : uint32_t(viewRow);
}

int EntryListModel::ViewRowOf(uint32_t displayRow) const
{
    if (!filter_)
        return displayRow < count_ ? int(displayRow) : -1;
    // With the filter {2, 5, 9}, display row 5 gives view row 1; row 6 lands on 9, which differs,
    // so the result is -1.
    const auto at = std::lower_bound(filter_->begin(), filter_->end(), displayRow);
    return at != filter_->end() && *at == displayRow ? int(at - filter_->begin()) : -1;
}

void EntryListModel::RedrawRow(uint32_t row)
{
    const int viewRow = ViewRowOf(row);
    if (viewRow >= 0)
        emit dataChanged(index(viewRow, 0), index(viewRow, kEntryColumnCount - 1), {Qt::DisplayRole});
}

void EntryListModel::RedrawAll()
{
    typesFirst_ = -1; // the rows may show other entries now
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kEntryColumnCount - 1), {Qt::DisplayRole});
}

void EntryListModel::RedrawChangedTypes(int first, int last)
{
    last = std::min(last, rowCount() - 1);
    // An empty model brings last to -1 and ends here too, with the remembered range dropped.
    if (first < 0 || last < first) {
        typesFirst_ = -1;
        return;
    }
    constexpr int kTypeColumn = kEntryColumnCount - 1;
    // Equal start and length mean the same range: after 10..29, a call for 11..30 counts as new.
    const bool sameRange = first == typesFirst_ && size_t(last - first + 1) == types_.size();
    if (!sameRange) {
        types_.assign(size_t(last - first + 1), -1);
        typesFirst_ = first;
        // Covers the whole new range in one signal, so the loop below then only records the kinds
        // and emits nothing.
        emit dataChanged(index(first, 0), index(last, kEntryColumnCount - 1), {Qt::DisplayRole});
    }
    for (int row = first; row <= last; ++row) {
        const int32_t type = LoadContentType(archive_->EntryAtRow(DisplayRowOf(row)));
        int32_t& seen = types_[size_t(row - first)];
        if (type == seen)
            continue;
        seen = type;
        // One cell at a time: the view repaints just that cell's rectangle.
        if (sameRange)
            emit dataChanged(index(row, kTypeColumn), index(row, kTypeColumn), {Qt::DisplayRole});
    }
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return filter_ ? int(filter_->size()) : int(count_);
}

int EntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kEntryColumnCount; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    // Keeps stale indexes away from DisplayRowOf, which would read past the end of the filter.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        const ArchiveEntry& e = archive_->EntryAtRow(DisplayRowOf(index.row()));
        return QString::fromStdString(EntryCellText(e, index.column(), archive_->header().SectorSize()));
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
