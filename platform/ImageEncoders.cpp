#include "platform/ImageEncoders.h"

#include <QImageWriter>

#include <algorithm>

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

bool SaveImageToFile(const QImage& image, const QString& path, const QByteArray& format)
{
    if (image.isNull())
        return false;
    QImageWriter writer(path, format);
    // The writer's error text can read "Unknown error" after a success, so
    // only the result of write() counts.
    return writer.write(image);
}

QByteArray ImageMimeTypeForPath(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (dot < 0 || dot < slash)
        return {};
    const QString extension = path.mid(dot + 1).toLower();
    if (extension == QLatin1String("png"))
        return "image/png";
    if (extension == QLatin1String("bmp"))
        return "image/bmp";
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return "image/jpeg";
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return "image/tiff";
    return {};
}

bool ExportTextureImage(const QImage& image, const std::string& path)
{
    const QString file = QString::fromStdString(path);
    const QByteArray mimeType = ImageMimeTypeForPath(file);
    QByteArray format;
    if (mimeType.isEmpty() || FindEncoderByMimeType(mimeType, &format) < 0)
        return false;
    return SaveImageToFile(image, file, format);
}

} // namespace vm
