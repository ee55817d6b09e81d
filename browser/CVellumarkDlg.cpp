#include "browser/CVellumarkDlg.h"

#include "browser/CAboutDlg.h"
#include "browser/CFindBar.h"
#include "browser/CGalleryView.h"
#include "browser/CHelpDlg.h"
#include "browser/CStatusLabel.h"
#include "browser/EntryListModel.h"
#include "browser/EntryListView.h"
#include "browser/ProgramIcon.h"
#include "browser/ScanReports.h"
#include "browser/SettingsStore.h"
#include "browser/model/EntryColumns.h"
#include "browser/model/EntryFiles.h"
#include "browser/model/ExportAllPlan.h"
#include "browser/model/FileListMenu.h"
#include "browser/model/GalleryItems.h"
#include "browser/model/LabelLayout.h"
#include "browser/model/ListCopy.h"
#include "browser/model/ListSelection.h"
#include "browser/model/MainWindowKeys.h"
#include "browser/model/SelectionRead.h"
#include "platform/DialogUnits.h"
#include "platform/SystemMenu.h"
#include "platform/TextureBitmap.h"
#include "preview/CPreviewDlg.h"
#include "res/KeyBindings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string_view>

namespace vm {
namespace {

// Dialog template 102, in dialog units.
constexpr QSize kDialogSize(411, 244);
constexpr QRect kListRect(7, 7, 397, 204);
constexpr QRect kProgressRect(6, 216, 396, 9);
constexpr QRect kStatusRect(7, 228, 397, 8);

// The executable's file name without its extension.
QString ApplicationName()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

int ToInt(uint32_t value) { return value > uint32_t(INT_MAX) ? INT_MAX : int(value); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

FindBarRefresh::Clock::time_point Now() { return FindBarRefresh::Clock::now(); }

// Draws rows without the focus frame around one cell: the list selects and
// shows whole rows.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

} // namespace

CVellumarkDlg::CVellumarkDlg()
    : CVellumarkDlg(Options {})
{
}

CVellumarkDlg::CVellumarkDlg(Options options, QWidget* parent)
    : CAnchorDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
    , options_(std::move(options))
    , messageBoxes_(options_.messageBoxes ? *options_.messageBoxes : qtMessageBoxes_)
    , archiveMessages_(messageBoxes_, this)
    , session_(&archiveMessages_)
    , icon_(ProgramIcon())
{
    // The dialog template: caption, size and the three controls.
    setWindowTitle(QStringLiteral("Vellumark"));
    // The template's font is the system's dialog font at 8 points.
    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    const DialogBaseUnits units = DialogBaseUnitsFor(font());
    resize(MapDialogSize(kDialogSize, units));

    list_ = new EntryListView(this);
    list_->setObjectName(QStringLiteral("entryList"));
    list_->setGeometry(MapDialogRect(kListRect, units));
    model_ = new EntryListModel(session_.rows(), list_);
    list_->setModel(model_);

    progress_ = new CProgressCtrl(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setGeometry(MapDialogRect(kProgressRect, units));
    progress_->setRange(0, 100);
    progress_->setValue(0);

    statusLabel_ = new CStatusLabel(this);
    statusLabel_->setObjectName(QStringLiteral("status"));
    statusLabel_->setGeometry(MapDialogRect(kStatusRect, units));

    // Data exchange: the list, the progress bar and the status label are bound
    // in that order; binding the label keeps its template style and font.
    statusLabel_->PreSubclassWindow(kStatusLabelTemplateStyle, QString());

    SetMinTrackSize(size());

    // Additions to the standard window, all out of sight until used: the
    // find bar (Ctrl+F), opening another archive (Ctrl+O or a dropped file).
    findBar_ = new CFindBar(this);
    findBar_->hide();
    connect(findBar_, &CFindBar::QueryChanged, this, [this] { ApplyFilter(); });
    connect(findBar_, &CFindBar::HideRequested, this, &CVellumarkDlg::HideFindBar);
    connect(findBar_, &CFindBar::ResultsRequested, this, &CVellumarkDlg::GoToFindResults);
    // The keys come from the key table, which the help window lists.
    auto addShortcut = [this](KeyShortcut binding, void (CVellumarkDlg::*handler)(),
                           Qt::ShortcutContext context = Qt::WindowShortcut) {
        auto* action = new QAction(this);
        action->setShortcut(BoundKeySequence(binding));
        action->setShortcutContext(context);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    // Only while the focus is in this window: the preview, a tool window that
    // otherwise shares this window's shortcuts, has a Ctrl+F of its own.
    addShortcut(KeyShortcut::FindBar, &CVellumarkDlg::ShowFindBar, Qt::WidgetWithChildrenShortcut);
    addShortcut(KeyShortcut::OpenArchive, &CVellumarkDlg::OnOpenArchive);
    addShortcut(KeyShortcut::ExportAllShown, &CVellumarkDlg::OnExportAllShown);
    // Also in the preview, a tool window of this one that shares its window
    // shortcuts.
    addShortcut(KeyShortcut::Help, &CVellumarkDlg::ShowHelp);
    addShortcut(KeyShortcut::ExportSelected, &CVellumarkDlg::OnExportSelected);
    // The copies only while the list has the keyboard (the preview and the
    // find bar's field copy their own selections).
    for (const auto& [binding, handler] : {std::pair {KeyShortcut::CopyRows, &CVellumarkDlg::OnCopyRows},
             std::pair {KeyShortcut::CopyIndex, &CVellumarkDlg::OnCopyIndex}}) {
        auto* action = new QAction(list_);
        action->setShortcut(BoundKeySequence(binding));
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, handler);
        list_->addAction(action);
    }
    addShortcut(KeyShortcut::Gallery, &CVellumarkDlg::ToggleGallery, Qt::WidgetWithChildrenShortcut);
    setAcceptDrops(true);

    loader_ = new SelectionLoader([this](SelectionLoader::Result result) { OnEntryLoaded(std::move(result)); },
        [this](uint32_t index, const std::shared_ptr<GrowingContent>& content) { OnContentGrowing(index, content); },
        this);
}

CVellumarkDlg::~CVellumarkDlg()
{
    // The scan and the selection's loader must be over before the archive
    // goes; the list and its model go before the archive they read.
    StopScan();
    loader_->Stop();
    // The gallery's threads read the archive.
    delete gallery_;
    gallery_ = nullptr;
    delete preview_;
    preview_ = nullptr;
    delete list_;
    list_ = nullptr;
    model_ = nullptr;
}

bool CVellumarkDlg::OnInitDialog()
{
    if (initialized_)
        return true;
    initialized_ = true;

    AddAboutCommand();
    recentSystemMenu_ = std::make_unique<SystemSubmenu>(this, IDM_RECENTARCHIVE_FIRST,
        QStringLiteral("Recent archives"), [this](int position) {
            // After the menu has closed: opening replaces the list.
            QTimer::singleShot(0, this, [this, position] { OnRecentArchive(size_t(position)); });
        });

    AddAnchor(list_, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(statusLabel_, BOTTOM_LEFT, BOTTOM_RIGHT);
    AddAnchor(progress_, BOTTOM_LEFT, BOTTOM_RIGHT);

    setWindowIcon(icon_);

    // Columns: all left-aligned, widths in pixels.
    QHeaderView* header = list_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < kEntryColumnCount; ++c)
        list_->setColumnWidth(c, kEntryColumns[size_t(c)].width);
    connect(header, &QHeaderView::sectionClicked, this, &CVellumarkDlg::OnColumnClick);

    // A report list: whole rows selected, uniform rows so that a million of
    // them cost nothing to lay out. Several rows may be selected (Shift and
    // Ctrl clicks, Shift+arrows, Ctrl+A); the preview follows the current
    // row.
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setCornerButtonEnabled(false);
    list_->setTabKeyNavigation(false);
    list_->setItemDelegate(new RowDelegate(list_));
    list_->verticalHeader()->setVisible(false);
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    // The preview follows the current row while it is selected. A click
    // makes its row current on the press and changes the selection on the
    // release (at once for a row not selected yet), so a current row's change
    // counts only without a button down: a Ctrl+click that takes the current
    // row away reads nothing.
    auto follow = [this] {
        const int current = list_->currentIndex().row();
        if (!keepingSelection_
            && follower_.Follow(current, current >= 0 && list_->selectionModel()->isRowSelected(current)))
            OnListItemChanged(int(session_.rows().DisplayRowOf(current)));
    };
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, follow] {
        // Nothing selected: the next row selected is read, whichever it is.
        if (!list_->selectionModel()->hasSelection())
            follower_.Reset();
        follow();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, follow] {
        if (!list_->ButtonDown())
            follow();
    });
    connect(list_, &EntryListView::buttonReleased, this, follow);
    // Enter shows the selection's preview (the current row may be one that
    // Ctrl with the arrows moved to without selecting it).
    connect(list_, &EntryListView::rowActivated, this, [this] { ShowPreviewOfRow(SelectedRow()); });
    // Rows dragged out carry their entries' files.
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->SetDragSource([this] { return CreateDragData(); });
    connect(list_, &EntryListView::upOnFirstRow, this, [this](bool* taken) {
        if (ListKeyReturnsToField(NavigationKey::Up, list_->currentIndex().row(), findBar_->isVisible())) {
            findBar_->numberField()->setFocus(Qt::ShortcutFocusReason);
            *taken = true;
        }
    });
    connect(list_, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { ShowPreviewOfRow(index.row()); });
    // A click on the row that is already selected brings a closed preview
    // back (a click on another row selects it, which shows it anyway).
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (preview_ && preview_->isHidden() && index.row() == SelectedRow())
            ShowPreviewOfRow(index.row());
    });

    CreatePreviewWindow();
    LoadSettings();

    const StartupArchive found = FindStartupArchive(
        options_.archiveArgument ? std::optional(options_.archiveArgument->toStdString()) : std::nullopt,
        options_.lookup, ApplicationName().toStdString());
    if (!found.archivePath.empty())
        setWindowTitle(QString::fromStdU16String(MainWindowTitle(found.archivePath)));
    for (const UserMessage& message : found.messages)
        ShowMessage(message);
    if (found.end)
        RequestEnd(0);

    scanCost_.ProgramStarted();
    const uint32_t count = session_.OpenAtStartup(found);
    if (count == 0)
        RequestEnd(0);
    preview_->SetArchiveFile(archive().Identity());
    progress_->setRange(0, ToInt(count));
    if (count > 0)
        RememberArchive(QString::fromStdU16String(session_.archivePath()));

    StartScan();
    return true;
}

