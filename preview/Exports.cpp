/*
 * Runs the two export commands from save dialog to finished file. Each builds a request, lets the
 * dialog choose a path and filter, settles the final name from that choice, and hands a complete
 * block of bytes to one shared writing step. An image is encoded in between, while raw content
 * goes through unchanged. Nothing is kept between calls: the outcome, including the path and
 * filter used, travels back in the result for the caller to report or remember.
 */
#include "preview/Exports.h"

#include "archive/ContentType.h"
#include "common/SafeFileWriter.h"
#include "platform/ImageEncoders.h"
#include "platform/SaveFileDialog.h"
#include "preview/model/ExportRules.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <span>

namespace vm {
namespace {

// The part of the request both exports share. The filter index starts at 1, the first filter, and
// the caller must still add its filters and the rule for the final name.
SaveFileRequest RequestFor(const QString& defaultName, const ExportStart& start)
{
    SaveFileRequest request;
    request.fileName = QString::fromStdU16String(InitialFileName(defaultName.toStdU16String()));
    request.folder = start.folder;
    request.filterIndex = 1;
    // Both exports ask before a file is replaced, and about the name that
    // is really written.
    request.overwritePrompt = true;
    return request;
}

QString WithExtension(const QString& path, const char* extension)
{
    return QString::fromStdU16String(WithExportExtension(path.toStdU16String(), Utf16(extension)));
}

// The image over the matte, opaque; null when the memory cannot be had.
QImage ComposedOver(const QImage& image, const ExportMatte& matte)
{
    // 32-bit rows are never padded, so the pixels are one span.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // A failed conversion leaves a source of 0 by 0, which makes this image null too, so the one
    // check below covers both allocations before any pixel is touched.
    QImage out(source.width(), source.height(), QImage::Format_ARGB32);
    if (source.isNull() || out.isNull())
        return {};
    // Both images have the same size and format, so this one count fits both spans: 10 by 4 pixels
    // at 4 bytes each gives 160.
    const size_t bytes = size_t(source.sizeInBytes());
    if (!ComposeOverMatte(std::span<const uint8_t>(source.constBits(), bytes), uint32_t(source.width()),
            uint32_t(source.height()), matte, std::span<uint8_t>(out.bits(), bytes)))
        return {};
    return out;
}

ExportResult Failure(const QString& path, const QString& reason, int filterIndex)
{
    return {ExportResult::Status::Failed, path, reason, filterIndex};
}

// The protected file goes to the writer as an option, and a refusal or a failed write both come
// back as Failed with the writer's message.
ExportResult WriteExport(const QString& path, std::span<const uint8_t> bytes, std::optional<FileIdentity> archiveFile,
    int filterIndex)
{
    WriteOptions options;
    options.protectedFile = archiveFile;
    // The writer takes UTF-8 on every system (QFile::encodeName would give
    // Windows' ANSI code page, which garbles names outside it).
    const WriteOutcome outcome = WriteFileSafely(path.toStdString(), bytes, options);
    if (!outcome.ok())
        return Failure(path, QString::fromStdString(outcome.message), filterIndex);
    return {ExportResult::Status::Written, path, {}, filterIndex};
}

} // namespace

QString ExportFailureText(const ExportResult& result)
{
    // The path as the system writes it ("\" on Windows).
    return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(result.path), result.reason);
}

ExportResult ExportImage(QWidget* owner, const QImage* image, const QString& defaultName, SaveFileDialog& dialog,
    const ExportMatte& matte, std::optional<FileIdentity> archiveFile, const ExportStart& start)
{
    if (image == nullptr || image->isNull())
        return {};
    SaveFileRequest request = RequestFor(defaultName, start);
    for (const ImageExportFormat& f : kImageExportFormats)
        request.filters.emplace_back(QString::fromUtf8(f.filterText), QString::fromUtf8(f.pattern));
    // The index is 1-based, so 0 or a number past the last format is ignored and the first filter
    // stays selected.
    if (start.filterIndex >= 1 && size_t(start.filterIndex) <= kImageExportFormats.size())
        request.filterIndex = start.filterIndex;
    request.finalPath = [](const QString& path, int filterIndex) {
        return WithExtension(path, ImageExportFormatFor(filterIndex).extension);
    };
    const std::optional<SaveFileChoice> choice = dialog.GetSaveFileName(owner, request);
    // A cancelled dialog gives the default result: NotAsked, with no path and filter index 0.
    if (!choice)
        return {};

    // Encoded in memory first: an image the encoder refuses, or one that
    // does not fit in memory, never touches the file.
    const QString path = request.FinalPath(choice->path, choice->filterIndex);
    const ImageExportFormat& format = ImageExportFormatFor(choice->filterIndex);
    std::vector<uint8_t> encoded;
    std::string error;
    const bool opaqueFormat = QByteArray(format.mimeType) == "image/jpeg";
    const QImage composed = opaqueFormat ? ComposedOver(*image, matte) : QImage();
    const int filter = choice->filterIndex;
    // For other formats the composed image is null on purpose, so null means failure only for
    // JPEG.
    if (opaqueFormat && composed.isNull())
        return Failure(path, QStringLiteral("not enough memory to compose the image over its background"), filter);
    if (!EncodeQImage(opaqueFormat ? composed : *image, QByteArray(format.mimeType), encoded, error))
        return Failure(path, QString::fromStdString(error), filter);
    return WriteExport(path, encoded, archiveFile, filter);
}

ExportResult ExportRawData(const ArchiveEntry& entry, QWidget* owner, const uint8_t* bytes, uint32_t count,
    const QString& defaultName, SaveFileDialog& dialog, std::optional<FileIdentity> archiveFile,
    const ExportStart& start)
{
    const RawExportFilter& filter = RawExportFilterFor(LoadContentType(entry));
    SaveFileRequest request = RequestFor(defaultName, start);
    request.filters.emplace_back(QString::fromUtf8(filter.filterText), QString::fromUtf8(filter.pattern));
    // There is a single filter, so the index is ignored and the extension depends on the content
    // type alone.
    request.finalPath
        = [extension = filter.extension](const QString& path, int) { return WithExtension(path, extension); };
    const std::optional<SaveFileChoice> choice = dialog.GetSaveFileName(owner, request);
    if (!choice)
        return {};
    // Null bytes give an empty span whatever the count says, so the pointer is never read.
    const std::span<const uint8_t> content
        = bytes ? std::span<const uint8_t>(bytes, count) : std::span<const uint8_t>();
    return WriteExport(request.FinalPath(choice->path, choice->filterIndex), content, archiveFile, choice->filterIndex);
}

} // namespace vm
