#include "preview/Exports.h"

#include "archive/ContentType.h"
#include "common/AtomicFile.h"
#include "platform/ImageEncoders.h"
#include "platform/SaveFileDialog.h"
#include "preview/model/ExportRules.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <new>
#include <span>

namespace vm {
namespace {

SaveFileRequest RequestFor(const QString& defaultName)
{
    SaveFileRequest request;
    request.fileName = QString::fromStdU16String(InitialFileName(defaultName.toStdU16String()));
    request.filterIndex = 1;
    return request;
}

QString WithExtension(const QString& path, const char* extension)
{
    return QString::fromStdU16String(WithExportExtension(path.toStdU16String(), Utf16(extension)));
}

// Encodes in memory, then writes the file through a temporary file beside
// it that replaces `path` only once every byte is written. Encoding first
// also keeps disk errors out of the encoders, some of which lose memory
// when a write fails under them.
bool SaveImageAtomically(const QImage& image, const QString& path, const QByteArray& format)
{
    QByteArray encoded;
    try {
        QBuffer buffer(&encoded);
        if (!buffer.open(QIODevice::WriteOnly))
            return false;
        QImageWriter writer(&buffer, format);
        if (!writer.write(image))
            return false;
    } catch (const std::bad_alloc&) {
        return false; // a huge image whose encoding does not fit in memory
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(encoded.constData()),
        size_t(encoded.size()));
    std::string error;
    return WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes, OverwriteMode::Replace, error);
}

} // namespace

void ExportImage(QWidget* owner, const QImage* image, const QString& defaultName, SaveFileDialog& dialog)
{
    if (image == nullptr || image->isNull())
        return;
    SaveFileRequest request = RequestFor(defaultName);
    for (const ImageExportFormat& f : kImageExportFormats)
        request.filters.emplace_back(QString::fromUtf8(f.filterText), QString::fromUtf8(f.pattern));
    // No overwrite question: an existing file is replaced.
    request.overwritePrompt = false;
    const std::optional<SaveFileChoice> choice = dialog.GetSaveFileName(owner, request);
    if (!choice)
        return;

    const ImageExportFormat& format = ImageExportFormatFor(choice->filterIndex);
    QByteArray encoder;
    if (FindEncoderByMimeType(QByteArray(format.mimeType), &encoder) < 0)
        return;
    SaveImageAtomically(*image, WithExtension(choice->path, format.extension), encoder);
}

void ExportRawData(const ArchiveEntry& entry, QWidget* owner, const uint8_t* bytes, uint32_t count,
    const QString& defaultName, SaveFileDialog& dialog)
{
    const RawExportFilter& filter = RawExportFilterFor(LoadContentType(entry));
    SaveFileRequest request = RequestFor(defaultName);
    request.filters.emplace_back(QString::fromUtf8(filter.filterText), QString::fromUtf8(filter.pattern));
    request.overwritePrompt = true;
    const std::optional<SaveFileChoice> choice = dialog.GetSaveFileName(owner, request);
    if (!choice)
        return;

    const QString path = WithExtension(choice->path, filter.extension);
    const std::span<const uint8_t> content = bytes ? std::span<const uint8_t>(bytes, count) : std::span<const uint8_t>();
    std::string error;
    WriteFileAtomically(QFile::encodeName(path).toStdString(), content, OverwriteMode::Replace, error);
}

} // namespace vm
