#pragma once
// The main window: the entry list, the scan's progress bar and the status
// label, with the find bar, the preview beside it and "Export all shown...".
// What it decides (where the archive comes from, the scan, the list's rows,
// sort and filter, the selection's read, the export's plan) is its session's
// (browser/model/BrowserSession.h and the model beside it); the window draws
// the session and routes the user's requests to it.

#include "browser/BatchExportRunner.h"
#include "browser/CExportAllDlg.h"
#include "browser/EntryListView.h"
#include "browser/PrivateFileFolder.h"
#include "browser/SelectionLoader.h"
#include "browser/model/BrowserSession.h"
#include "browser/model/FindBarRefresh.h"
#include "browser/model/ListSelection.h"
#include "browser/model/RememberedSettings.h"
#include "browser/model/ScanCost.h"
#include "platform/CAnchorDialog.h"
#include "platform/CProgressCtrl.h"
#include "platform/MessageBoxService.h"
#include "platform/OpenFileDialog.h"
#include "platform/registry/RegistryLookup.h"
#include "res/ContextMenus.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMimeData;
class QUrl;
class QMenu;
class QTableView;
class QTimer;

namespace vm {

class CFindBar;
class CHelpDlg;
class CGalleryView;
class CPreviewDlg;
class CStatusLabel;
class EntryListModel;
class ScanReports;
class SettingsStore;
class SystemSubmenu;

// Static styles the status label has in the dialog template: child, visible,
// group, word ellipsis, type 0xC.
constexpr uint32_t kStatusLabelTemplateStyle = 0x5002C00C;

// The progress bar's colour in its paused state (the scan is complete).
inline const QColor kProgressPausedColor(0xD4, 0xA0, 0x17);

class CVellumarkDlg : public CAnchorDialog {
    Q_OBJECT
public:
    struct Options {
        // An archive named on the command line: opened directly, the
        // registry lookup is skipped.
        std::optional<QString> archiveArgument;
        // Where message boxes go; null: real message boxes.
        MessageBoxService* messageBoxes = nullptr;
        // The install location lookup; empty: this system's.
        std::function<ArchiveLocation()> lookup;
        // Where Ctrl+O asks for an archive; null: the real dialog.
        OpenFileDialog* openDialog = nullptr;
        // Where "Export all shown..." asks for its folder and format; null:
        // the real dialog. And the questions and progress of the export.
        std::function<std::optional<ExportAllChoice>(QWidget*, uint32_t entries)> chooseExportAll;
        BatchExportUi exportUi;
        // Where what the user chose is remembered between runs (window
        // places, column widths, folders, image format, recent archives);
        // null: nothing is read or kept beyond this window.
        SettingsStore* settings = nullptr;
        // How "Open With Default Program" hands a file to the desktop; empty:
        // QDesktopServices. False: no program opened it.
        std::function<bool(const QUrl&)> openUrl;
        // For benchmarks: once the scan is over and shown, print its wall
        // time and the CPU time of the interface thread and of the process,
        // and end the dialog.
        bool quitAfterScan = false;
        // The gallery's thumbnail cache in bytes; 0: the settings'
        // "Gallery/cacheMegabytes" (256 when not set or without settings).
        // Threads that decode thumbnails; 0: as many as suit this system.
        size_t galleryCacheBytes = 0;
        unsigned galleryThreads = 0;
    };

    explicit CVellumarkDlg(Options options, QWidget* parent = nullptr);
    CVellumarkDlg();
    ~CVellumarkDlg() override;

    // Opens the archive and starts the scan. May ask the dialog to end
    // (EndRequested); the remaining steps still run.
    bool OnInitDialog();
    // OnInitDialog, then the modal loop unless initialisation ended the
    // dialog. Returns the dialog's result.
    int DoModal();
    bool EndRequested() const { return endRequested_; }

    // A scan report for list row `row`: progress, status line, the row.
    int OnScanProgress(uint32_t row, uint32_t unused);
    // A click on column `column`'s heading.
    void OnColumnClick(int column);

