#include "browser/CVellumarkDlg.h"

#include "archive/ContentType.h"
#include "browser/CAboutDlg.h"
#include "browser/CFindBar.h"
#include "browser/CStatusLabel.h"
#include "browser/EntryListModel.h"
#include "browser/EntryListView.h"
#include "browser/ProgramIcon.h"
#include "browser/ScanReports.h"
#include "browser/model/EntryColumns.h"
#include "browser/model/StatusText.h"
#include "common/Utf8Path.h"
#include "platform/DialogUnits.h"
#include "platform/SystemMenu.h"
#include "platform/TextureBitmap.h"
#include "preview/CPreviewDlg.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportRules.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace vm {
namespace {

// Dialog template 102, in dialog units.
constexpr QSize kDialogSize(411, 244);
constexpr QRect kListRect(7, 7, 397, 204);
constexpr QRect kProgressRect(6, 216, 396, 9);
constexpr QRect kStatusRect(7, 228, 397, 8);

const char* const kInstallKeyMessage = "Couldn't open \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvorn\\Rhunevale\".";

// The executable's file name without its extension.
QString ApplicationName()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

int ToInt(uint32_t value) { return value > uint32_t(INT_MAX) ? INT_MAX : int(value); }

enum class CpuClock { InterfaceThread, Process };

// CPU time used so far by the calling thread or the whole process.
double CpuMilliseconds(CpuClock clock)
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t {};
    clock_gettime(clock == CpuClock::InterfaceThread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#else
    (void)clock;
    return -1;
#endif
}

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
    , icon_(ProgramIcon())
    , archive_(std::make_unique<DatArchive>(&archiveMessages_))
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
    model_ = new EntryListModel(*archive_, list_);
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

    // Additions to the specified window, all out of sight until used: the
    // find bar (Ctrl+F), opening another archive (Ctrl+O or a dropped file).
    findBar_ = new CFindBar(this);
    findBar_->hide();
    connect(findBar_, &CFindBar::QueryChanged, this, [this] { ApplyFilter(); });
    connect(findBar_, &CFindBar::HideRequested, this, &CVellumarkDlg::HideFindBar);
    auto addShortcut = [this](const QKeySequence& keys, void (CVellumarkDlg::*handler)(),
                           Qt::ShortcutContext context = Qt::WindowShortcut) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(context);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    // Only while the focus is in this window: the preview, a tool window that
    // otherwise shares this window's shortcuts, has a Ctrl+F of its own.
    addShortcut(QKeySequence::Find, &CVellumarkDlg::ShowFindBar, Qt::WidgetWithChildrenShortcut);
    addShortcut(QKeySequence::Open, &CVellumarkDlg::OnOpenArchive);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), &CVellumarkDlg::OnExportAllShown);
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

    // A report list: whole rows selected, one at a time, uniform rows so that
    // a million of them cost nothing to lay out.
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setCornerButtonEnabled(false);
    list_->setTabKeyNavigation(false);
    list_->setItemDelegate(new RowDelegate(list_));
    list_->verticalHeader()->setVisible(false);
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected, const QItemSelection&) {
            if (!keepingSelection_ && !selected.isEmpty() && !selected.indexes().isEmpty())
                OnListItemChanged(int(model_->DisplayRowOf(selected.indexes().front().row())));
        });
    connect(list_, &EntryListView::rowActivated, this, &CVellumarkDlg::ShowPreviewOfRow);
    connect(list_, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { ShowPreviewOfRow(index.row()); });
    // A click on the row that is already selected brings a closed preview
    // back (a click on another row selects it, which shows it anyway).
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (preview_ && preview_->isHidden() && index.row() == SelectedRow())
            ShowPreviewOfRow(index.row());
    });

    CreatePreviewWindow();

    std::string openPath;
    if (options_.archiveArgument) {
        archivePath_ = *options_.archiveArgument;
        openPath = archivePath_.toStdString();
        setWindowTitle(QStringLiteral("Vellumark (") + archivePath_ + QStringLiteral(")"));
    } else {
        const ArchiveLocation location = options_.lookup ? options_.lookup() : LookupArchiveLocation();
        if (!location.keyOpened) {
            messageBoxes_.Show(this, QString::fromUtf8(kInstallKeyMessage), ApplicationName(), MessageIcon::None);
            RequestEnd(0);
        } else if (!location.archivePath.empty()) {
            archivePath_ = QString::fromStdU16String(location.archivePath);
            openPath = location.openPath;
            setWindowTitle(QStringLiteral("Vellumark (") + archivePath_ + QStringLiteral(")"));
            if (openPath.empty()) {
                // A relative install path would be opened from wherever this
                // program happens to run: it is refused instead.
                messageBoxes_.Show(this,
                    QStringLiteral("Error while opening \"") + archivePath_
                        + QStringLiteral("\": the game's install path names no drive or folder to start from"),
                    QStringLiteral("Error"), MessageIcon::Error);
                RequestEnd(0);
                openPath.clear();
            }
        }
    }

    sinceStart_.start();
    const bool refused = openPath.empty() && !archivePath_.isEmpty();
    const uint32_t count = refused ? 0 : archive_->Open(openPath);
    if (count == 0)
        RequestEnd(0);
    preview_->SetArchiveFile(archive_->Identity());

    model_->SetItemCount(count);
    progress_->setRange(0, ToInt(count));

    StartScan();
    return true;
}