void CVellumarkDlg::LoadSettings()
{
    // The folders and the recent archives live in this window for the run,
    // remembered or not; the store only keeps them between runs.
    preview_->SetExportMemory(&remembered_.exports, [this] { SaveSettings(); });
    if (!options_.settings)
        return;
    remembered_ = options_.settings->Load(size_t(kEntryColumnCount));
    if (remembered_.columnWidths)
        for (int c = 0; c < kEntryColumnCount; ++c)
            list_->setColumnWidth(c, (*remembered_.columnWidths)[size_t(c)]);
    session_.SetLastExportFolder(QString::fromStdU16String(remembered_.exportAllFolder).toStdString());
    // restoreGeometry keeps the window on a screen that is there now.
    const QByteArray geometry = options_.settings->MainWindowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    preview_->SetRememberedGeometry(options_.settings->PreviewGeometry());
    UpdateRecentSystemMenu();
}

void CVellumarkDlg::SaveSettings(bool windows)
{
    if (!options_.settings)
        return;
    if (windows) {
        std::vector<int> widths;
        for (int c = 0; c < kEntryColumnCount; ++c)
            widths.push_back(list_->columnWidth(c));
        remembered_.columnWidths = CheckedColumnWidths(widths, size_t(kEntryColumnCount));
        options_.settings->SaveMainWindowGeometry(saveGeometry());
        // A preview never shown has no place of its own to keep.
        if (preview_ && preview_->placed())
            options_.settings->SavePreviewGeometry(preview_->saveGeometry());
    }
    options_.settings->Save(remembered_);
    options_.settings->Sync();
}

