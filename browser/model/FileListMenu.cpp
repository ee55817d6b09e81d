#include "browser/model/FileListMenu.h"

namespace vm {

FileListItems FileListMenuItems(bool previewHoldsSelected, bool previewCanExportImage, bool previewCanExportRawData,
    int shownRows)
{
    return {previewHoldsSelected && previewCanExportImage, previewHoldsSelected && previewCanExportRawData,
        shownRows > 0};
}

} // namespace vm