void CVellumarkDlg::StartScan()
{
    // Fresh reports for every scan: the ones of a scan that was stopped are
    // closed for good, and whatever they had posted goes with them.
    delete reports_;
    reports_ = new ScanReports([this](uint32_t row) { OnScanReport(row); }, [this] { OnScanOver(); }, this);
    stop_.store(false, std::memory_order_release);
    if (options_.quitAfterScan) {
        scanStartInterfaceCpuMs_ = CpuMilliseconds(CpuClock::InterfaceThread);
        scanStartProcessCpuMs_ = CpuMilliseconds(CpuClock::Process);
    }
    scan_.Start(
        *archive_, [reports = reports_](uint32_t row, uint32_t) { reports->Report(row); }, &stop_,
        [reports = reports_] { reports->Finished(); });
}

void CVellumarkDlg::OnScanReport(uint32_t row)
{
    // The newest report, once per frame: the progress, the status line and
    // the visible rows that were classified since the last frame.
    OnScanProgress(row, 0);
    const int first = list_->rowAt(0);
    const int last = list_->rowAt(list_->viewport()->height() - 1);
    model_->RedrawChangedTypes(first, last < 0 ? model_->rowCount() - 1 : last);
    // The bar's kinds and a kind filter pick up the entries classified since,
    // a few times a second. Not while the kind list is open under the user.
    if (findBar_->isVisible() && !findBar_->kindBox()->view()->isVisible()
        && (!sinceKindsRefresh_.isValid() || sinceKindsRefresh_.elapsed() >= kFindRefreshMs))
        UpdateFindKinds();
    if (findBar_->isVisible() && findBar_->FiltersByKind()
        && (!sinceFilterRefresh_.isValid() || sinceFilterRefresh_.elapsed() >= kFindRefreshMs))
        ApplyFilter();
}

