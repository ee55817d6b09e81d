#pragma once
// Where the preview's save dialogs open and which image format they offer
// first: the folder each of them was last used in and the image format chosen
// last. Empty folders and filter index 1 (PNG) are the dialogs' own start.

#include <string>

namespace vm {

struct ExportMemory {
    // The folders "Export Image..." and "Export Raw Data..." wrote into last.
    std::u16string imageFolder;
    std::u16string rawFolder;
    // The save dialog's image filter index chosen last (1 PNG, 2 BMP,
    // 3 JPEG, 4 TIFF).
    int imageFilter = 1;
};

} // namespace vm