void CVellumarkDlg::RememberArchive(const QString& path)
{
    // As the title shows it: with the system's separators.
    remembered_.recent.Add(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdU16String());
    UpdateRecentSystemMenu();
    SaveSettings();
}

void CVellumarkDlg::UpdateRecentSystemMenu()
{
    if (!recentSystemMenu_)
        return;
    QStringList items;
    const std::vector<std::u16string>& paths = remembered_.recent.paths();
    for (size_t i = 0; i < paths.size(); ++i)
        items << QString::fromStdU16String(RecentArchiveMenuText(i, paths[i]));
    recentSystemMenu_->SetItems(items, QStringLiteral("(none)"));
}

void CVellumarkDlg::FillRecentArchives(QMenu* popup)
{
    QMenu* recent = FindMenuHolding(popup, ID_FILELIST_RECENT_NONE);
    QAction* placeholder = FindMenuItem(popup, ID_FILELIST_RECENT_NONE);
    const std::vector<std::u16string>& paths = remembered_.recent.paths();
    if (!recent || !placeholder || paths.empty())
        return;
    for (size_t i = 0; i < paths.size() && ID_FILELIST_RECENT_FIRST + int(i) <= ID_FILELIST_RECENT_LAST; ++i) {
        auto* action = new QAction(QString::fromStdU16String(RecentArchiveMenuText(i, paths[i])), recent);
        action->setData(ID_FILELIST_RECENT_FIRST + int(i));
        recent->insertAction(placeholder, action);
    }
    recent->removeAction(placeholder);
    delete placeholder;
}

void CVellumarkDlg::OnRecentArchive(size_t position)
{
    const std::vector<std::u16string>& paths = remembered_.recent.paths();
    if (position >= paths.size())
        return;
    const std::u16string path = paths[position];
    if (OpenArchive(QString::fromStdU16String(path)))
        return;
    // Its message was shown; the list no longer offers it.
    remembered_.recent.Remove(path);
    UpdateRecentSystemMenu();
    SaveSettings();
}

void CVellumarkDlg::OnOpenWithDefaultProgram()
{
    const int32_t index = SelectedEntry();
    if (index < 0)
        return;
    const QString caption = QStringLiteral("Open With Default Program");
    QString error;
    const std::optional<QString> file = privateFiles_.WriteEntry(archive(), uint32_t(index), error);
    // The write read the entry and may have classified it.
    OnScanProgress(uint32_t(LoadDisplayRow(archive().entries()[size_t(index)])), 0);
    if (!file) {
        messageBoxes_.Show(this, QStringLiteral("Cannot open entry %1: %2").arg(index).arg(error), caption,
            MessageIcon::Error);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(*file);
    const bool opened = options_.openUrl ? options_.openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        messageBoxes_.Show(this, QStringLiteral("No program could open \"%1\".").arg(QDir::toNativeSeparators(*file)),
            caption, MessageIcon::Error);
}

QMimeData* CVellumarkDlg::CreateDragData()
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty() || size_t(rows.size()) > kMaxDraggedEntries)
        return nullptr;
    QList<QUrl> urls;
    for (const QModelIndex& row : rows) {
        const int32_t index = session_.rows().EntryOfRow(row.row());
        QString error;
        if (index >= 0)
            if (const std::optional<QString> file = privateFiles_.WriteEntry(archive(), uint32_t(index), error))
                urls << QUrl::fromLocalFile(*file);
    }
    // The writes read the entries and may have classified them.
    OnScanProgress(0, 0);
    list_->viewport()->update();
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void CVellumarkDlg::ForgetSettings()
{
    remembered_.recent.Clear();
    remembered_.openFolder.clear();
    remembered_.exportAllFolder.clear();
    remembered_.exports = ExportMemory {};
    remembered_.columnWidths.reset();
    remembered_.galleryCacheMegabytes = kDefaultGalleryCacheMegabytes;
    session_.SetLastExportFolder({});
    UpdateRecentSystemMenu();
    if (options_.settings)
        options_.settings->Forget(true);
}

void CVellumarkDlg::StartScan()
{
    // Fresh reports for every scan: the ones of a scan that was stopped are
    // closed for good, and whatever they had posted goes with them.
    delete reports_;
    reports_ = new ScanReports([this](uint32_t row) { OnScanReport(row); }, [this] { OnScanOver(); }, this);
    if (options_.quitAfterScan)
        scanCost_.ScanStarted();
    session_.StartScan([reports = reports_](uint32_t row, uint32_t) { reports->Report(row); },
        [reports = reports_] { reports->Finished(); });
}

void CVellumarkDlg::OnScanReport(uint32_t row)
{
    // The newest report, once per frame: the progress, the status line and
    // the visible rows that were classified since the last frame.
    OnScanProgress(row, 0);
    const int first = list_->rowAt(0);
    const int last = list_->rowAt(list_->viewport()->height() - 1);
    session_.rows().RedrawChangedTypes(first, last < 0 ? model_->rowCount() - 1 : last);
    FollowScanInFindBar();
    // The textures classified since join the gallery, twice a second.
    if (gallery_ && !gallery_->isHidden() && Now() - galleryRefreshed_ >= std::chrono::milliseconds(500))
        RefreshGallery();
}