void CVellumarkDlg::OnScanOver()
{
    if (findBar_->isVisible()) {
        UpdateFindKinds();
        ApplyFilter();
    }
    if (options_.quitAfterScan) {
        // From the start of the program, then from the start of the scan
        // (after Qt's start-up and the table read).
        const double interfaceCpuMs = CpuMilliseconds(CpuClock::InterfaceThread);
        const double processCpuMs = CpuMilliseconds(CpuClock::Process);
        std::printf("scan: %lld ms wall, interface thread %.1f ms CPU, process %.1f ms CPU; "
                    "since the scan started: interface thread %.1f ms CPU, process %.1f ms CPU\n",
            static_cast<long long>(sinceStart_.elapsed()), interfaceCpuMs, processCpuMs,
            interfaceCpuMs - scanStartInterfaceCpuMs_, processCpuMs - scanStartProcessCpuMs_);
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
    const ArchiveCounters& counters = archive_->counters();
    const uint32_t filesRead = counters.filesRead.load(std::memory_order_relaxed);
    const uint32_t count = archive_->EntryCount();
    progress_->setValue(ToInt(filesRead));
    if (filesRead == count)
        SetProgressPaused(true);
    statusLabel_->SetLabelText(QString::fromStdString(FormatStatusText(counters, count)));
    model_->RedrawRow(row);
    return 0;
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

int CVellumarkDlg::SelectedRow() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

int32_t CVellumarkDlg::SelectedEntry() const
{
    const int row = SelectedRow();
    return row < 0 ? -1 : archive_->EntryAtRow(model_->DisplayRowOf(row)).index;
}

void CVellumarkDlg::SelectEntryQuietly(int32_t entry)
{
    if (entry < 0 || uint32_t(entry) >= archive_->EntryCount())
        return;
    const int row = model_->ViewRowOf(uint32_t(LoadDisplayRow(archive_->entries()[size_t(entry)])));
    if (row < 0)
        return;
    keepingSelection_ = true;
    list_->setCurrentIndex(model_->index(row, 0));
    list_->selectRow(row);
    keepingSelection_ = false;
}

void CVellumarkDlg::OnColumnClick(int column)
{
    // The selection follows its entry to the entry's new row.
    const ListPlace place = CurrentPlace();
    const int32_t selectedEntry = place.selectedEntry;

    ApplyColumnClick(sort_, column);
    SortDisplayOrder(*archive_, sort_);
    if (model_->Filtered())
        ApplyFilter(place); // the same entries, in the new order
    model_->RedrawAll();
    // The arrow shows the sorted column and its direction from the first click on.
    QHeaderView* header = list_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sort_.sortColumn, sort_.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);

    SelectEntryQuietly(selectedEntry);
    if (SelectedRow() >= 0)
        list_->scrollTo(model_->index(SelectedRow(), 0));
}

void CVellumarkDlg::ShowPreviewOfRow(int viewRow)
{
    if (!preview_ || viewRow < 0 || viewRow >= model_->rowCount())
        return;
    const uint32_t row = model_->DisplayRowOf(viewRow);
    const ArchiveEntry& entry = archive_->EntryAtRow(row);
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
    if (row < 0 || uint32_t(row) >= archive_->EntryCount())
        return;
    // A selection made while an earlier one is still being decoded wins: the
    // earlier one's result is dropped.
    loader_->Cancel();
    const uint32_t index = uint32_t(archive_->EntryAtRow(uint32_t(row)).index);
    if (preview_ && archive_->ContentLengthHint(index) >= kBackgroundDecodeBytes) {
        LoadInBackground(index, std::nullopt);
        OnScanProgress(uint32_t(row), 0);
        return;
    }
    // Read again even when shown before; a first read classifies the entry.
    std::optional<ByteBuffer> content = archive_->ReadEntryAtRow(uint32_t(row));
    if (preview_) {
        // Taken after the read, so that a classification just made counts.
        const ArchiveEntry& entry = archive_->EntryAtRow(uint32_t(row));
        DecodedTexture texture;
        const int32_t type = LoadContentType(entry);
        if (content && IsImageEntryType(type) && ImagePixelBytes(content->span(), type) >= kBackgroundDecodeBytes) {
            LoadInBackground(index, std::move(content));
        } else {
            if (content && IsImageEntryType(type)) {
                std::string why;
                if (std::optional<TexturePixels> pixels = DecodeEntryImage(content->span(), type, why))
                    texture = WrapTexturePixels(std::move(*pixels));
            }
            const bool hasContent = content.has_value();
            // The preview always shows the selected entry, also when it has
            // nothing to show, so that it and its exports never refer to the
            // entry selected before.
            preview_->ShowEntry(entry, std::move(content), std::move(texture));
            if (hasContent)
                ShowPreviewBeside();
        }
    }
    // The read may have classified the entry: progress, status line, row.
    OnScanProgress(uint32_t(row), 0);
}

void CVellumarkDlg::LoadInBackground(uint32_t index, std::optional<ByteBuffer> content)
{
    // What the preview held goes before the loader makes the next entry's
    // content and pixels.
    preview_->ShowDecoding(archive_->entries()[index]);
    ShowPreviewBeside();
    loader_->Load(*archive_, {index, std::move(content)});
}

void CVellumarkDlg::OnContentGrowing(uint32_t index, const std::shared_ptr<GrowingContent>& content)
{
    // The start of a content shows in the dump while the rest is decoded,
    // unless it is an image, which shows once it is decoded.
    const ArchiveEntry& entry = archive_->entries()[index];
    const std::span<const uint8_t> ready = content->ReadySpan();
    if (preview_ && !MayBeImage(ready.first(std::min<size_t>(ready.size(), 4)), LoadContentType(entry)))
        preview_->ShowGrowingData(entry, content);
}

void CVellumarkDlg::OnEntryLoaded(SelectionLoader::Result result)
{
    if (!preview_ || result.index >= archive_->EntryCount())
        return;
    // The read has classified the entry.
    const ArchiveEntry& entry = archive_->entries()[result.index];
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
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    const ArchiveEntry& entry = archive_->EntryAtRow(model_->DisplayRowOf(rows.front().row()));
    // The commands export what the preview holds, which is the selected
    // entry: each is enabled only when there is something of it to write.
    const bool previewHoldsEntry = preview_ && preview_->entry() && preview_->entry()->index == entry.index;
    PopupMenu result;
    result.menu = LoadContextMenus(this);
    result.popup = GetSubMenu(result.menu.get(), kFileListPopup);
    EnableMenuItem(result.popup, ID_FILELIST_EXPORTIMAGE, previewHoldsEntry && preview_->CanExportImage());
    EnableMenuItem(result.popup, ID_FILELIST_EXPORTRAWDATA, previewHoldsEntry && preview_->CanExportRawData());
    EnableMenuItem(result.popup, ID_FILELIST_EXPORTALLSHOWN, model_->rowCount() > 0);
    RouteMenuCommands(result.popup, this, [this](int id) {
        if (id == ID_FILELIST_EXPORTRAWDATA)
            OnExportRawData();
        else if (id == ID_FILELIST_EXPORTIMAGE)
            OnExportImage();
        else if (id == ID_FILELIST_EXPORTALLSHOWN)
            OnExportAllShown();
    });
    return result;
}

void CVellumarkDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The list allows one selected row, so there is one menu at most.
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

void CVellumarkDlg::AddAboutCommand()
{
    // In the system menu; F1 where there is no system menu to hold it.
    QAction* about
        = AddSystemMenuCommand(this, IDM_ABOUTBOX, QStringLiteral("&About Vellumark..."), QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &CVellumarkDlg::ShowAboutBox);
}

void CVellumarkDlg::closeEvent(QCloseEvent* event)
{
    stopScan.store(true, std::memory_order_release);
    stop_.store(true, std::memory_order_release);
    CAnchorDialog::closeEvent(event);
}

void CVellumarkDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter shows the selected row's preview rather than ending the program
    // as the dialog's OK command would; Esc, its Cancel, ends the dialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            ShowPreviewOfRow(SelectedRow());
            event->accept();
            return;
        }
    }
    CAnchorDialog::keyPressEvent(event);
}

