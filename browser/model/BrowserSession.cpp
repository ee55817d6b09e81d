/*
 * Ties together the open archive, its list rows and its background scan. The rows and the scan
 * both work on the archive that archive_ owns, so replacing it follows a fixed order: end the
 * scan, let outside readers go, point the rows at the new archive, and only then destroy the old
 * one. Sorting changes the display order, after which an active filter is computed again, because
 * it is held as row numbers.
 */
#include "browser/model/BrowserSession.h"

#include "browser/model/StatusText.h"

#include <utility>

namespace vm {

// rows_ is built from *archive_, so archive_ has to stay declared before it in the class.
BrowserSession::BrowserSession(MessageSink* archiveMessages)
    : archiveMessages_(archiveMessages)
    , archive_(std::make_unique<DatArchive>(archiveMessages))
    , rows_(*archive_)
{
}

BrowserSession::~BrowserSession() { StopScan(); }

uint32_t BrowserSession::OpenAtStartup(const StartupArchive& found)
{
    archivePath_ = found.archivePath;
    const uint32_t count = found.refused ? 0 : archive_->Open(found.openPath);
    rows_.SetItemCount(count);
    return count;
}

bool BrowserSession::OpenArchive(const std::string& path, std::u16string shownPath,
    const std::function<void()>& letGoOfArchive)
{
    // Opened beside the one shown, which stays when this one cannot be used.
    auto next = std::make_unique<DatArchive>(archiveMessages_);
    const uint32_t count = next->Open(path);
    // IsOpen decides here, not the count: a count of 0 alone does not refuse an archive.
    if (!next->IsOpen())
        return false;
    StopScan();
    if (letGoOfArchive)
        letGoOfArchive();
    rows_.SetArchive(*next);
    archive_ = std::move(next); // nothing refers to the old archive any more
    archivePath_ = std::move(shownPath);
    sort_ = SortState {};
    rows_.SetItemCount(count);
    return true;
}

void BrowserSession::StartScan(ScanProgress report, std::function<void()> finished)
{
    // StopScan leaves the flag set, so it has to be cleared before the next scan is handed a
    // pointer to it.
    stop_.store(false, std::memory_order_release);
    scan_.Start(*archive_, std::move(report), &stop_, std::move(finished));
}

void BrowserSession::StopScan()
{
    stop_.store(true, std::memory_order_release);
    scan_.Join();
}

ScanProgressView BrowserSession::Progress() const
{
    const ArchiveCounters& counters = archive_->counters();
    ScanProgressView view;
    view.filesRead = counters.filesRead.load(std::memory_order_relaxed);
    view.entries = archive_->EntryCount();
    view.complete = view.filesRead == view.entries;
    view.statusText = FormatStatusText(counters, view.entries);
    return view;
}

std::optional<ListRestore> BrowserSession::ApplyFilter(const std::optional<FindBarState>& bar, const ListPlace& place)
{
    if (!bar || bar->IsClear()) {
        if (!rows_.Filtered())
            return std::nullopt;
        rows_.SetFilter(std::nullopt);
    } else {
        // When the bar is not clear but gives no valid query, this stays empty and the list shows
        // no rows, rather than all of them.
        std::vector<uint32_t> shown;
        if (const std::optional<EntryQuery> query = bar->Query())
            FilterDisplayRows(*archive_, *query, shown);
        rows_.SetFilter(std::move(shown));
    }
    return rows_.RowsOf(place);
}

SortOutcome BrowserSession::SortByColumn(int column, const std::optional<FindBarState>& bar, const ListPlace& place)
{
    ApplyColumnClick(sort_, column);
    SortDisplayOrder(*archive_, sort_);
    SortOutcome outcome;
    // The filter's rows named the entries in the old order: the same
    // entries, in the new one.
    if (rows_.Filtered())
        outcome.refiltered = ApplyFilter(bar, place);
    rows_.RedrawAll();
    outcome.selectedRow = rows_.ViewRowOfEntry(place.selectedEntry);
    return outcome;
}

} // namespace vm