void CVellumarkDlg::FollowScanInFindBar()
{
    if (!findBar_->isVisible() || ScanFinished())
        return;
    // The bar's kinds and a kind filter pick up the entries classified since.
    const bool filtersByKind = findBar_->FiltersByKind();
    const FindBarRefresh::Due due
        = findRefresh_.OnScanReport(Now(), true, findBar_->kindBox()->view()->isVisible(), filtersByKind);
    if (due.kinds)
        UpdateFindKinds();
    if (due.filter)
        ApplyFilter();
    if (!due.kinds || (filtersByKind && !due.filter)) {
        if (!heldFindRefresh_) {
            heldFindRefresh_ = new QTimer(this);
            heldFindRefresh_->setSingleShot(true);
            connect(heldFindRefresh_, &QTimer::timeout, this, &CVellumarkDlg::FollowScanInFindBar);
        }
        if (!heldFindRefresh_->isActive())
            heldFindRefresh_->start(FindBarRefresh::kInterval);
    }
}

void CVellumarkDlg::OnScanOver()
{
    if (findBar_->isVisible()) {
        UpdateFindKinds();
        ApplyFilter();
    }
    RefreshGallery();
    if (options_.quitAfterScan) {
        std::printf("%s\n", scanCost_.Report().c_str());
        std::fflush(stdout);
        // After the paint this report asked for.
        QTimer::singleShot(0, this, [this] { done(0); });
    }
}

int CVellumarkDlg::DoModal()
{
    OnInitDialog();
    if (endRequested_) {
        StopScan();
        return endResult_;
    }
    return exec();
}

void CVellumarkDlg::RequestEnd(int result)
{
    endRequested_ = true;
    endResult_ = result;
}

int CVellumarkDlg::OnScanProgress(uint32_t row, uint32_t)
{
    const ScanProgressView progress = session_.Progress();
    progress_->setValue(ToInt(progress.filesRead));
    if (progress.complete)
        SetProgressPaused(true);
    statusLabel_->SetLabelText(Q(progress.statusText));
    FitStatusLines();
    session_.rows().RedrawRow(row);
    return 0;
}

void CVellumarkDlg::FitStatusLines()
{
    // The split only changes with the text's length (the counts' digits) or
    // the label's width: it is not measured again for every frame.
    const qsizetype length = statusLabel_->labelText().size();
    if (length == statusFitLength_ && statusLabel_->width() == statusFitWidth_)
        return;
    const int lines = StatusLineCount(size_t(statusLabel_->TextLineCount()));
    statusFitLength_ = length;
    statusFitWidth_ = statusLabel_->width();
    if (lines == statusLines_)
        return;
    // The label grows upwards by whole lines; the progress bar moves up with
    // it and the list gives up the room.
    const int delta = (lines - statusLines_) * statusLabel_->LineHeight();
    statusLines_ = lines;
    QRect label = statusLabel_->geometry();
    label.setTop(label.top() - delta);
    SetAnchoredGeometry(statusLabel_, label, BOTTOM_LEFT, BOTTOM_RIGHT);
    SetAnchoredGeometry(progress_, progress_->geometry().translated(0, -delta), BOTTOM_LEFT, BOTTOM_RIGHT);
    QRect list = list_->geometry();
    list.setBottom(list.bottom() - delta);
    SetAnchoredGeometry(list_, list, TOP_LEFT, BOTTOM_RIGHT);
}

void CVellumarkDlg::resizeEvent(QResizeEvent* event)
{
    CAnchorDialog::resizeEvent(event);
    if (initialized_)
        FitStatusLines();
}

void CVellumarkDlg::SetProgressPaused(bool paused)
{
    if (paused == progressPaused_)
        return;
    progressPaused_ = paused;
    // The style draws the bar's chunk in the highlight colour.
    QPalette pal = progress_->palette();
    pal.setColor(QPalette::Highlight, paused ? kProgressPausedColor : palette().color(QPalette::Highlight));
    progress_->setPalette(pal);
    progress_->setProperty("paused", paused);
}

bool CVellumarkDlg::ProgressPaused() const { return progressPaused_; }

std::vector<RowRange> CVellumarkDlg::SelectedRanges() const
{
    // By ranges: Ctrl+A on a million rows is one range, not a million indexes.
    std::vector<RowRange> ranges;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection())
        ranges.push_back({range.top(), range.bottom()});
    return NormalizedRanges(std::move(ranges));
}

int CVellumarkDlg::SelectedRow() const
{
    const int shown = preview_ && preview_->entry() ? session_.rows().ViewRowOfEntry(preview_->entry()->index) : -1;
    return LeadRow(list_->currentIndex().row(), shown, SelectedRanges());
}

void CVellumarkDlg::FollowLead()
{
    // After a sort or a filter the lead row is current; when the preview does
    // not show its entry (the entry it showed is no longer selected, or no
    // longer shown), it does now.
    const int lead = SelectedRow();
    if (lead < 0 || !preview_)
        return;
    if (list_->currentIndex().row() != lead) {
        keepingSelection_ = true;
        list_->selectionModel()->setCurrentIndex(model_->index(lead, 0), QItemSelectionModel::NoUpdate);
        keepingSelection_ = false;
    }
    const int32_t entry = session_.rows().EntryOfRow(lead);
    follower_.Reset(lead);
    if (!preview_->entry() || preview_->entry()->index != entry)
        OnListItemChanged(int(session_.rows().DisplayRowOf(lead)));
}

std::vector<uint32_t> CVellumarkDlg::SelectedEntries() const
{
    return EntriesOfRanges(session_.rows(), SelectedRanges());
}

std::vector<uint32_t> CVellumarkDlg::OtherSelectedEntries() const
{
    const std::vector<RowRange> ranges = SelectedRanges();
    if (ranges.empty() || (ranges.size() == 1 && ranges.front().first == ranges.front().last))
        return {};
    return EntriesOfRanges(session_.rows(), ranges);
}

