#pragma once
// The preview window: a modeless, resizable tool window that shows one
// archive entry, a texture in the image view or anything else in the hex
// dump. It owns whatever it is handed; its context menus choose the image
// background and the dump's columns and header cells, and export the entry.

#include "archive/ArchiveEntry.h"
#include "common/ByteBuffer.h"
#include "common/FileIdentity.h"
#include "platform/CAnchorDialog.h"
#include "platform/MessageBoxService.h"
#include "platform/SaveFileDialog.h"
#include "platform/TextureBitmap.h"
#include "preview/model/ExportMemory.h"
#include "preview/model/PreviewMenuTable.h"
#include "res/ContextMenus.h"

#include <QImage>

class QLabel;

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace vm {

class CDumpCtrl;
class GrowingContent;
class CImagePreviewStatic;
struct ExportResult;
struct ExportStart;
class PreviewDumpTools;
class SoundPlayer;

class CPreviewDlg : public CAnchorDialog {
    Q_OBJECT
public:
    explicit CPreviewDlg(QWidget* parent = nullptr);
    ~CPreviewDlg() override;

    // Builds the window from its template and runs OnInitDialog; the window
    // stays hidden.
    bool Create();
    bool OnInitDialog();

    // Shows a selected entry with what could be read of it: its decoded
    // texture as an image; any other content in the hex dump (a texture
    // that cannot be decoded too, saying so in the title); without content,
    // a line that says why. Exports then act on this entry or do nothing.
    void ShowEntry(const ArchiveEntry& entry, std::optional<ByteBuffer> content, DecodedTexture texture);

    // Image mode: takes the decoded texture and the content. The content
    // also goes to the hidden dump, so that a raw export writes this
    // entry's bytes.
    void ShowImage(DecodedTexture texture, const ArchiveEntry& entry, ByteBuffer content, uint32_t contentSize);
    // Hex mode: takes the content. When it is the content whose start the
    // dump shows while it is decoded (ShowGrowingData), the dump keeps its
    // place in it.
    void ShowData(const ArchiveEntry& entry, ByteBuffer content, uint32_t contentSize);

    // The selected entry is being read and decoded on another thread: what
    // the preview held is released at once (so that it and the next entry
    // never take memory together), the title says that the entry is being
    // decoded and the window shows a line that says so. Exports do nothing
    // until ShowEntry brings the result.
    void ShowDecoding(const ArchiveEntry& entry);
    // While the entry ShowDecoding named is decoded: shows the part of its
    // content that is ready in the hex dump (switching to it the first time)
    // while the rest is decoded. Another entry's content is ignored.
    void ShowGrowingData(const ArchiveEntry& entry, std::shared_ptr<GrowingContent> content);

    // Back to the state before the first entry: nothing held, "Preview".
    void Clear();

    PreviewState state() const { return state_; }
    // Whether the export commands have something of the shown entry to write.
    bool CanExportImage() const { return entry_ && state_ == PreviewState::Image && !texture_.empty(); }
    bool CanExportRawData() const { return entry_ && HoldsContent(); }

    // The menu commands (background, columns, header, exports); false for
    // an identifier that is not one of them.
    bool OnCommand(int id);
    void OnExportImage();
    void OnExportRawData();

    // A fresh menu 130 with the popup for the visible control checked, and
    // that popup; no popup when neither control is visible.
    PopupMenu CreateContextMenu();

    // Where the export commands ask for files; null: the real dialog.
    void SetSaveFileDialog(SaveFileDialog* dialog) { saveDialog_ = dialog; }
    // Where a failed export is shown; null: real message boxes.
    void SetMessageBoxService(MessageBoxService* messageBoxes) { messageBoxes_ = messageBoxes; }
    // The archive the entries come from, which no export may replace.
    void SetArchiveFile(std::optional<FileIdentity> archiveFile) { archiveFile_ = archiveFile; }
    // Where the save dialogs open and the image format they offer first,
    // updated by every export the user did not cancel; null: the dialogs'
    // own start, nothing remembered. `changed` runs after each update.
    void SetExportMemory(ExportMemory* memory, std::function<void()> changed = {})
    {
        exportMemory_ = memory;
        exportMemoryChanged_ = std::move(changed);
    }
    // The geometry (QWidget::saveGeometry) the window takes when it is first
    // shown, instead of a place beside the main window; empty: beside it.
    void SetRememberedGeometry(const QByteArray& geometry) { rememberedGeometry_ = geometry; }
    // Whether the window has been shown (and so has a place of its own).
    bool placed() const { return placed_; }

    CImagePreviewStatic* imageCtrl() const { return imageCtrl_; }
    // Find, copy, go-to, row width and the text view around the dump.
    PreviewDumpTools* dumpTools() const { return dumpTools_; }
    SoundPlayer* soundPlayer() const { return soundPlayer_; }
    // Whether the entry shown is a sound (Sound or Amp) in the hex dump.
    bool ShowsSound() const;
    CDumpCtrl* dumpCtrl() const { return dumpCtrl_; }
    int32_t background() const { return background_; }
    const std::array<bool, kHexCheckCount>& hexChecks() const { return hexChecks_; }
    const std::optional<ArchiveEntry>& entry() const { return entry_; }
    const QImage* image() const { return texture_.bitmap.get(); }
    const ByteBuffer& content() const { return content_; }
    uint32_t contentSize() const { return contentSize_; }

signals:
    // The image background was chosen from the menu.
    void BackgroundChanged(int32_t background);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A hidden preview stops its sound.
    void hideEvent(QHideEvent* event) override;

private:
    void SetTitle();
    void OnBackground(int32_t background);
    void OnHexCheck(int position);
    QString DefaultFileName() const;
    SaveFileDialog& saveDialog() { return saveDialog_ ? *saveDialog_ : qtSaveDialog_; }
    // Tells the user about an export that failed.
    void ReportExport(const ExportResult& result, const QString& caption);
    // Where a save dialog opens, and what it leaves to remember.
    ExportStart StartOfExport(bool image) const;
    void RememberExport(const ExportResult& result, bool image);
    // Puts the window beside its owner the first time it is shown, so that
    // it does not cover the list.
    void PlaceBesideOwner();
    // The number of content bytes that can be handed out safely.
    uint32_t HeldBytes() const;
    bool HoldsContent() const
    {
        return state_ == PreviewState::Image || state_ == PreviewState::Data || state_ == PreviewState::Undecodable;
    }
    // Shows one of the three views and hides the others.
    void ShowView(QWidget* view);
    // Lets go of the texture, the content and the content being decoded,
    // the views first.
    void ReleaseHeld();

    // The views go first (by hand, in the destructor), then the texture
    // (its image before its pixels), then the content.
    ByteBuffer content_;
    DecodedTexture texture_;
    // The content being decoded whose start the dump shows (Decoding only).
    std::shared_ptr<GrowingContent> growing_;
    CDumpCtrl* dumpCtrl_ = nullptr;
    CImagePreviewStatic* imageCtrl_ = nullptr;
    // The line shown for an entry without content.
    QLabel* messageView_ = nullptr;
    // Plays the shown sound entry; its state follows the title.
    SoundPlayer* soundPlayer_ = nullptr;
    PreviewState state_ = PreviewState::Empty;
    PreviewDumpTools* dumpTools_ = nullptr;
    int32_t background_ = int32_t(PreviewBackground::Check);
    std::optional<ArchiveEntry> entry_;
    uint32_t contentSize_ = 0;
    std::array<bool, kHexCheckCount> hexChecks_ {};

    QtSaveFileDialog qtSaveDialog_;
    SaveFileDialog* saveDialog_ = nullptr;
    QtMessageBoxService qtMessageBoxes_;
    MessageBoxService* messageBoxes_ = nullptr;
    std::optional<FileIdentity> archiveFile_;
    ExportMemory* exportMemory_ = nullptr;
    std::function<void()> exportMemoryChanged_;
    QByteArray rememberedGeometry_;
    bool created_ = false;
    bool placed_ = false;
};

} // namespace vm