void CVellumarkDlg::done(int result)
{
    StopScan();
    loader_->CancelAndWait();
    CAnchorDialog::done(result);
}

void CVellumarkDlg::OnOpenArchive()
{
    OpenFileDialog& dialog = options_.openDialog ? *options_.openDialog : qtOpenDialog_;
    const std::optional<QString> path
        = dialog.GetOpenFileName(this, QStringLiteral("Open archive"), QString::fromUtf8(kArchiveFileFilters));
    if (path)
        OpenArchive(*path);
}

bool CVellumarkDlg::OpenArchive(const QString& path)
{
    // Opened beside the one shown, which stays when this one cannot be used.
    auto next = std::make_unique<DatArchive>(&archiveMessages_);
    const uint32_t count = next->Open(path.toStdString());
    if (!next->IsOpen())
        return false;

    StopScan();
    // The loader lets go of the old archive before it is destroyed.
    loader_->CancelAndWait();
    if (preview_) {
        preview_->hide();
        preview_->Clear();
    }
    keepingSelection_ = true;
    list_->clearSelection();
    keepingSelection_ = false;
    model_->SetArchive(*next);
    archive_ = std::move(next); // nothing refers to the old archive any more
    if (preview_)
        preview_->SetArchiveFile(archive_->Identity());

    archivePath_ = path;
    setWindowTitle(QStringLiteral("Vellumark (") + archivePath_ + QStringLiteral(")"));
    sort_ = SortState {};
    list_->horizontalHeader()->setSortIndicatorShown(false);
    SetProgressPaused(false);
    progress_->setRange(0, ToInt(count));
    progress_->setValue(0);
    statusLabel_->SetLabelText(QString());
    model_->SetItemCount(count);
    if (findBar_->isVisible()) {
        UpdateFindKinds();
        ApplyFilter();
    }
    list_->scrollToTop();
    StartScan();
    return true;
}