void CVellumarkDlg::ReselectEntries(const std::vector<uint32_t>& entries)
{
    // The row the lead entry went to is selected and current already.
    if (entries.empty())
        return;
    QItemSelection selection;
    for (const RowRange& r : RangesOfEntries(session_.rows(), entries))
        selection.select(model_->index(r.first, 0), model_->index(r.last, kEntryColumnCount - 1));
    keepingSelection_ = true;
    list_->selectionModel()->select(selection, QItemSelectionModel::Select);
    keepingSelection_ = false;
}

int32_t CVellumarkDlg::SelectedEntry() const { return session_.rows().EntryOfRow(SelectedRow()); }

void CVellumarkDlg::SelectRowQuietly(int row)
{
    follower_.Reset(row);
    if (row < 0)
        return;
    keepingSelection_ = true;
    list_->selectionModel()->setCurrentIndex(model_->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    keepingSelection_ = false;
    if (gallery_)
        gallery_->SetSelectedEntry(session_.rows().EntryOfRow(row));
}

void CVellumarkDlg::OnColumnClick(int column)
{
    // The selection follows its entries to their new rows.
    const std::vector<uint32_t> others = OtherSelectedEntries();
    const SortOutcome sorted = session_.SortByColumn(column, ShownFindBar(), CurrentPlace());
    if (sorted.refiltered) {
        findRefresh_.FilterRefreshed(Now());
        RestorePlace(*sorted.refiltered);
        findBar_->SetCount(uint32_t(model_->rowCount()), archive().EntryCount());
    }
    // The arrow shows the sorted column and its direction from the first click on.
    const SortState& sort = session_.sort();
    QHeaderView* header = list_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sort.sortColumn, sort.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);

    SelectRowQuietly(sorted.selectedRow);
    ReselectEntries(others);
    FollowLead();
    if (SelectedRow() >= 0)
        list_->scrollTo(model_->index(SelectedRow(), 0));
    RefreshGallery();
}

void CVellumarkDlg::ShowPreviewOfRow(int viewRow)
{
    if (!preview_ || viewRow < 0 || viewRow >= model_->rowCount())
        return;
    const uint32_t row = session_.rows().DisplayRowOf(viewRow);
    const ArchiveEntry& entry = archive().EntryAtRow(row);
    if (preview_->entry() && preview_->entry()->index == entry.index) {
        // Already shown in it: brought back as it is.
        preview_->show();
        preview_->raise();
        return;
    }
    OnListItemChanged(int(row));
    preview_->show();
}

void CVellumarkDlg::OnListItemChanged(int row)
{
    if (row < 0 || uint32_t(row) >= archive().EntryCount())
        return;
    if (gallery_)
        gallery_->SetSelectedEntry(archive().EntryAtRow(uint32_t(row)).index);
    // A selection made while an earlier one is still being decoded wins: the
    // earlier one's result is dropped.
    loader_->Cancel();
    SelectionRead read = ReadSelection(archive(), uint32_t(row), preview_ != nullptr);
    if (read.inBackground) {
        LoadInBackground(read.index, std::move(read.content));
    } else if (preview_) {
        DecodedTexture texture;
        if (read.pixels)
            texture = WrapTexturePixels(std::move(*read.pixels));
        const bool hasContent = read.content.has_value();
        // The preview always shows the selected entry, also when it has
        // nothing to show, so that it and its exports never refer to the
        // entry selected before.
        preview_->ShowEntry(archive().EntryAtRow(uint32_t(row)), std::move(read.content), std::move(texture));
        if (hasContent)
            ShowPreviewBeside();
    }
    // The read may have classified the entry: progress, status line, row.
    OnScanProgress(uint32_t(row), 0);
}

void CVellumarkDlg::LoadInBackground(uint32_t index, std::optional<ByteBuffer> content)
{
    // What the preview held goes before the loader makes the next entry's
    // content and pixels.
    preview_->ShowDecoding(archive().entries()[index]);
    ShowPreviewBeside();
    loader_->Load(archive(), {index, std::move(content)});
}

void CVellumarkDlg::OnContentGrowing(uint32_t index, const std::shared_ptr<GrowingContent>& content)
{
    const ArchiveEntry& entry = archive().entries()[index];
    if (preview_ && ShowsGrowingContent(content->ReadySpan(), LoadContentType(entry)))
        preview_->ShowGrowingData(entry, content);
}

void CVellumarkDlg::OnEntryLoaded(SelectionLoader::Result result)
{
    if (!preview_ || result.index >= archive().EntryCount())
        return;
    // The read has classified the entry.
    const ArchiveEntry& entry = archive().entries()[result.index];
    preview_->ShowEntry(entry, std::move(result.content), std::move(result.texture));
    // Shown since the selection, unless the user has closed it meanwhile.
    OnScanProgress(uint32_t(LoadDisplayRow(entry)), 0);
}

void CVellumarkDlg::ShowPreviewBeside()
{
    preview_->show();
    // The preview stays beside the main window, which keeps the keyboard
    // for the list.
    if (QApplication::activeWindow() != this) {
        activateWindow();
        raise();
    }
}

void CVellumarkDlg::CreatePreviewWindow()
{
    preview_ = new CPreviewDlg(this);
    preview_->SetMessageBoxService(&messageBoxes_);
    preview_->Create();
}

