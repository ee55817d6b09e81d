// extract and extract-all: entry contents as a selection in the list reads
// them (decompressed, classified on the way).

#include "archive/ContentType.h"
#include "browser/model/EntryFilter.h"
#include "cli/BatchExportProgress.h"
#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "common/Utf8Path.h"
#include "preview/batch/BatchExport.h"
#include "preview/model/ExportRules.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace vm::cli {

int RunExtract(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("extract", raw, {{"--index", ""}, {"--output", "-o"}}, exitCode);
    if (!args)
        return exitCode;
    auto entry = ReadEntryArgument("extract", *args, exitCode);
    if (!entry)
        return exitCode;
    // Without -o the content goes to standard output, which "-" stands for.
    const std::string output = args->Value("--output").value_or("-");
    return WriteOutputFile("extract", output, entry->content, entry->archive->Identity()) ? kExitOk : kExitFailure;
}

// Checks all options before it opens the archive or creates the folder, so a usage error leaves
// nothing behind. After that the order is fixed: open, create the folder, scan if kinds were asked
// for, select, export.
int RunExtractAll(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("extract-all", raw,
        {{"--output", "-o"}, {"--force", "", false}, {"--images", ""}, {"--kind", "", true, true}, {"--id", ""},
            {"--jobs", ""}},
        exitCode);
    if (!args)
        return exitCode;
    auto dir = args->Value("--output");
    if (!dir)
        return UsageError("extract-all", "-o DIR is required");
    BatchExportOptions options;
    options.folder = *dir;
    if (auto text = args->Value("--jobs")) {
        auto jobs = CliArgs::ParseUnsigned(*text);
        // The range is checked before the cast to unsigned, so a value too large for that type
        // cannot wrap round into the accepted range.
        if (!jobs || *jobs == 0 || *jobs > 256)
            return UsageError("extract-all", "--jobs takes a number from 1 to 256, not '" + *text + "'");
        options.jobs = unsigned(*jobs);
    }
    if (auto format = args->Value("--images")) {
        options.imageFormat = ImageExportFormatByName(*format);
        if (options.imageFormat == nullptr)
            return UsageError("extract-all", "--images takes png, bmp, jpg or tiff, not '" + *format + "'");
    }
    // The same selection as the window's find bar: kinds, and an ID.
    EntryQuery query;
    // Repeated options widen the selection, as their bits are joined with OR: --kind Text --kind
    // FFNA takes entries of either kind. One name may also stand for several kinds, such as "All
    // textures".
    for (const std::string& name : args->Values("--kind")) {
        const std::optional<uint32_t> kinds = KindsFromName(name);
        if (!kinds)
            return UsageError("extract-all",
                "unknown kind '" + name
                    + "' (a Type such as Text or ATEXDXT1, NotRead, \"All textures\" or \"All sounds and text\")");
        query.kinds |= *kinds;
    }
    if (auto id = args->Value("--id")) {
        // As the find bar's field reads it.
        std::optional<EntryQuery> number = ParseEntryNumber(*id);
        // A query that chooses by kind alone is refused too, because --id would then add no
        // condition of its own.
        if (!number || number->ChoosesByKindOnly())
            return UsageError("extract-all",
                "--id takes an ID (decimal, or hex with 0x), its start (110*), #N, @N or sizes (size>1M size<4M), "
                "not '"
                    + *id + "'");
        // The parsed query replaces the one built above, so the kinds must be carried over first.
        // With --kind Text --id 0x10, leaving this out would drop the Text condition and select by
        // the ID alone.
        number->kinds = query.kinds;
        query = std::move(*number);
    }

    auto archive = OpenArchiveArgument(*args, exitCode);
    if (!archive)
        return exitCode;
    std::error_code ec;
    // A folder that already exists is not an error; ec is set only when the folder cannot be made
    // or used.
    std::filesystem::create_directories(PathFromUtf8(*dir), ec);
    if (ec) {
        std::cerr << "vellumark-cli extract-all: cannot create \"" << *dir << "\": " << ec.message() << "\n";
        return kExitFailure;
    }
    // Kinds are known once an entry is read: classify everything first.
    if (query.kinds != 0)
        RunFullScan(*archive, 0);
    // Comes after the scan because a selection by kind depends on what the scan found. An empty
    // selection still runs through the export and the closing line.
    std::vector<uint32_t> entries = MatchingEntries(*archive, query);

    // Counts the whole archive, not the selection: 12 files written from a filter that matched 12
    // of 180 entries read "Extracted 12 of 180 entries".
    const uint32_t count = archive->EntryCount();
    BatchExportProgress observer("Extracting", "extract-all", uint32_t(entries.size()), args->Has("--force"));
    const BatchExportTotals totals = ExportEntries(*archive, entries, options, observer);
    observer.Finish();
    // A run that was cancelled is left out, since its stop was not caused by a failing file.
    if (totals.stopped && !totals.cancelled)
        std::cerr << "vellumark-cli extract-all: stopping: every later file would fail the same way\n";
    if (!QuietMode()) {
        // One output line made in up to three calls; the part about images appears only when
        // --images was given.
        std::printf("Extracted %u of %u entries (%llu bytes)", totals.written, count,
            static_cast<unsigned long long>(totals.bytes));
        if (options.imageFormat)
            std::printf(" and %u images", totals.images);
        std::printf(" to %s; %u without content, %u already there, %u failed\n", dir->c_str(), totals.noContent,
            totals.existing, totals.failed);
    }
    // Entries without content and files already there are counted apart and do not make the
    // command fail.
    return totals.failed == 0 ? kExitOk : kExitFailure;
}

} // namespace vm::cli