void CVellumarkDlg::ShowFindBar()
{
    if (!findBar_->isVisible()) {
        // The bar takes the top of the list's place; the list makes room.
        const QRect list = list_->geometry();
        const int height = findBar_->sizeHint().height();
        constexpr int kGap = 4;
        SetAnchoredGeometry(findBar_, QRect(list.x(), list.y(), list.width(), height), TOP_LEFT, TOP_RIGHT);
        SetAnchoredGeometry(list_,
            QRect(list.x(), list.y() + height + kGap, list.width(), std::max(0, list.height() - height - kGap)),
            TOP_LEFT, BOTTOM_RIGHT);
        UpdateFindKinds();
        findBar_->show();
        findBar_->SetCount(uint32_t(model_->rowCount()), archive_->EntryCount());
    }
    findBar_->numberField()->setFocus();
    findBar_->numberField()->selectAll();
}

void CVellumarkDlg::HideFindBar()
{
    if (!findBar_->isVisible())
        return;
    const QRect bar = findBar_->geometry();
    const QRect list = list_->geometry();
    findBar_->hide();
    SetAnchoredGeometry(list_, QRect(list.x(), bar.y(), list.width(), list.bottom() - bar.y() + 1), TOP_LEFT,
        BOTTOM_RIGHT);
    findBar_->Clear(); // shows every row again
    list_->setFocus();
}

void CVellumarkDlg::UpdateFindKinds()
{
    sinceKindsRefresh_.start();
    uint32_t seen = 0;
    for (const ArchiveEntry& e : archive_->entries()) {
        const int32_t type = LoadContentType(e);
        if (type >= 0 && type < kContentTypeCount)
            seen |= uint32_t(1) << type;
    }
    std::vector<int32_t> kinds;
    for (int32_t type = 0; type < kContentTypeCount; ++type)
        if (type != NotRead && (seen >> type) & 1)
            kinds.push_back(type);
    // By display name, as a user looks them up.
    std::sort(kinds.begin(), kinds.end(), [](int32_t a, int32_t b) { return ContentTypeName(a) < ContentTypeName(b); });
    findBar_->SetKinds(kinds);
}

