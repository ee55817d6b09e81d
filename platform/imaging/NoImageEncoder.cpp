// Builds without Qt and without GDI+ (the Qt-free core on Linux) encode no
// images; the command line says so instead of writing a file.

#include "platform/imaging/ImageEncoding.h"

namespace vm {

bool EncodeImage(std::span<const uint8_t>, uint32_t, uint32_t, const ImageExportFormat&, std::vector<uint8_t>& encoded,
    std::string& error)
{
    encoded.clear();
    error = "this build has no image encoders";
    return false;
}

bool ImageEncodingAvailable() { return false; }

} // namespace vm