    DatArchive& archive() { return session_.archive(); }
    BrowserSession& session() { return session_; }
    // Opens another archive in place of the one shown: the scan is stopped
    // and joined, the preview emptied and hidden, the sort reset, the new
    // archive listed and scanned. When it cannot be opened its message is
    // shown and the archive that was open stays. True when it was opened.
    bool OpenArchive(const QString& path);
    // Ctrl+O: asks for an archive and opens it.
    void OnOpenArchive();
    // Ctrl+F: shows the find bar (or moves the keyboard to it).
    void ShowFindBar();
    void HideFindBar();
    // Enter or Down in the find bar's field: the keyboard goes to the first
    // result row, which is selected.
    void GoToFindResults();
    // "Export all shown..." (Ctrl+E): every entry the list shows, into a
    // folder; textures as images.
    void OnExportAllShown();
    // "Export selected..." (Ctrl+Shift+E): the selected entries, in list
    // order, the same way.
    void OnExportSelected();
    // Ctrl+C and "Copy" on the list: the selected rows, every column,
    // tab-separated under a line of headings, as vellumark-cli list prints
    // them; "Copy Index" (Ctrl+Shift+C): their 0-based entry indexes, one a
    // line, as the command line takes them.
    void OnCopyRows();
    void OnCopyIndex();
    CFindBar* findBar() const { return findBar_; }
    // Ctrl+T: the gallery of the textures the list shows, beside the list;
    // hidden again, it lets go of its thumbnails.
    void ToggleGallery();
    void ShowGallery();
    void HideGallery();
    // Null until the gallery is first shown.
    CGalleryView* gallery() const { return gallery_; }
    // The gallery's popup for the selected entry (its thumbnail under the
    // pointer was selected by the click).
    PopupMenu CreateGalleryMenu();
    QString archivePath() const { return QString::fromStdU16String(session_.archivePath()); }
    QTableView* entryList() const { return list_; }
    EntryListModel* entryModel() const { return model_; }
    CProgressCtrl* progressBar() const { return progress_; }
    CStatusLabel* statusLabel() const { return statusLabel_; }
    const SortState& sortState() const { return session_.sort(); }
    bool ProgressPaused() const;
    // The scan thread has ended and its last report reached the window.
    bool ScanFinished() const;
    // The list's "FileList" popup for the selected row, its items enabled
    // by the entry's type; no popup with no row selected.
    PopupMenu CreateFileListMenu();
    // The preview window, created hidden at initialisation.
    CPreviewDlg* previewWindow() const { return preview_; }
    // Reads and decodes large selected entries off the interface thread.
    SelectionLoader* selectionLoader() const { return loader_; }
    // What is remembered, as this window holds it now.
    const RememberedSettings& remembered() const { return remembered_; }
    // "Recent archives": opens the archive at `position` of the list; one
    // that cannot be opened any more leaves the list.
    void OnRecentArchive(size_t position);
    // "Open With Default Program": the selected entry written into the
    // private folder as its export names it, and opened by the desktop.
    void OnOpenWithDefaultProgram();
    // What a drag of the selected rows carries: their files, written into
    // the private folder; null when there is nothing to drag.
    QMimeData* CreateDragData();
    const PrivateFileFolder& privateFiles() const { return privateFiles_; }
    // "Forget Remembered Settings": everything remembered is forgotten, and
    // nothing more is kept in this run.
    void ForgetSettings();

