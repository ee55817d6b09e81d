#pragma once
// Which items of the entry list's "FileList" popup are enabled. Its two
// export commands export what the preview holds, which is the selected entry
// when its selection produced a preview: each is enabled only when the
// preview holds that entry and has something of it to write. "Export all
// shown..." wants a row to export, "Export selected..." and the copies a
// selected row.

namespace vm {

struct FileListItems {
    bool exportImage = false;
    bool exportRawData = false;
    bool exportAllShown = false;
    bool exportSelected = false;
    bool copy = false; // Copy and Copy Index
};

FileListItems FileListMenuItems(bool previewHoldsSelected, bool previewCanExportImage, bool previewCanExportRawData,
    int shownRows, bool rowsSelected);

} // namespace vm