CVellumarkDlg::ListPlace CVellumarkDlg::CurrentPlace() const
{
    const int top = list_->rowAt(0);
    return {SelectedEntry(), top >= 0 ? archive_->EntryAtRow(model_->DisplayRowOf(top)).index : -1};
}

void CVellumarkDlg::ApplyFilter(std::optional<ListPlace> place)
{
    sinceFilterRefresh_.start();
    const ListPlace keep = place ? *place : CurrentPlace();
    if (!findBar_->isVisible() || findBar_->IsClear()) {
        if (model_->Filtered())
            SetFilterKeepingSelection(std::nullopt, keep);
    } else {
        std::vector<uint32_t> rows;
        if (const std::optional<EntryQuery> query = findBar_->Query())
            FilterDisplayRows(*archive_, *query, rows);
        SetFilterKeepingSelection(std::move(rows), keep);
    }
    findBar_->SetCount(uint32_t(model_->rowCount()), archive_->EntryCount());
}

void CVellumarkDlg::SetFilterKeepingSelection(std::optional<std::vector<uint32_t>> rows, const ListPlace& place)
{
    model_->SetFilter(std::move(rows));
    SelectEntryQuietly(place.selectedEntry);
    // The row at the top stays at the top when it is still shown.
    if (place.topEntry >= 0) {
        const int row = model_->ViewRowOf(uint32_t(LoadDisplayRow(archive_->entries()[size_t(place.topEntry)])));
        if (row >= 0)
            list_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
    }
}

void CVellumarkDlg::OnExportAllShown()
{
    const int shown = model_->rowCount();
    if (shown <= 0)
        return;
    const std::optional<ExportAllChoice> choice = options_.chooseExportAll
        ? options_.chooseExportAll(this, uint32_t(shown))
        : CExportAllDlg::Ask(this, uint32_t(shown), lastExportFolder_);
    if (!choice || choice->folder.isEmpty())
        return;
    lastExportFolder_ = choice->folder;
    const QString caption = QStringLiteral("Export all shown");
    std::error_code ec;
    const std::string folder = choice->folder.toStdString();
    std::filesystem::create_directories(PathFromUtf8(folder), ec);
    if (ec) {
        messageBoxes_.Show(this,
            QStringLiteral("Cannot create %1: %2").arg(choice->folder, QString::fromStdString(ec.message())), caption,
            MessageIcon::Error);
        return;
    }
    // The entries in list order, taken now: the list may be re-sorted or
    // filtered again once the export runs.
    std::vector<uint32_t> entries;
    entries.reserve(size_t(shown));
    for (int row = 0; row < shown; ++row)
        entries.push_back(uint32_t(archive_->EntryAtRow(model_->DisplayRowOf(row)).index));
    BatchExportOptions options;
    options.folder = folder;
    const int format = std::clamp(choice->imageFormat, 0, int(kImageExportFormats.size()) - 1);
    options.imageFormat = &kImageExportFormats[size_t(format)];
    options.rawForImages = false;
    const BatchExportTotals totals = RunBatchExport(this, *archive_, std::move(entries), options, options_.exportUi);
    // Entries the export read first were classified and counted.
    OnScanProgress(0, 0);
    list_->viewport()->update();
    messageBoxes_.Show(this, BatchExportSummary(totals, choice->folder), caption,
        totals.failed > 0 ? MessageIcon::Error : MessageIcon::None);
}

void CVellumarkDlg::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void CVellumarkDlg::dropEvent(QDropEvent* event)
{
    // A file dropped on the list or anywhere outside the status label (which
    // takes a .bmp as its background) is opened as the archive.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenArchive(urls.front().toLocalFile());
}

void CVellumarkDlg::StopScan()
{
    stop_.store(true, std::memory_order_release);
    if (reports_)
        reports_->Close();
    scan_.Join();
}

bool CVellumarkDlg::ScanFinished() const { return scan_.Finished() && (!reports_ || reports_->AllHandled()); }

} // namespace vm