PopupMenu CVellumarkDlg::CreateFileListMenu()
{
    const int row = SelectedRow();
    if (row < 0)
        return {};
    const ArchiveEntry& entry = archive().EntryAtRow(session_.rows().DisplayRowOf(row));
    const bool previewHoldsEntry = preview_ && preview_->entry() && preview_->entry()->index == entry.index;
    const FileListItems items = FileListMenuItems(previewHoldsEntry, preview_ && preview_->CanExportImage(),
        preview_ && preview_->CanExportRawData(), model_->rowCount(), !SelectedRanges().empty());
    PopupMenu result;
    result.menu = LoadContextMenus(this);
    result.popup = GetSubMenu(result.menu.get(), kFileListPopup);
    EnableMenuItem(result.popup, ID_FILELIST_EXPORTIMAGE, items.exportImage);
    EnableMenuItem(result.popup, ID_FILELIST_EXPORTRAWDATA, items.exportRawData);
    EnableMenuItem(result.popup, ID_FILELIST_EXPORTALLSHOWN, items.exportAllShown);
    EnableMenuItem(result.popup, ID_FILELIST_OPENWITH, CanOpenEntry(LoadContentType(entry)));
    FillRecentArchives(result.popup);
    EnableMenuItem(result.popup, ID_FILELIST_EXPORTSELECTED, items.exportSelected);
    EnableMenuItem(result.popup, ID_FILELIST_COPY, items.copy);
    EnableMenuItem(result.popup, ID_FILELIST_COPYINDEX, items.copy);
    RouteMenuCommands(result.popup, this, [this](int id) {
        if (id == ID_FILELIST_EXPORTRAWDATA)
            OnExportRawData();
        else if (id == ID_FILELIST_EXPORTIMAGE)
            OnExportImage();
        else if (id == ID_FILELIST_EXPORTALLSHOWN)
            OnExportAllShown();
        else if (id >= ID_FILELIST_RECENT_FIRST && id <= ID_FILELIST_RECENT_LAST)
            // After the menu has closed: opening replaces the list it was for.
            QTimer::singleShot(0, this, [this, id] { OnRecentArchive(size_t(id - ID_FILELIST_RECENT_FIRST)); });
        else if (id == ID_FILELIST_FORGETSETTINGS)
            ForgetSettings();
        else if (id == ID_FILELIST_OPENWITH)
            OnOpenWithDefaultProgram();
        else if (id == ID_FILELIST_EXPORTSELECTED)
            OnExportSelected();
        else if (id == ID_FILELIST_COPY)
            OnCopyRows();
        else if (id == ID_FILELIST_COPYINDEX)
            OnCopyIndex();
    });
    return result;
}

void CVellumarkDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // One menu for the selection, whatever the number of rows selected.
    PopupMenu menu = CreateFileListMenu();
    if (menu.popup)
        TrackPopupMenu(*menu.popup, event->globalPos());
}

void CVellumarkDlg::OnExportRawData()
{
    // The preview's "Export Raw Data...": the entry the preview holds.
    if (preview_)
        preview_->OnExportRawData();
}

void CVellumarkDlg::OnExportImage()
{
    // The preview's "Export Image...": the image the preview holds.
    if (preview_)
        preview_->OnExportImage();
}

void CVellumarkDlg::ShowAboutBox()
{
    CAboutDlg about(this);
    about.exec();
}

void CVellumarkDlg::ShowHelp()
{
    if (!help_) {
        help_ = new CHelpDlg(this);
        connect(help_, &CHelpDlg::AboutRequested, this, &CVellumarkDlg::ShowAboutBox);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void CVellumarkDlg::AddAboutCommand()
{
    // In the system menu; where there is no system menu to hold it, the
    // help window (F1) has a button for it.
    QAction* about = AddSystemMenuCommand(this, IDM_ABOUTBOX, QStringLiteral("&About Vellumark..."), QKeySequence());
    connect(about, &QAction::triggered, this, &CVellumarkDlg::ShowAboutBox);
}

void CVellumarkDlg::closeEvent(QCloseEvent* event)
{
    stopScan.store(true, std::memory_order_release);
    session_.RequestStop();
    CAnchorDialog::closeEvent(event);
}

void CVellumarkDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter shows the selected row's preview rather than ending the program
    // as the dialog's OK command would; Esc, its Cancel, ends the dialog
    // unless the find bar is shown.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            ShowPreviewOfRow(SelectedRow());
            event->accept();
            return;
        }
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        switch (EscapeInMainWindow(findBar_->isVisible(), findBar_->IsClear())) {
        case EscapeAction::ClearFindBar:
            findBar_->Clear();
            event->accept();
            return;
        case EscapeAction::HideFindBar:
            HideFindBar();
            event->accept();
            return;
        case EscapeAction::EndWindow:
            break;
        }
    }
    CAnchorDialog::keyPressEvent(event);
}

void CVellumarkDlg::GoToFindResults()
{
    if (model_->rowCount() <= 0)
        return;
    list_->setFocus(Qt::ShortcutFocusReason);
    // The first result row becomes the current and selected one (and shows
    // its preview, as any selection does).
    const QModelIndex first = model_->index(0, 0);
    list_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(first);
}

void CVellumarkDlg::done(int result)
{
    if (isVisible())
        SaveSettings(true);
    StopScan();
    loader_->CancelAndWait();
    if (gallery_)
        gallery_->Clear();
    CAnchorDialog::done(result);
}

void CVellumarkDlg::OnOpenArchive()
{
    OpenFileDialog& dialog = options_.openDialog ? *options_.openDialog : qtOpenDialog_;
    const std::optional<QString> path = dialog.GetOpenFileName(this, QStringLiteral("Open archive"),
        QString::fromUtf8(kArchiveFileFilters), QString::fromStdU16String(remembered_.openFolder));
    if (!path)
        return;
    // The folder the user went to, whether the file there opens or not.
    remembered_.openFolder = QFileInfo(*path).absolutePath().toStdU16String();
    SaveSettings();
    OpenArchive(*path);
}

