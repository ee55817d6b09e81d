// thumbnails: every texture of the archive as a small PNG (texture/Thumbnail.h),
// written through the batch export.

#include "archive/ContentType.h"
#include "browser/model/EntryFilter.h"
#include "cli/BatchExportProgress.h"
#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "common/Utf8Path.h"
#include "preview/batch/BatchExport.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportRules.h"
#include "texture/Thumbnail.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace vm::cli {
namespace {

// The usage message of --size spells this number out, so the two must be changed together.
constexpr uint32_t kMaxThumbnailSize = 4096;

} // namespace

// Validates the options first, then opens the archive, creates the folder, reads every entry to
// learn its kind, and hands the textures to the same batch export that extract-all uses. A usage
// error therefore creates no folder.
int RunThumbnails(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("thumbnails", raw,
        {{"--output", "-o"}, {"--size", ""}, {"--force", "", false}, {"--jobs", ""}}, exitCode);
    if (!args)
        return exitCode;
    auto dir = args->Value("--output");
    if (!dir)
        return UsageError("thumbnails", "-o DIR is required");
    BatchExportOptions options;
    options.folder = *dir;
    options.imageFormat = ImageExportFormatByName("png");
    // extract-all leaves this setting, imagesOnly and thumbnailSize at their defaults; here they
    // turn the batch into one that writes reduced images in place of the raw contents.
    options.rawForImages = false;
    options.imagesOnly = true;
    // Set before --size is looked at, so the option replaces it only when given.
    options.thumbnailSize = kDefaultThumbnailSize;
    if (auto text = args->Value("--size")) {
        auto size = CliArgs::ParseUnsigned(*text);
        // Tested before the cast to uint32_t, so that a huge number is refused instead of being
        // cut down to a small one.
        if (!size || *size == 0 || *size > kMaxThumbnailSize)
            return UsageError("thumbnails", "--size takes a number of pixels from 1 to 4096, not '" + *text + "'");
        options.thumbnailSize = uint32_t(*size);
    }
    if (auto text = args->Value("--jobs")) {
        auto jobs = CliArgs::ParseUnsigned(*text);
        if (!jobs || *jobs == 0 || *jobs > 256)
            return UsageError("thumbnails", "--jobs takes a number from 1 to 256, not '" + *text + "'");
        options.jobs = unsigned(*jobs);
    }

    auto archive = OpenArchiveArgument(*args, exitCode);
    if (!archive)
        return exitCode;
    std::error_code ec;
    // Succeeds for a folder that exists already, so a later run can use the same one.
    std::filesystem::create_directories(PathFromUtf8(*dir), ec);
    if (ec) {
        std::cerr << "vellumark-cli thumbnails: cannot create \"" << *dir << "\": " << ec.message() << "\n";
        return kExitFailure;
    }
    // Which entries are textures is known once they are read.
    RunFullScan(*archive, options.jobs);
    // Asks IsImageEntryType about each kind from 0 up to and including Unknown, the same test that
    // export applies to one entry. A texture kind added within that range is picked up with no
    // change here.
    EntryQuery textures;
    for (int32_t type = 0; type <= Unknown; ++type)
        if (IsImageEntryType(type))
            textures.AddKind(type);
    // Valid only after the scan above: an entry not yet read has no known kind and would be
    // missed.
    const std::vector<uint32_t> entries = MatchingEntries(*archive, textures);

    BatchExportProgress observer("Thumbnails", "thumbnails", uint32_t(entries.size()), args->Has("--force"));
    const BatchExportTotals totals = ExportEntries(*archive, entries, options, observer);
    observer.Finish();
    // Stopped without being cancelled means the export gave up by itself; the totals below are
    // still printed.
    if (totals.stopped && !totals.cancelled)
        std::cerr << "vellumark-cli thumbnails: stopping: every later file would fail the same way\n";
    // Reports totals.images where extract-all reports totals.written, and compares it with the
    // selected textures, not with the entry count of the archive.
    if (!QuietMode())
        std::printf("Wrote %u thumbnails of %u textures (%llu bytes) to %s; %u DDS files in a format not decoded, "
                    "%u already there, %u failed\n",
            totals.images, totals.entries, static_cast<unsigned long long>(totals.bytes), dir->c_str(), totals.noImage,
            totals.existing, totals.failed);
    // DDS files in a format that is not decoded and thumbnails already there do not count as
    // failures, so a run that meets only those returns success.
    return totals.failed == 0 ? kExitOk : kExitFailure;
}

} // namespace vm::cli
