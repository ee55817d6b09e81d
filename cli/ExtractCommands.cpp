// extract and extract-all: entry contents as a selection in the list reads
// them (decompressed, classified on the way).

#include "archive/ContentType.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/ImageExport.h"
#include "common/Diagnostics.h"
#include "common/SafeFileWriter.h"
#include "preview/model/ExportRules.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace vm::cli {
namespace {

// True when a file, folder or link (even one pointing nowhere) has the name.
bool NameIsTaken(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

struct ExtractTotals {
    uint32_t written = 0;
    uint32_t noContent = 0;
    uint32_t existing = 0;
    uint32_t failed = 0;
    uint32_t images = 0;
    uint64_t bytes = 0;
    // A write failed in a way every later file would share (the folder is
    // gone or read-only, the disk is full): the run stops there.
    bool stopped = false;
};

// Writes one output file of extract-all: never through a link planted in the
// output folder, and without replacing what is there unless forced.
void WriteExtracted(const std::string& path, std::span<const uint8_t> bytes, ExistingFile existing,
    ExtractTotals& totals, uint32_t& writtenCounter, ProgressBar& bar)
{
    const WriteOutcome outcome = WriteFileSafely(path, bytes, {existing, LinkPolicy::DoNotFollow});
    switch (outcome.status) {
    case WriteStatus::Written:
        ++writtenCounter;
        totals.bytes += bytes.size();
        return;
    case WriteStatus::AlreadyExists:
        ++totals.existing;
        return;
    case WriteStatus::Failed:
        ++totals.failed;
        bar.Finish();
        std::cerr << "vellumark-cli extract-all: cannot write \"" << path << "\": " << outcome.message << "\n";
        if (IsFolderWideWriteError(outcome.systemError)) {
            std::cerr << "vellumark-cli extract-all: stopping: every later file would fail the same way\n";
            totals.stopped = true;
        }
        return;
    }
}

} // namespace

int RunExtract(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("extract", raw, {{"--index", ""}, {"--output", "-o"}}, exitCode);
    if (!args)
        return exitCode;
    auto opened = OpenArchiveEntry("extract", *args, exitCode);
    if (!opened)
        return exitCode;
    auto content = ReadEntryContent("extract", *opened->archive, opened->index);
    if (!content)
        return kExitFailure;
    const std::string output = args->Value("--output").value_or("-");
    return WriteOutputFile("extract", output, *content) ? kExitOk : kExitFailure;
}

int RunExtractAll(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("extract-all", raw,
        {{"--output", "-o"}, {"--force", "", false}, {"--images", ""}}, exitCode);
    if (!args)
        return exitCode;
    if (args->positional().size() != 1)
        return UsageError("extract-all", "expected one ARCHIVE");
    auto dir = args->Value("--output");
    if (!dir)
        return UsageError("extract-all", "-o DIR is required");
    const ImageExportFormat* imageFormat = nullptr;
    if (auto format = args->Value("--images")) {
        imageFormat = ImageExportFormatByName(*format);
        if (imageFormat == nullptr)
            return UsageError("extract-all", "--images takes png, bmp, jpg or tiff, not '" + *format + "'");
    }
    auto archive = OpenArchiveOrReport(args->positional()[0]);
    if (!archive)
        return kExitFailure;
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec) {
        std::cerr << "vellumark-cli extract-all: cannot create \"" << *dir << "\": " << ec.message() << "\n";
        return kExitFailure;
    }
    const ExistingFile existing = args->Has("--force") ? ExistingFile::Replace : ExistingFile::Keep;

    ExtractTotals totals;
    const uint32_t count = archive->EntryCount();
    ProgressBar bar("Extracting", count);
    for (uint32_t i = 0; i < count && !totals.stopped; ++i) {
        bar.Update(i);
        uint32_t size = 0;
        auto content = archive->ReadEntry(i, true, &size);
        if (!content) {
            ++totals.noContent;
            continue;
        }
        const ArchiveEntry& e = archive->entries()[i];
        const int32_t type = LoadContentType(e);
        const std::string base = (std::filesystem::path(*dir) / ExportBaseName(e.index, type)).string();
        WriteExtracted(base + RawExportFilterFor(type).extension, *content, existing, totals, totals.written, bar);
        if (totals.stopped || imageFormat == nullptr || !IsTextureContainerType(type))
            continue;

        const std::string imagePath = base + imageFormat->extension;
        if (existing == ExistingFile::Keep && NameIsTaken(imagePath)) {
            ++totals.existing;
            continue;
        }
        std::vector<uint8_t> encoded;
        std::string error;
        const DiagnosticEntryScope namesEntry(i);
        if (EncodeTextureImage(*content, *imageFormat, encoded, error)) {
            WriteExtracted(imagePath, encoded, existing, totals, totals.images, bar);
        } else if (!error.empty()) {
            ++totals.failed;
            bar.Finish();
            std::cerr << "vellumark-cli extract-all: entry " << i << ": " << error << "\n";
        }
    }
    bar.Update(count);
    bar.Finish();
    if (!QuietMode()) {
        std::printf("Extracted %u of %u entries (%llu bytes)", totals.written, count,
            static_cast<unsigned long long>(totals.bytes));
        if (imageFormat)
            std::printf(" and %u images", totals.images);
        std::printf(" to %s; %u without content, %u already there, %u failed\n", dir->c_str(), totals.noContent,
            totals.existing, totals.failed);
    }
    return totals.failed == 0 ? kExitOk : kExitFailure;
}

} // namespace vm::cli