bool CVellumarkDlg::OpenArchive(const QString& path)
{
    // Shown as the system writes paths: a dropped file's URL or a file
    // dialog gives "/" on Windows too.
    const QString shownPath = QDir::toNativeSeparators(path);
    const bool opened = session_.OpenArchive(path.toStdString(), shownPath.toStdU16String(), [this] {
        // Whatever reads the old archive lets go of it before it is destroyed.
        StopScan();
        loader_->CancelAndWait();
        if (gallery_)
            gallery_->Clear();
        if (preview_) {
            preview_->hide();
            preview_->Clear();
        }
        keepingSelection_ = true;
        list_->clearSelection();
        keepingSelection_ = false;
        follower_.Reset();
    });
    if (!opened)
        return false;
    if (preview_)
        preview_->SetArchiveFile(archive().Identity());
    RememberArchive(path);

    setWindowTitle(QString::fromStdU16String(session_.WindowTitle()));
    list_->horizontalHeader()->setSortIndicatorShown(false);
    SetProgressPaused(false);
    progress_->setRange(0, ToInt(archive().EntryCount()));
    progress_->setValue(0);
    statusLabel_->SetLabelText(QString());
    FitStatusLines();
    if (findBar_->isVisible()) {
        UpdateFindKinds();
        ApplyFilter();
    }
    list_->scrollToTop();
    StartScan();
    RefreshGallery();
    return true;
}

void CVellumarkDlg::ShowFindBar()
{
    if (!findBar_->isVisible()) {
        // The bar takes the top of the list's place; the list (and the
        // gallery beside it) make room.
        const QRect area = ListArea();
        const int height = findBar_->sizeHint().height();
        constexpr int kGap = 4;
        SetAnchoredGeometry(findBar_, QRect(area.x(), area.y(), area.width(), height), TOP_LEFT, TOP_RIGHT);
        LayOutListAndGallery(
            QRect(area.x(), area.y() + height + kGap, area.width(), std::max(0, area.height() - height - kGap)));
        UpdateFindKinds();
        findBar_->show();
        findBar_->SetCount(uint32_t(model_->rowCount()), archive().EntryCount());
    }
    findBar_->numberField()->setFocus();
    findBar_->numberField()->selectAll();
}

void CVellumarkDlg::HideFindBar()
{
    if (!findBar_->isVisible())
        return;
    const QRect bar = findBar_->geometry();
    const QRect area = ListArea();
    findBar_->hide();
    LayOutListAndGallery(QRect(area.x(), bar.y(), area.width(), area.bottom() - bar.y() + 1));
    findBar_->Clear(); // shows every row again
    list_->setFocus();
}

QRect CVellumarkDlg::ListArea() const
{
    QRect area = list_->geometry();
    if (gallery_ && !gallery_->isHidden())
        area = area.united(gallery_->geometry());
    return area;
}

void CVellumarkDlg::LayOutListAndGallery(const QRect& area)
{
    if (!gallery_ || gallery_->isHidden()) {
        SetAnchoredGeometry(list_, area, TOP_LEFT, BOTTOM_RIGHT);
        return;
    }
    // The list keeps its columns' width where the window allows; the
    // gallery takes the rest, and both grow with the window by halves.
    constexpr int kGap = 4;
    constexpr int kSplit = 50; // percent of the window's growth each takes
    int listWidth = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        listWidth += list_->columnWidth(c);
    listWidth += list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth();
    listWidth = std::clamp(listWidth, area.width() / 3, area.width() / 2);
    SetAnchoredGeometry(list_, QRect(area.x(), area.y(), listWidth, area.height()), TOP_LEFT, {kSplit, 100});
    SetAnchoredGeometry(gallery_,
        QRect(area.x() + listWidth + kGap, area.y(), std::max(0, area.width() - listWidth - kGap), area.height()),
        {kSplit, 0}, BOTTOM_RIGHT);
}

void CVellumarkDlg::ToggleGallery()
{
    if (gallery_ && !gallery_->isHidden())
        HideGallery();
    else
        ShowGallery();
}

size_t CVellumarkDlg::GalleryCacheBytes() const
{
    if (options_.galleryCacheBytes)
        return options_.galleryCacheBytes;
    return size_t(remembered_.galleryCacheMegabytes) << 20;
}

void CVellumarkDlg::ShowGallery()
{
    if (!gallery_) {
        ThumbnailLoader::Options options;
        options.budget = GalleryCacheBytes();
        options.threads = options_.galleryThreads;
        gallery_ = new CGalleryView(std::move(options), this);
        gallery_->hide();
        connect(gallery_, &CGalleryView::EntryClicked, this, &CVellumarkDlg::OnGalleryClicked);
        connect(gallery_, &CGalleryView::ContextMenuRequested, this, [this](QPoint at) {
            PopupMenu menu = CreateGalleryMenu();
            if (menu.popup)
                TrackPopupMenu(*menu.popup, at);
        });
        if (preview_) {
            gallery_->SetBackground(preview_->background());
            connect(preview_, &CPreviewDlg::BackgroundChanged, gallery_, &CGalleryView::SetBackground);
        }
    }
    if (!gallery_->isHidden())
        return;
    const QRect area = ListArea();
    gallery_->show();
    LayOutListAndGallery(area);
    RefreshGallery();
    gallery_->setFocus();
}

void CVellumarkDlg::HideGallery()
{
    if (!gallery_ || gallery_->isHidden())
        return;
    const QRect area = ListArea();
    gallery_->hide();
    gallery_->Clear();
    LayOutListAndGallery(area);
    list_->setFocus();
}

void CVellumarkDlg::RefreshGallery()
{
    if (!gallery_ || gallery_->isHidden() || !archive().IsOpen())
        return;
    galleryRefreshed_ = Now();
    gallery_->SetItems(archive(), GalleryEntries(session_.rows()));
    gallery_->SetSelectedEntry(SelectedEntry());
}

void CVellumarkDlg::OnGalleryClicked(uint32_t entry)
{
    // The list selects the entry's row, and the preview follows it.
    const int row = session_.rows().ViewRowOfEntry(int32_t(entry));
    if (row < 0)
        return;
    if (row == SelectedRow()) {
        if (preview_ && preview_->isHidden())
            ShowPreviewOfRow(row);
        return;
    }
    list_->setCurrentIndex(model_->index(row, 0));
    list_->selectRow(row);
    list_->scrollTo(model_->index(row, 0));
}

