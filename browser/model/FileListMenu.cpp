/*
 * Fills FileListItems by position, so reordering its bool fields would silently enable the wrong
 * items; rowsSelected feeds the last two.
 */
#include "browser/model/FileListMenu.h"

namespace vm {

FileListItems FileListMenuItems(bool previewHoldsSelected, bool previewCanExportImage, bool previewCanExportRawData,
    int shownRows, bool rowsSelected)
{
    return {previewHoldsSelected && previewCanExportImage, previewHoldsSelected && previewCanExportRawData,
        shownRows > 0, rowsSelected, rowsSelected};
}

} // namespace vm
