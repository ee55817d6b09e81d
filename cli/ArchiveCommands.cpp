// info, list and scan: what the archive holds, as the main window shows it.

#include "archive/ScanThread.h"
#include "browser/model/EntryColumns.h"
#include "browser/model/EntrySort.h"
#include "browser/model/StatusText.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/JsonReports.h"

#include <cinttypes>
#include <cstdio>

namespace vm::cli {

// Each helper that fails has already printed its message and set exitCode, so the command just
// returns it. After --help that value is 0.
int RunInfo(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("info", raw, {{"--json", "", false}}, exitCode);
    if (!args)
        return exitCode;
    auto archive = OpenArchiveArgument(*args, exitCode);
    if (!archive)
        return exitCode;
    if (args->Has("--json")) {
        // The first positional is sure to exist, as ParseArchiveCommandArgs accepts exactly one.
        PrintInfoJson(args->positional()[0], *archive);
        return kExitOk;
    }
    const ArchiveHeader& h = archive->header();
    std::printf("Archive:          %s\n", args->positional()[0].c_str());
    std::printf("File size:        %" PRIu64 " bytes\n", archive->FileSize());
    std::printf("Magic:            %02X %02X %02X %02X\n", h.bytes[0], h.bytes[1], h.bytes[2], h.bytes[3]);
    std::printf("Sector size:      %d\n", h.SectorSize());
    std::printf("File table at:    %" PRId64 "\n", h.FileTablePosition());
    std::printf("Entries:          %u\n", archive->EntryCount());
    std::printf("Auxiliary list:   %zu records\n", archive->auxList().size());
    return kExitOk;
}

// Parses, scans if asked, sorts, then prints. The steps keep this order so that sorting and
// printing see what the scan found.
int RunList(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("list", raw,
        {{"--scan", "", false}, {"--sort", "", true, true}, {"--desc", "", false}, {"--json", "", false}}, exitCode);
    if (!args)
        return exitCode;

    // Column names are checked before the archive is opened, so a mistyped one is reported as a
    // usage error without reading anything.
    SortState sort;
    std::vector<int> clicks;
    for (const std::string& name : args->Values("--sort")) {
        auto column = EntryColumnFromName(name);
        if (!column)
            return UsageError("list", "unknown column '" + name + "' (use a heading such as Size, or 0 to 6)");
        clicks.push_back(*column);
    }
    auto archive = OpenArchiveArgument(*args, exitCode);
    if (!archive)
        return exitCode;
    if (args->Has("--scan"))
        RunFullScan(*archive);

    // Each --sort is one click on that heading; --desc ends descending.
    for (int column : clicks)
        ApplyColumnClick(sort, column);
    // Without --sort this clicks the column a fresh SortState starts with. A sort that is already
    // descending is left alone.
    if (args->Has("--desc") && !sort.sortDescending)
        ApplyColumnClick(sort, sort.sortColumn);
    // With neither option the rows keep the order the archive gave them.
    if (!clicks.empty() || args->Has("--desc"))
        SortDisplayOrder(*archive, sort);
    if (args->Has("--json")) {
        PrintListJson(*archive);
        return kExitOk;
    }

    std::fputs(EntryListHeadingLine().c_str(), stdout);
    const int32_t sectorSize = archive->header().SectorSize();
    std::string line;
    for (uint32_t row = 0; row < archive->EntryCount(); ++row) {
        // The string is reused for every row and the call below appends to it, so without clearing
        // each line would repeat the rows before it.
        line.clear();
        AppendEntryListLine(line, archive->EntryAtRow(row), sectorSize);
        // Written with fputs, so a percent sign in the text is not taken for a format.
        std::fputs(line.c_str(), stdout);
    }
    return kExitOk;
}

// RunFullScan returns only when the scan has ended, so the counters printed here are final.
int RunScan(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("scan", raw, {{"--jobs", ""}, {"--json", "", false}}, exitCode);
    if (!args)
        return exitCode;
    const std::optional<unsigned> decoders = JobsOption("scan", *args, exitCode);
    // Tests whether there is a value, not whether it is zero: 0 means --jobs was not given and
    // goes on to RunFullScan as every core.
    if (!decoders)
        return exitCode;
    auto archive = OpenArchiveArgument(*args, exitCode);
    if (!archive)
        return exitCode;
    RunFullScan(*archive, *decoders);
    if (args->Has("--json")) {
        PrintScanJson(args->positional()[0], *archive);
        return kExitOk;
    }
    std::printf("%s\n", FormatStatusText(archive->counters(), archive->EntryCount()).c_str());
    return kExitOk;
}

} // namespace vm::cli
