/*
 * Writes one entry to a file by running the batch export on a list of one, then tells from the
 * totals what came of it. The path is not reported by the export but put together again from
 * ExportBaseName and the format's extension, so a change in how the export names files has to be
 * followed here.
 */
#include "browser/model/EntryFiles.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "common/Utf8Path.h"
#include "preview/model/ExportRules.h"

#include <span>

namespace vm {
namespace {

// The folder is the program's own: a name there is an earlier open's file.
class ReplacingObserver : public BatchExportObserver {
public:
    ExistingChoice OnFirstExisting(const std::string&) override { return ExistingChoice::Replace; }
    void OnFailure(const std::string& message) override
    {
        // Keeps the first message only; WriteEntryFile returns it when nothing was written and the
        // entry was not counted as without content.
        if (failure.empty())
            failure = message;
    }
    std::string failure;
};

} // namespace

bool CanOpenEntry(int32_t contentType) { return contentType != MFTBase; }

EntryFile WriteEntryFile(DatArchive& archive, uint32_t index, const std::string& folder)
{
    // Checked first because the entry table is indexed directly further down.
    if (index >= archive.EntryCount())
        return {{}, "no such entry"};
    BatchExportOptions options;
    options.folder = folder;
    options.imageFormat = &kImageExportFormats[0]; // PNG
    options.rawForImages = false;
    options.jobs = 1;
    ReplacingObserver observer;
    const uint32_t entries[] = {index};
    const BatchExportTotals totals = ExportEntries(archive, entries, options, observer);
    // Read now, after the export read (and classified) the entry.
    const ArchiveEntry& entry = archive.entries()[index];
    const int32_t type = LoadContentType(entry);
    const std::string base = Utf8FromPath(PathFromUtf8(folder) / ExportBaseName(entry.index, type));
    // Images are tested first because they take the PNG extension; other content takes the raw
    // extension of its kind.
    if (totals.images > 0)
        return {base + options.imageFormat->extension, {}};
    if (totals.written > 0)
        return {base + RawExportFilterFor(type).extension, {}};
    if (totals.noContent > 0)
        return {{}, "the entry has no content"};
    return {{}, observer.failure.empty() ? std::string("the entry could not be written") : observer.failure};
}

} // namespace vm
