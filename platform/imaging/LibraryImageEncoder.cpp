// Image encoding through Debian's general libraries, without Qt: PNG through
// the fast path (ISA-L's DEFLATE), JPEG through libjpeg-turbo, TIFF through
// libtiff, and BMP written directly. The window, the batch export and the
// command line all encode through here, so they write the same bytes.

#include "platform/imaging/BmpEncoder.h"
#include "platform/imaging/ImageEncoding.h"
#include "platform/imaging/JpegEncoder.h"
#include "platform/imaging/PngEncoder.h"
#include "platform/imaging/TiffEncoder.h"
#include "preview/model/ExportRules.h"

#include <cstring>

namespace vm {

bool EncodeImage(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error)
{
    encoded.clear();
    if (width == 0 || height == 0 || bgra.size() / 4 / width < height) {
        error = "there is no image";
        return false;
    }
    using Encoder = bool (*)(std::span<const uint8_t>, uint32_t, uint32_t, std::vector<uint8_t>&, std::string&);
    static constexpr struct {
        const char* mimeType;
        Encoder encode;
    } kEncoders[] = {
        {"image/png", EncodePng},
        {"image/bmp", EncodeBmp},
        {"image/jpeg", EncodeJpeg},
        {"image/tiff", EncodeTiff},
    };
    for (const auto& encoder : kEncoders)
        if (std::strcmp(encoder.mimeType, format.mimeType) == 0)
            return encoder.encode(bgra, width, height, encoded, error);
    error = std::string("this system has no encoder for ") + format.mimeType;
    return false;
}

bool ImageEncodingAvailable() { return true; }

} // namespace vm
