#pragma once
// The main window's session without its widgets: the archive it shows and
// where it came from, the background scan of it, the list's rows, sort and
// filter with the place that is kept through them, the scan's progress, and
// the folder of the last "Export all shown...". The window draws what the
// session holds and hands it the user's requests.

#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "browser/model/EntryListRows.h"
#include "browser/model/EntrySort.h"
#include "browser/model/FindBarState.h"
#include "browser/model/StartupArchive.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vm {

class MessageSink;

// What the progress bar and the status line show.
struct ScanProgressView {
    uint32_t filesRead = 0;
    uint32_t entries = 0;
    bool complete = false; // every entry read: the bar pauses
    std::string statusText;
};

// After a sort: the place the filter (reapplied so that it keeps the same
// entries in their new order) left the list in, when the list is filtered,
// and the row that now shows the entry selected before (-1 for none).
struct SortOutcome {
    std::optional<ListRestore> refiltered;
    int selectedRow = -1;
};

class BrowserSession {
public:
    // Archives tell the failures of opening them to `archiveMessages`.
    explicit BrowserSession(MessageSink* archiveMessages);
    // Stops the scan and waits for it.
    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    DatArchive& archive() { return *archive_; }
    const DatArchive& archive() const { return *archive_; }
    // The archive as the title shows it; empty before one is known.
    const std::u16string& archivePath() const { return archivePath_; }
    std::u16string WindowTitle() const { return MainWindowTitle(archivePath_); }

    // Opens the archive found at start-up (unless it was refused) and lists
    // it. The entry count; 0 when it cannot be opened.
    uint32_t OpenAtStartup(const StartupArchive& found);
    // Opens another archive (`path` UTF-8; `shownPath` as the title shows
    // it) beside the one shown. When it cannot be opened its message is told
    // and the one shown stays: false. Otherwise the scan is stopped and
    // waited for, `letGoOfArchive` runs so that nothing else still reads the
    // old archive, and the new one replaces it: listed unsorted and
    // unfiltered, not scanned yet.
    [[nodiscard]] bool OpenArchive(const std::string& path, std::u16string shownPath,
        const std::function<void()>& letGoOfArchive);

    // Starts the scan of the archive now open. `report` and `finished` are
    // called on the scan thread (see BackgroundScan).
    void StartScan(ScanProgress report, std::function<void()> finished);
    // Asks the scan to stop after its current entry.
    void RequestStop() { stop_.store(true, std::memory_order_release); }
    // Stops the scan and waits for it. Safe to call again.
    void StopScan();
    // The scan started last has ended.
    bool ScanThreadFinished() const { return scan_.Finished(); }
    ScanProgressView Progress() const;

    EntryListRows& rows() { return rows_; }
    const EntryListRows& rows() const { return rows_; }
    const SortState& sort() const { return sort_; }

    // Filters the list by the find bar (every row when the bar is hidden,
    // nullopt, or clear). The rows that show the entries of `place` now, or
    // nullopt when the rows did not change (nothing to restore).
    std::optional<ListRestore> ApplyFilter(const std::optional<FindBarState>& bar, const ListPlace& place);
    // A click on column `column`'s heading: sorts, reapplies a filter to the
    // new order, repaints every row.
    SortOutcome SortByColumn(int column, const std::optional<FindBarState>& bar, const ListPlace& place);

    // The folder typed for the last "Export all shown...", offered again.
    const std::string& lastExportFolder() const { return lastExportFolder_; }
    void SetLastExportFolder(std::string folder) { lastExportFolder_ = std::move(folder); }

private:
    MessageSink* archiveMessages_;
    std::unique_ptr<DatArchive> archive_;
    std::u16string archivePath_;
    EntryListRows rows_;
    SortState sort_;
    std::string lastExportFolder_;
    // Ends this session's scan on every way out.
    std::atomic<bool> stop_ {false};
    BackgroundScan scan_;
};

} // namespace vm
