// Image encoding through Qt's image writers, found by MIME type.

#include "platform/ImageEncoders.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/model/ExportRules.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <limits>
#include <new>

namespace vm {

// Encodes pixels into the bytes of an image file held in memory. EncodeImage checks the
// dimensions, wraps the caller's pixels in a QImage and hands it to EncodeQImage, which looks up
// Qt's format name for the MIME type and lets QImageWriter write to a memory buffer. The output
// vector is filled only after a successful write, so a reported failure leaves it empty with the
// reason in the error string.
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
    QByteArray format;
    if (FindEncoderByMimeType(mimeType, &format) < 0) {
        error = "this system has no encoder for " + mimeType.toStdString();
        return false;
    }
    try {
        // The file is built here first and copied out at the end, so both copies exist briefly.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly)) {
            error = "the image could not be encoded";
            return false;
        }
        QImageWriter writer(&buffer, format);
        // The writer's error text can read "Unknown error" after a success,
        // so only the result of write() counts.
        if (!writer.write(image)) {
            const QString reason = writer.errorString();
            error = "the " + format.toUpper().toStdString() + " encoder refused the image";
            if (!reason.isEmpty() && reason != QLatin1String("Unknown error"))
                error += " (" + reason.toStdString() + ")";
            return false;
        }
        encoded.assign(bytes.constBegin(), bytes.constEnd());
    } catch (const std::bad_alloc&) {
        // Unlike the other failures, this one also gives the vector's capacity back, because
        // memory is short.
        encoded.clear();
        encoded.shrink_to_fit();
        error = "not enough memory to encode the image";
        return false;
    }
    return true;
}

bool EncodeImage(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error)
{
    encoded.clear();
    // Zero sides are ruled out before the division by width. Dividing avoids an overflowing
    // product: 10 x 3 pixels need 120 bytes, and 119 give 119 / 4 / 10 = 2 rows, fewer than 3, so
    // they are refused.
    if (width == 0 || height == 0 || width > uint32_t(std::numeric_limits<int>::max() / 4)
        || bgra.size() / 4 / width < height) {
        error = "there is no image";
        return false;
    }
    // Read-only use: the image wraps the pixels without copying them.
    const QImage image(bgra.data(), int(width), int(height), qsizetype(width) * 4, QImage::Format_ARGB32);
    return EncodeQImage(image, QByteArray(format.mimeType), encoded, error);
}

bool ImageEncodingAvailable() { return true; }

} // namespace vm
