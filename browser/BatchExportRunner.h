#pragma once
// Runs an export of many entries for the window: the shared export code on a
// worker thread, behind a window-modal progress dialog that shows entries
// and bytes done and can cancel, while the window keeps painting and the scan
// goes on. When a file's name is taken the user is asked once for the whole
// run: replace all, skip existing, or cancel. What is exported, and the
// summary at the end, are the plan's (browser/model/ExportAllPlan.h).

#include "preview/batch/BatchExport.h"

#include <QString>

#include <functional>
#include <vector>

class QProgressDialog;
class QWidget;

namespace vm {

class DatArchive;

struct BatchExportUi {
    // The question about the first taken name; null: a message box.
    std::function<ExistingChoice(QWidget* owner, const QString& path)> askExisting;
    // Called on the interface thread each time the progress is shown (tests
    // cancel through the dialog here).
    std::function<void(QProgressDialog& dialog, uint32_t done)> onProgress;
};

// Writes `entries` (entry indexes, in list order) as options say. Returns
// once the worker has ended.
BatchExportTotals RunBatchExport(QWidget* owner, DatArchive& archive, std::vector<uint32_t> entries,
    const BatchExportOptions& options, const BatchExportUi& ui);

} // namespace vm