PopupMenu CVellumarkDlg::CreateGalleryMenu()
{
    const int32_t selected = SelectedEntry();
    if (selected < 0)
        return {};
    const bool previewHoldsEntry = preview_ && preview_->entry() && preview_->entry()->index == selected;
    const FileListItems items = FileListMenuItems(previewHoldsEntry, preview_ && preview_->CanExportImage(),
        preview_ && preview_->CanExportRawData(), model_->rowCount(), true);
    PopupMenu result;
    result.menu = LoadContextMenus(this);
    result.popup = GetSubMenu(result.menu.get(), kGalleryPopup);
    EnableMenuItem(result.popup, ID_GALLERY_EXPORTIMAGE, items.exportImage);
    EnableMenuItem(result.popup, ID_GALLERY_EXPORTRAWDATA, items.exportRawData);
    EnableMenuItem(result.popup, ID_GALLERY_EXPORTALLSHOWN, items.exportAllShown);
    RouteMenuCommands(result.popup, this, [this](int id) {
        if (id == ID_GALLERY_EXPORTRAWDATA)
            OnExportRawData();
        else if (id == ID_GALLERY_EXPORTIMAGE)
            OnExportImage();
        else if (id == ID_GALLERY_EXPORTALLSHOWN)
            OnExportAllShown();
        else if (id == ID_GALLERY_HIDE)
            QTimer::singleShot(0, this, &CVellumarkDlg::HideGallery);
    });
    return result;
}

void CVellumarkDlg::UpdateFindKinds()
{
    findRefresh_.KindsRefreshed(Now());
    findBar_->SetKinds(KindsPresent(archive()));
}

ListPlace CVellumarkDlg::CurrentPlace() const { return session_.rows().PlaceOf(SelectedRow(), list_->rowAt(0)); }

std::optional<FindBarState> CVellumarkDlg::ShownFindBar() const
{
    if (!findBar_->isVisible())
        return std::nullopt;
    return findBar_->State();
}

void CVellumarkDlg::ApplyFilter()
{
    findRefresh_.FilterRefreshed(Now());
    const std::vector<uint32_t> others = OtherSelectedEntries();
    if (const std::optional<ListRestore> restore = session_.ApplyFilter(ShownFindBar(), CurrentPlace())) {
        RestorePlace(*restore);
        ReselectEntries(others);
        FollowLead();
    }
    findBar_->SetCount(uint32_t(model_->rowCount()), archive().EntryCount());
    RefreshGallery();
}

void CVellumarkDlg::RestorePlace(const ListRestore& restore)
{
    SelectRowQuietly(restore.selectedRow);
    // The row at the top stays at the top when it is still shown.
    if (restore.topRow >= 0)
        list_->scrollTo(model_->index(restore.topRow, 0), QAbstractItemView::PositionAtTop);
}

void CVellumarkDlg::OnExportAllShown()
{
    if (model_->rowCount() <= 0)
        return;
    ExportEntries(session_.rows().ShownEntries(), false);
}

void CVellumarkDlg::OnExportSelected()
{
    std::vector<uint32_t> entries = SelectedEntries();
    if (!entries.empty())
        ExportEntries(std::move(entries), true);
}

void CVellumarkDlg::OnCopyRows()
{
    const std::vector<uint32_t> entries = SelectedEntries();
    if (!entries.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(CopiedRowsText(archive(), entries)));
}

void CVellumarkDlg::OnCopyIndex()
{
    const std::vector<uint32_t> entries = SelectedEntries();
    if (!entries.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(CopiedIndexesText(entries)));
}

void CVellumarkDlg::ExportEntries(std::vector<uint32_t> entries, bool selected)
{
    const auto count = uint32_t(entries.size());
    const std::optional<ExportAllChoice> choice = options_.chooseExportAll
        ? options_.chooseExportAll(this, count)
        : CExportAllDlg::Ask(this, count, Q(session_.lastExportFolder()), remembered_.exports.imageFilter - 1,
            selected);
    if (!choice || choice->folder.isEmpty())
        return;
    session_.SetLastExportFolder(choice->folder.toStdString());
    remembered_.exportAllFolder = choice->folder.toStdU16String();
    if (const std::optional<int> filter = CheckedImageFilter(choice->imageFormat + 1))
        remembered_.exports.imageFilter = *filter;
    SaveSettings();
    const QString caption = QString::fromUtf8(selected ? kExportSelectedCaption : kExportAllCaption);
    const ExportAllPlan plan = PlanExportEntries(std::move(entries), choice->folder.toStdString(),
        QDir::homePath().toStdString(), choice->imageFormat);
    if (const std::optional<std::string> error = MakeExportFolder(plan)) {
        messageBoxes_.Show(this, Q(*error), caption, MessageIcon::Error);
        return;
    }
    const BatchExportTotals totals = RunBatchExport(this, archive(), plan.entries, plan.options, options_.exportUi);
    // Entries the export read first were classified and counted.
    OnScanProgress(0, 0);
    list_->viewport()->update();
    const ExportAllSummary summary = SummarizeExportAll(totals, plan.folder);
    messageBoxes_.Show(this, Q(summary.text), caption, summary.failed ? MessageIcon::Error : MessageIcon::None);
}

void CVellumarkDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Rows dragged out of the list are not archives to open.
    if (event->source() != nullptr)
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void CVellumarkDlg::dropEvent(QDropEvent* event)
{
    // A file dropped on the list or anywhere outside the status label (which
    // takes a .bmp as its background) is opened as the archive.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (event->source() != nullptr || urls.size() != 1 || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenArchive(urls.front().toLocalFile());
}

void CVellumarkDlg::StopScan()
{
    if (reports_)
        reports_->Close();
    session_.StopScan();
}

bool CVellumarkDlg::ScanFinished() const
{
    return session_.ScanThreadFinished() && (!reports_ || reports_->AllHandled());
}

void CVellumarkDlg::ShowMessage(const UserMessage& message)
{
    messageBoxes_.Show(this, Q(message.text), Q(message.caption), message.icon);
}

} // namespace vm