    // F1: the help window with every key and mouse action, not modal.
    void ShowHelp();
    CHelpDlg* helpWindow() const { return help_; }

public slots:
    void ShowAboutBox();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    void done(int result) override;

private:
    void OnListItemChanged(int row);
    // A selection too large for the interface thread: the preview says that
    // the entry is being decoded and the loader reads (or, with `content`
    // read already, only decodes) it.
    void LoadInBackground(uint32_t index, std::optional<ByteBuffer> content);
    void OnEntryLoaded(SelectionLoader::Result result);
    void OnContentGrowing(uint32_t index, const std::shared_ptr<GrowingContent>& content);
    // Shows the preview beside the main window, which keeps the keyboard.
    void ShowPreviewBeside();
    // Enter, a double click, or a click on the selected row: shows the
    // row's preview, also when the preview window was closed.
    void ShowPreviewOfRow(int row);
    // The view row that stands for the selection (LeadRow), or -1.
    int SelectedRow() const;
    // The selected view rows, and the entries they show in list order.
    std::vector<RowRange> SelectedRanges() const;
    std::vector<uint32_t> SelectedEntries() const;
    // The selected entries when more than one row is selected (to be found
    // again after the rows change), else none.
    std::vector<uint32_t> OtherSelectedEntries() const;
    // Adds the rows that show these entries now to the selection, quietly.
    void ReselectEntries(const std::vector<uint32_t>& entries);
    // After the rows changed: the lead row current, its entry in the preview.
    void FollowLead();
    // Asks for a folder and exports these entries (the list's or the
    // selected ones) through the batch export.
    void ExportEntries(std::vector<uint32_t> entries, bool selected);
    // The entry the selected row shows, or -1.
    int32_t SelectedEntry() const;
    // Starts the scan of the archive now open, with fresh reports.
    void StartScan();
    // Called once per frame while the scan runs, and once when it is over.
    void OnScanReport(uint32_t row);
    void FollowScanInFindBar();
    void OnScanOver();
    // The entries selected and on top now.
    ListPlace CurrentPlace() const;
    // The find bar's query while it is shown.
    std::optional<FindBarState> ShownFindBar() const;
    // Filters the list by the find bar (all rows when it is hidden or clear),
    // keeping the selected entry selected and the top entry at the top.
    void ApplyFilter();
    // Selects and scrolls to where the rows now show the entries kept.
    void RestorePlace(const ListRestore& restore);
    // The kinds the find bar offers: those the archive's entries have now.
    void UpdateFindKinds();
    // Selects view row `row` (none: -1) without reading its entry again.
    void SelectRowQuietly(int row);
    void ShowMessage(const UserMessage& message);
    // The list's place, the find bar above it, the gallery beside it: the
    // area the list and the gallery share, and how they share it.
    QRect ListArea() const;
    void LayOutListAndGallery(const QRect& area);
    // The gallery's items from the list's rows now (when it is shown).
    void RefreshGallery();
    void OnGalleryClicked(uint32_t entry);
    size_t GalleryCacheBytes() const;
    void CreatePreviewWindow();
    void OnExportRawData();
    void OnExportImage();
    void AddAboutCommand();
    void SetProgressPaused(bool paused);
    // Gives the status line the lines its text needs at the label's width
    // (StatusLineCount), taking them from the list above it.
    void FitStatusLines();
    void RequestEnd(int result);
    // The remembered settings read at initialisation and applied: column
    // widths, the window's place, the folders and the preview's.
    void LoadSettings();
    // Keeps what is remembered now (the window's place and the column
    // widths too with `windows`).
    void SaveSettings(bool windows = false);
    // An archive that opened joins the recent ones.
    void RememberArchive(const QString& path);
    // The archives of "Recent archives" in place of its placeholder.
    void FillRecentArchives(QMenu* popup);
    // The system menu's "Recent archives" (Windows) after a change of them.
    void UpdateRecentSystemMenu();
    // Ends the scan: no more reports handled, the session's scan stopped and
    // its thread joined. Safe to call again.
    void StopScan();

    Options options_;
    QtMessageBoxService qtMessageBoxes_;
    MessageBoxService& messageBoxes_;
    MessageBoxSink archiveMessages_;

    BrowserSession session_;
    QIcon icon_;
    QtOpenFileDialog qtOpenDialog_;
    CFindBar* findBar_ = nullptr;
    ScanCost scanCost_; // for quitAfterScan
    FindBarRefresh findRefresh_;
    // Brings a refresh that a report held back when no later report comes
    // (the scan waits on a slow read): the bar is never left behind.
    QTimer* heldFindRefresh_ = nullptr;
    EntryListView* list_ = nullptr;
    EntryListModel* model_ = nullptr;
    CProgressCtrl* progress_ = nullptr;
    CStatusLabel* statusLabel_ = nullptr;
    CPreviewDlg* preview_ = nullptr;
    SelectionLoader* loader_ = nullptr;
    CHelpDlg* help_ = nullptr;
    RememberedSettings remembered_;
    std::unique_ptr<SystemSubmenu> recentSystemMenu_;
    // Removed, with the files in it, when the window goes.
    PrivateFileFolder privateFiles_;
    CGalleryView* gallery_ = nullptr;
    FindBarRefresh::Clock::time_point galleryRefreshed_ {};

    // Set while the selection is moved to its entry's new row after a sort,
    // so that the preview is not read again.
    bool keepingSelection_ = false;
    // Which row the preview shows for the selection.
    PreviewFollower follower_;
    bool initialized_ = false;
    bool endRequested_ = false;
    int endResult_ = 0;
    bool progressPaused_ = false;
    int statusLines_ = 1;
    // What the status line's lines were last fitted to.
    qsizetype statusFitLength_ = -1;
    int statusFitWidth_ = -1;
    ScanReports* reports_ = nullptr;
};

} // namespace vm
