#pragma once
// The entry list's rows without a view: the list is virtual, so a row is only
// a number. Without a filter, view row r shows list row (display row) r; a
// filter narrows the view to some display rows, kept in list order. While the
// scan runs, only the on-screen Type cells whose kind changed are repainted.
// A listener (the view's model) hears of every change.

#include <cstdint>
#include <optional>
#include <vector>

namespace vm {

class DatArchive;

// The entry selected and the entry in the top row (-1 for none), taken
// before the rows change, so that both can be found again afterwards.
struct ListPlace {
    int32_t selectedEntry = -1;
    int32_t topEntry = -1;
};

// Where the list stands after its rows changed: the view rows that now show
// the entries of a ListPlace (-1 where one is no longer shown).
struct ListRestore {
    int selectedRow = -1;
    int topRow = -1;
};

class EntryListRows {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Around a change of which rows there are (every row may show
        // another entry afterwards).
        virtual void RowsAboutToReset() = 0;
        virtual void RowsReset() = 0;
        // The cells of view rows first..last in columns firstColumn..lastColumn
        // may show other texts.
        virtual void CellsChanged(int first, int last, int firstColumn, int lastColumn) = 0;
    };

    explicit EntryListRows(const DatArchive& archive);

    void SetListener(Listener* listener) { listener_ = listener; }

    const DatArchive& archive() const { return *archive_; }
    // Another archive (after the list was emptied); count 0 until set.
    void SetArchive(const DatArchive& archive);
    // The list's item count; 0 until set.
    void SetItemCount(uint32_t count);
    uint32_t ItemCount() const { return count_; }

    // Shows only these display rows (ascending), or every row.
    void SetFilter(std::optional<std::vector<uint32_t>> displayRows);
    bool Filtered() const { return filter_.has_value(); }

    // The rows of the view.
    int RowCount() const;
    // The display row a view row shows; the view row of a display row, or
    // -1 when the filter hides it.
    uint32_t DisplayRowOf(int viewRow) const;
    int ViewRowOf(uint32_t displayRow) const;
    // The entry a view row shows (-1 for a row that is not there); the view
    // row that shows an entry (-1 when it is not shown).
    int32_t EntryOfRow(int viewRow) const;
    int ViewRowOfEntry(int32_t entry) const;
    // The place of the list with these view rows selected and on top (-1
    // for none), and the rows that show that place's entries now.
    ListPlace PlaceOf(int selectedRow, int topRow) const;
    ListRestore RowsOf(const ListPlace& place) const;
    // The entries the view shows, in its order.
    std::vector<uint32_t> ShownEntries() const;

    // Repaints the row that shows display row `row`, or every row (after a
    // sort).
    void RedrawRow(uint32_t row);
    void RedrawAll();
    // For scan reports: of the view rows first..last (those on screen), only
    // the Type cell can change while the scan runs; repaints the Type cells
    // whose kind differs from the one seen at the last call, or every cell
    // of the rows when the range is not the last call's (after a scroll,
    // whose pixels may carry older types).
    void RedrawChangedTypes(int first, int last);

private:
    template <typename Change>
    void Reset(Change change);
    void CellsChanged(int first, int last, int firstColumn, int lastColumn);

    const DatArchive* archive_;
    Listener* listener_ = nullptr;
    uint32_t count_ = 0;
    std::optional<std::vector<uint32_t>> filter_;
    // What RedrawChangedTypes saw: the first view row and each row's kind.
    int typesFirst_ = -1;
    std::vector<int32_t> types_;
};

} // namespace vm
