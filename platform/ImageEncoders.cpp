/*
 * Chooses an image format by file extension, encodes in memory and starts writing the file only
 * once encoding has succeeded.
 */
#include "platform/ImageEncoders.h"

#include "common/SafeFileWriter.h"
#include "preview/model/ExportRules.h"

#include <QFile>

namespace vm {

QByteArray ImageMimeTypeForPath(const QString& path)
{
    const ImageExportFormat* format = ImageExportFormatForPath(path.toStdString());
    return format ? QByteArray(format->mimeType) : QByteArray();
}

bool ExportTextureImage(const QImage& image, const std::string& path)
{
    const ImageExportFormat* format = ImageExportFormatForPath(path);
    std::vector<uint8_t> encoded;
    std::string error;
    // The null test must come first, because the encoder call reads format->mimeType.
    if (format == nullptr || !EncodeQImage(image, QByteArray(format->mimeType), encoded, error))
        return false;
    return WriteFileSafely(path, encoded).ok();
}

} // namespace vm
