#include "preview/CPreviewDlg.h"

#include "archive/ContentType.h"
#include "archive/GrowingContent.h"
#include "dumpctrl/model/PreviewDumpSettings.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "platform/DialogUnits.h"
#include "platform/QtGeometry.h"
#include "platform/TextureBitmap.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/Exports.h"
#include "preview/PreviewDumpTools.h"
#include "preview/SoundPlayer.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportMatte.h"
#include "preview/model/ExportRules.h"
#include "preview/model/ImageCommands.h"
#include "preview/model/ImageMenuTable.h"
#include "preview/model/ImageViewLayout.h"
#include "preview/model/ImageZoom.h"
#include "preview/model/PreviewCommands.h"
#include "res/ContextMenus.h"
#include "res/SoundMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>

#include <climits>

namespace vm {
namespace {

// Template 129, in dialog units.
constexpr QSize kTemplateSize(159, 137);
// The client area OnInitDialog gives the window, in pixels.
constexpr int kClientSide = 258;
// Space between the main window and the preview placed beside it.
constexpr int kOwnerGap = 8;

ArchiveEntry CopyOf(const ArchiveEntry& e)
{
    // Field by field: the type may be written by the scan thread (read the
    // safe way), and what the counters hold of the entry, which it writes
    // under the archive lock, is none of the preview's business.
    ArchiveEntry copy;
    copy.offset = e.offset;
    copy.size = e.size;
    copy.compression = e.compression;
    copy.contentFlag = e.contentFlag;
    copy.subFlags = e.subFlags;
    copy.id = e.id;
    copy.opaque = e.opaque;
    copy.index = e.index;
    StoreContentType(copy, LoadContentType(e));
    StoreDisplayRow(copy, LoadDisplayRow(e));
    return copy;
}

} // namespace

CPreviewDlg::CPreviewDlg(QWidget* parent)
    : CAnchorDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    for (int i = 0; i < kHexCheckCount; ++i)
        hexChecks_[size_t(i)] = kHexCheckItems[size_t(i)].initially;
    setModal(false);
    // The main window stays the active window while selections are shown;
    // the preview only becomes active when the user clicks it.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

CPreviewDlg::~CPreviewDlg()
{
    // The views go before what they show, the image before its pixels.
    delete dumpCtrl_;
    dumpCtrl_ = nullptr;
    delete imageCtrl_;
    imageCtrl_ = nullptr;
    delete messageView_;
    messageView_ = nullptr;
    texture_.Reset();
    content_ = ByteBuffer();
    growing_.reset();
}

bool CPreviewDlg::Create()
{
    if (created_)
        return true;
    created_ = true;
    // Template 129: caption "Preview", the dialog font at 8 points.
    setWindowTitle(QString::fromStdString(PreviewTitle(nullptr)));
    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    resize(MapDialogSize(kTemplateSize, DialogBaseUnitsFor(font())));
    return OnInitDialog();
}

bool CPreviewDlg::OnInitDialog()
{
    const QRect r = rect();

    imageCtrl_ = new CImagePreviewStatic(this);
    imageCtrl_->Create(r, this, IDC_PREVIEW_CONTROL);
    imageCtrl_->SetBorder(true);
    imageCtrl_->SetBackground(background_);

    dumpCtrl_ = new CDumpCtrl(this);
    dumpCtrl_->setGeometry(r);
    dumpCtrl_->setProperty("controlId", IDC_PREVIEW_CONTROL);
    dumpCtrl_->SetBorder(true);
    dumpCtrl_->show();
    dumpCtrl_->SetNonPrintableChar(kPreviewNonPrintableChar);
    dumpCtrl_->SetDumpStyle(PreviewDumpStyle(dumpCtrl_->GetDumpStyle()), false);
    dumpCtrl_->SetTooltipFormat(QString::fromUtf8(kPreviewTooltipFormat), true);

    AddAnchor(dumpCtrl_, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(imageCtrl_, TOP_LEFT, BOTTOM_RIGHT);
    // The title shows the image's size and zoom.
    imageCtrl_->SetZoomListener([this] {
        if (state_ == PreviewState::Image)
            SetTitle();
    });

    dumpTools_ = new PreviewDumpTools(this, dumpCtrl_);

    soundPlayer_ = new SoundPlayer(this);
    connect(soundPlayer_, &SoundPlayer::changed, this, [this] { SetTitle(); });

    // Hidden until an entry without content is selected.
    messageView_ = new QLabel(this);
    messageView_->setObjectName(QStringLiteral("noContent"));
    messageView_->setAlignment(Qt::AlignCenter);
    messageView_->setWordWrap(true);
    messageView_->setMargin(8);
    messageView_->setGeometry(r);
    messageView_->hide();
    AddAnchor(messageView_, TOP_LEFT, BOTTOM_RIGHT);

    // A square client area of 258 pixels at the same place, and never
    // smaller than that.
    resize(kClientSide, kClientSide);
    SetMinTrackSize(size());
    return true;
}

uint32_t CPreviewDlg::HeldBytes() const { return uint32_t(std::min<uint64_t>(contentSize_, content_.size())); }

void CPreviewDlg::ShowView(QWidget* view)
{
    // Every entry shown ends the sound of the one before.
    if (soundPlayer_)
        soundPlayer_->Reset();
    // Shown before the others are hidden, so focus never falls out of the
    // window in between.
    view->show();
    for (QWidget* other :
        {static_cast<QWidget*>(dumpCtrl_), static_cast<QWidget*>(imageCtrl_), static_cast<QWidget*>(messageView_)})
        if (other != view)
            other->hide();
}

void CPreviewDlg::ShowEntry(const ArchiveEntry& entry, std::optional<ByteBuffer> content, DecodedTexture texture)
{
    if (!texture.empty()) {
        ByteBuffer bytes = content ? std::move(*content) : ByteBuffer();
        const uint32_t size = uint32_t(bytes.size());
        ShowImage(std::move(texture), entry, std::move(bytes), size);
        return;
    }
    if (content) {
        const uint32_t size = uint32_t(content->size());
        ShowData(entry, std::move(*content), size);
        if (IsTextureContainerType(LoadContentType(entry))) {
            state_ = PreviewState::Undecodable;
            SetTitle();
        }
        return;
    }
    // Nothing to show: the entry's own state, never the previous entry.
    ShowView(messageView_);
    entry_ = CopyOf(entry);
    state_ = PreviewState::NoContent;
    ReleaseHeld();
    messageView_->setText(QString::fromStdString(NoContentText(*entry_)));
    dumpTools_->OnShowOther();
    SetTitle();
}

void CPreviewDlg::ReleaseHeld()
{
    dumpCtrl_->SetData(nullptr, 0);
    imageCtrl_->SetImage(nullptr);
    texture_.Reset();
    content_ = ByteBuffer();
    contentSize_ = 0;
    growing_.reset();
}

void CPreviewDlg::Clear()
{
    ShowView(dumpCtrl_);
    ReleaseHeld();
    entry_.reset();
    state_ = PreviewState::Empty;
    SetTitle();
}

void CPreviewDlg::ShowDecoding(const ArchiveEntry& entry)
{
    ShowView(messageView_);
    entry_ = CopyOf(entry);
    state_ = PreviewState::Decoding;
    ReleaseHeld();
    messageView_->setText(QString::fromStdString(DecodingText(*entry_)));
    dumpTools_->OnShowOther();
    SetTitle();
}

void CPreviewDlg::ShowGrowingData(const ArchiveEntry& entry, std::shared_ptr<GrowingContent> content)
{
    if (state_ != PreviewState::Decoding || !entry_ || entry_->index != entry.index || !content)
        return;
    const std::span<const uint8_t> ready = content->ReadySpan();
    if (ready.empty())
        return;
    const auto shown = int32_t(std::min<size_t>(ready.size(), INT32_MAX));
    const auto length = int32_t(std::min<size_t>(content->size(), INT32_MAX));
    if (growing_ != content) {
        ShowView(dumpCtrl_);
        growing_ = std::move(content);
        dumpCtrl_->SetData(ready.data(), shown);
        dumpCtrl_->ExtendData(ready.data(), shown, length);
        dumpTools_->OnShowData(entry_->index);
    } else {
        dumpCtrl_->ExtendData(ready.data(), shown, length);
    }
}

void CPreviewDlg::ShowImage(DecodedTexture texture, const ArchiveEntry& entry, ByteBuffer content, uint32_t contentSize)
{
    ShowView(imageCtrl_);
    entry_ = CopyOf(entry);
    state_ = PreviewState::Image;

    // The previous image goes before its pixel memory; the view shows the
    // new one straight away so that it never points at a released image.
    texture_ = std::move(texture);
    imageCtrl_->SetImage(texture_.bitmap.get());
    imageCtrl_->SetTextureVariant(ImageVariantText(content.span(), LoadContentType(*entry_)));

    // The hidden dump holds this entry's bytes too, for "Export Raw Data...".
    dumpCtrl_->SetData(nullptr, 0);
    growing_.reset();
    content_ = std::move(content);
    contentSize_ = contentSize;
    dumpCtrl_->SetData(content_.data(), int32_t(std::min<uint32_t>(HeldBytes(), INT32_MAX)));
    dumpTools_->OnShowOther();

    SetTitle();
    imageCtrl_->update();
    update();
}

void CPreviewDlg::ShowData(const ArchiveEntry& entry, ByteBuffer content, uint32_t contentSize)
{
    // The content whose start the dump already shows, now whole: the dump
    // stays where the user has taken it.
    const bool grown = state_ == PreviewState::Decoding && growing_ && entry_ && entry_->index == entry.index
        && dumpCtrl_->model().Data().data() == content.data();
    ShowView(dumpCtrl_);
    entry_ = CopyOf(entry);
    state_ = PreviewState::Data;
    contentSize_ = contentSize;
    if (!grown)
        dumpCtrl_->SetData(nullptr, 0);
    growing_.reset();
    content_ = std::move(content);
    SetTitle();
    const auto length = int32_t(std::min<uint32_t>(HeldBytes(), INT32_MAX));
    if (grown)
        dumpCtrl_->ExtendData(content_.data(), length, length);
    else
        dumpCtrl_->SetData(content_.data(), length);
    dumpTools_->OnShowData(entry_->index);
}

void CPreviewDlg::SetTitle()
{
    std::string title = PreviewTitle(entry_ ? &*entry_ : nullptr, state_);
    if (state_ == PreviewState::Image && entry_ && texture_.bitmap && imageCtrl_)
        title += ImageTitleSuffix(texture_.bitmap->width(), texture_.bitmap->height(), imageCtrl_->textureVariant(),
            ContentTypeName(LoadContentType(*entry_)), ZoomPercent(imageCtrl_->zoom()));
    if (soundPlayer_)
        title += SoundTitleSuffix(soundPlayer_->state(), soundPlayer_->positionMs(), soundPlayer_->durationMs(),
            soundPlayer_->error().toStdString());
    setWindowTitle(QString::fromStdString(title));
}

bool CPreviewDlg::ShowsSound() const
{
    if (!entry_ || state_ != PreviewState::Data)
        return false;
    const int32_t type = LoadContentType(*entry_);
    return type == Sound || type == Amp;
}

PopupMenu CPreviewDlg::CreateContextMenu()
{
    PopupMenu result;
    result.menu = LoadContextMenus(this);
    if (imageCtrl_ && !imageCtrl_->isHidden()) {
        result.popup = GetSubMenu(result.menu.get(), kImagePopup);
        CheckMenuItem(result.menu.get(), BackgroundCommandFor(background_), true);
        CheckMenuItem(result.menu.get(), ChannelCommandFor(imageCtrl_->channels()), true);
        if (imageCtrl_->fitToWindow())
            CheckMenuItem(result.menu.get(), ID_IMAGE_FITTOWINDOW, true);
        if (entry_ && ImageMenuOffersRawData(LoadContentType(*entry_))) {
            InsertMenuItemsAfter(result.popup, ID_IMAGE_EXPORTIMAGE, ImageRawDataMenuItems());
            EnableMenuItem(result.popup, ID_IMAGE_EXPORTRAWDATA, CanExportRawData());
        }
    } else if ((dumpCtrl_ && !dumpCtrl_->isHidden()) || (dumpTools_ && dumpTools_->TextViewShown())) {
        result.popup = GetSubMenu(result.menu.get(), kHexPopup);
        for (int i = 0; i < kHexCheckCount; ++i)
            if (hexChecks_[size_t(i)])
                CheckMenuItem(result.menu.get(), kHexCheckItems[size_t(i)].command, true);
        dumpTools_->MarkMenu(result.menu.get());
        // Only the start of the content is there while it is decoded.
        if (state_ == PreviewState::Decoding)
            EnableMenuItem(result.menu.get(), ID_HEX_EXPORTRAWDATA, false);
        if (ShowsSound()) {
            const SoundState sound = soundPlayer_->state();
            AddSoundItems(result.popup, sound == SoundState::Loading || sound == SoundState::Playing);
        }
    }
    if (result.popup)
        RouteMenuCommands(result.popup, this, [this](int id) { OnCommand(id); });
    return result;
}

void CPreviewDlg::contextMenuEvent(QContextMenuEvent* event)
{
    PopupMenu menu = CreateContextMenu();
    if (menu.popup)
        TrackPopupMenu(*menu.popup, event->globalPos());
}

bool CPreviewDlg::OnCommand(int id)
{
    if (std::optional<int32_t> background = BackgroundForCommand(id)) {
        OnBackground(*background);
        return true;
    }
    if (std::optional<int> position = HexCheckPosition(id)) {
        OnHexCheck(*position);
        return true;
    }
    if (id == ID_IMAGE_EXPORTIMAGE) {
        OnExportImage();
        return true;
    }
    if (id == ID_HEX_EXPORTRAWDATA || id == ID_IMAGE_EXPORTRAWDATA) {
        OnExportRawData();
        return true;
    }
    if (IsImageViewCommand(id))
        return imageCtrl_->RunCommand(id);
    if (id == ID_SOUND_PLAY) {
        if (ShowsSound())
            soundPlayer_->Play(QByteArray(reinterpret_cast<const char*>(content_.data()), qsizetype(HeldBytes())));
        return true;
    }
    if (id == ID_SOUND_STOP) {
        soundPlayer_->Stop();
        return true;
    }
    return dumpTools_ && dumpTools_->OnCommand(id);
}

void CPreviewDlg::OnBackground(int32_t background)
{
    background_ = background;
    imageCtrl_->SetBackground(background_);
    emit BackgroundChanged(background_);
}

void CPreviewDlg::OnHexCheck(int position)
{
    hexChecks_[size_t(position)] = !hexChecks_[size_t(position)];
    dumpCtrl_->SetDumpStyle(dumpCtrl_->GetDumpStyle() ^ kHexCheckItems[size_t(position)].styleBit, true);
}

QString CPreviewDlg::DefaultFileName() const
{
    return QString::fromStdU16String(DefaultExportName(entry_->index, LoadContentType(*entry_)));
}

void CPreviewDlg::OnExportImage()
{
    if (!CanExportImage())
        return;
    // A format without alpha shows the texture over the background chosen
    // for the view, as the view shows it.
    const ExportMatte matte = MatteForBackground(background_, imageCtrl_->palette().color(QPalette::Button).rgb());
    const ExportResult result = ExportImage(this, texture_.bitmap.get(), DefaultFileName(), saveDialog(), matte,
        archiveFile_, StartOfExport(true));
    RememberExport(result, true);
    ReportExport(result, QStringLiteral("Export Image"));
}

void CPreviewDlg::OnExportRawData()
{
    if (!CanExportRawData())
        return;
    const ExportResult result = ExportRawData(*entry_, this, content_.data(), HeldBytes(), DefaultFileName(),
        saveDialog(), archiveFile_, StartOfExport(false));
    RememberExport(result, false);
    ReportExport(result, QStringLiteral("Export Raw Data"));
}

ExportStart CPreviewDlg::StartOfExport(bool image) const
{
    if (!exportMemory_)
        return {};
    return {QString::fromStdU16String(image ? exportMemory_->imageFolder : exportMemory_->rawFolder),
        image ? exportMemory_->imageFilter : 1};
}

void CPreviewDlg::RememberExport(const ExportResult& result, bool image)
{
    // A file was chosen (written or not): its folder and format are what the
    // user will want next time. A cancel leaves them.
    if (!exportMemory_ || result.status == ExportResult::Status::NotAsked || result.path.isEmpty())
        return;
    const std::u16string folder = QFileInfo(result.path).absolutePath().toStdU16String();
    if (image) {
        exportMemory_->imageFolder = folder;
        exportMemory_->imageFilter = result.filterIndex;
    } else {
        exportMemory_->rawFolder = folder;
    }
    if (exportMemoryChanged_)
        exportMemoryChanged_();
}

void CPreviewDlg::ReportExport(const ExportResult& result, const QString& caption)
{
    if (!result.failed())
        return;
    MessageBoxService& boxes = messageBoxes_ ? *messageBoxes_ : qtMessageBoxes_;
    boxes.Show(this, ExportFailureText(result), caption, MessageIcon::Error);
}

void CPreviewDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog like Esc and the close box: the window hides.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        return;
    }
    CAnchorDialog::keyPressEvent(event);
}

void CPreviewDlg::resizeEvent(QResizeEvent* event)
{
    CAnchorDialog::resizeEvent(event);
    if (dumpTools_)
        dumpTools_->Layout();
}

void CPreviewDlg::showEvent(QShowEvent* event)
{
    CAnchorDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        if (rememberedGeometry_.isEmpty() || !restoreGeometry(rememberedGeometry_))
            PlaceBesideOwner();
    }
}

void CPreviewDlg::hideEvent(QHideEvent* event)
{
    CAnchorDialog::hideEvent(event);
    if (soundPlayer_)
        soundPlayer_->Stop();
}

void CPreviewDlg::PlaceBesideOwner()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner == nullptr || !owner->isVisible() || owner->screen() == nullptr)
        return;
    const QRect o = owner->frameGeometry();
    const QRect avail = owner->screen()->availableGeometry();
    // The frame is not known before the window is first mapped; allow for
    // one like the owner's.
    const int w = width() + std::max(0, o.width() - owner->width());
    const int h = height() + std::max(0, o.height() - owner->height());
    const std::optional<ViewPoint> at = PlaceBeside(ToViewRect(o), w, h, ToViewRect(avail), kOwnerGap);
    if (at)
        move(at->x, at->y);
}

} // namespace vm
