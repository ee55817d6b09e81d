#include "platform/ImageEncoders.h"

#include "common/SafeFileWriter.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/model/ExportRules.h"

#include <QImageWriter>

#include <span>

namespace vm {

int FindEncoderByMimeType(const QByteArray& mimeType, QByteArray* format)
{
    const QList<QByteArray> mimeTypes = QImageWriter::supportedMimeTypes();
    for (qsizetype i = 0; i < mimeTypes.size(); ++i) {
        if (mimeTypes[i] != mimeType)
            continue;
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mimeType);
        if (formats.isEmpty())
            return -1;
        if (format)
            *format = formats.first();
        return int(i);
    }
    return -1;
}

bool EncodeQImage(const QImage& image, const QByteArray& mimeType, std::vector<uint8_t>& encoded, std::string& error)
{
    encoded.clear();
    if (image.isNull()) {
        error = "there is no image";
        return false;
    }
    const ImageExportFormat* format = nullptr;
    for (const ImageExportFormat& f : kImageExportFormats)
        if (mimeType == f.mimeType)
            format = &f;
    if (format == nullptr) {
        error = "this system has no encoder for " + mimeType.toStdString();
        return false;
    }
    // 32-bit rows are never padded, so the pixels are one span (a shallow
    // copy when the image has this format already).
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) {
        error = "not enough memory to encode the image";
        return false;
    }
    return EncodeImage(std::span<const uint8_t>(argb.constBits(), size_t(argb.sizeInBytes())), uint32_t(argb.width()),
        uint32_t(argb.height()), *format, encoded, error);
}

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
