#pragma once
// The export commands: the decoded image through an image encoder chosen by
// the save dialog's filter, or an entry's content bytes unchanged. Both ask
// for the file in the save dialog, ask before an existing file is replaced
// (about the name written, extension included), fail without a message and
// never leave a partial file behind. Both return whether a file was written.

#include "archive/ArchiveEntry.h"
#include "preview/model/ExportMatte.h"

#include <QString>

#include <cstdint>

class QImage;
class QWidget;

namespace vm {

class SaveFileDialog;

// Asks for a file with the image filters (PNG first) and saves `image` in
// the chosen filter's format. Nothing happens without an image, on cancel
// or when the format has no encoder. JPEG, which has no alpha, gets the
// image composed over `matte`.
bool ExportImage(QWidget* owner, const QImage* image, const QString& defaultName, SaveFileDialog& dialog,
    const ExportMatte& matte = {});

// Asks for a file with the one filter of the entry's content type (asking
// before an existing file is replaced) and writes the `count` bytes at
// `bytes` unchanged. Zero bytes make an empty file.
bool ExportRawData(const ArchiveEntry& entry, QWidget* owner, const uint8_t* bytes, uint32_t count,
    const QString& defaultName, SaveFileDialog& dialog);

} // namespace vm
