#pragma once
// Saving decoded textures from the window: a QImage handed to the same
// Qt-free encoders as every other export (platform/imaging), and the list of
// Qt's own image writers.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// Position of Qt's image writer for `mimeType` in the list of MIME types Qt
// can write (QImageWriter::supportedMimeTypes(), in that order), comparing
// character by character with case; -1 when there is none. On a match
// `*format` receives the format name to write with; otherwise it is left
// untouched.
int FindEncoderByMimeType(const QByteArray& mimeType, QByteArray* format);

// Encodes `image` in memory as `mimeType` ("image/png", "image/bmp",
// "image/jpeg" or "image/tiff") through EncodeImage. On failure `error`
// says why (no such format, the encoder refused the image, no memory).
bool EncodeQImage(const QImage& image, const QByteArray& mimeType, std::vector<uint8_t>& encoded, std::string& error);

// "image/png", "image/bmp", "image/jpeg" or "image/tiff" for a path ending in
// .png, .bmp, .jpg or .jpeg, .tif or .tiff (in any case); empty otherwise.
QByteArray ImageMimeTypeForPath(const QString& path);

// Saves a decoded texture with the encoder chosen by the file's extension
// (see ImageMimeTypeForPath). False for another extension, an empty image,
// an image the encoder refuses or a failed write. `path` is UTF-8.
bool ExportTextureImage(const QImage& image, const std::string& path);

} // namespace vm
