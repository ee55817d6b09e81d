#pragma once
// The export commands: the decoded image through an image encoder chosen by
// the save dialog's filter, or an entry's content bytes unchanged. Both ask
// for the file in the save dialog, ask before an existing file is replaced
// (about the name written, extension included), never leave a partial file
// behind and never write over the archive being read. Both return what
// became of the export, with the file and the reason when it failed, for
// the caller to show.

#include "archive/ArchiveEntry.h"
#include "common/FileIdentity.h"
#include "preview/model/ExportMatte.h"

#include <QString>

#include <cstdint>
#include <optional>

class QImage;
class QWidget;

namespace vm {

class SaveFileDialog;

struct ExportResult {
    enum class Status {
        NotAsked, // nothing to export, or the user cancelled
        Written,
        Failed,
    };
    Status status = Status::NotAsked;
    // The file chosen (extension included), and for a failure why it was
    // not written: the system's reason, or the encoder's.
    QString path;
    QString reason;
    // The save dialog's filter the user ended with (1-based), once asked.
    int filterIndex = 0;

    bool failed() const { return status == Status::Failed; }
    explicit operator bool() const { return status == Status::Written; }
};

// Where the save dialog opens: in `folder` (empty: the dialog's own
// choice), with the filter `filterIndex` (1-based) selected.
struct ExportStart {
    QString folder;
    int filterIndex = 1;
};

// The message that tells the user about a failed export.
QString ExportFailureText(const ExportResult& result);

// Asks for a file with the image filters (PNG first) and saves `image` in
// the chosen filter's format. Nothing is asked without an image. JPEG, which
// has no alpha, gets the image composed over `matte`. `archiveFile`: the
// file being read, which is refused as a target.
ExportResult ExportImage(QWidget* owner, const QImage* image, const QString& defaultName, SaveFileDialog& dialog,
    const ExportMatte& matte = {}, std::optional<FileIdentity> archiveFile = std::nullopt,
    const ExportStart& start = {});

// Asks for a file with the one filter of the entry's content type (asking
// before an existing file is replaced) and writes the `count` bytes at
// `bytes` unchanged. Zero bytes make an empty file.
ExportResult ExportRawData(const ArchiveEntry& entry, QWidget* owner, const uint8_t* bytes, uint32_t count,
    const QString& defaultName, SaveFileDialog& dialog, std::optional<FileIdentity> archiveFile = std::nullopt,
    const ExportStart& start = {});

} // namespace vm
