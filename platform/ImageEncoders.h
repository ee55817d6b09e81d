#pragma once
// Image encoders found by MIME type and used to save decoded textures.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// Position of the encoder for `mimeType` in the list of MIME types this
// system can write (QImageWriter::supportedMimeTypes(), in that order),
// comparing character by character with case; -1 when there is none. On a
// match `*format` receives the format name to write with; otherwise it is
// left untouched.
int FindEncoderByMimeType(const QByteArray& mimeType, QByteArray* format);

// Encodes `image` in memory with the encoder for `mimeType`. On failure
// `error` says why (no encoder, the encoder refused the image, no memory).
bool EncodeQImage(const QImage& image, const QByteArray& mimeType, std::vector<uint8_t>& encoded, std::string& error);

// "image/png", "image/bmp", "image/jpeg" or "image/tiff" for a path ending in
// .png, .bmp, .jpg or .jpeg, .tif or .tiff (in any case); empty otherwise.
QByteArray ImageMimeTypeForPath(const QString& path);

// Saves a decoded texture with the encoder chosen by the file's extension
// (see ImageMimeTypeForPath). False for another extension, a missing
// encoder, an empty image or a failed write. `path` is UTF-8.
bool ExportTextureImage(const QImage& image, const std::string& path);

} // namespace vm
