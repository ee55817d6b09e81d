// extract and extract-all: entry contents as a selection in the list reads
// them (decompressed, classified on the way).

#include "archive/ContentType.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/ImageExport.h"
#include "common/AtomicFile.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace vm::cli {

int RunExtract(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("extract", raw, {{"--index", ""}, {"--output", "-o"}}, exitCode);
    if (!args)
        return exitCode;
    if (args->positional().size() != 1)
        return UsageError("extract", "expected one ARCHIVE");
    auto archive = OpenArchiveOrReport(args->positional()[0]);
    if (!archive)
        return kExitFailure;
    auto index = EntryIndexOption("extract", *args, *archive, exitCode);
    if (!index)
        return exitCode;

    // The list starts in entry order, so row N shows entry N.
    uint32_t size = 0;
    auto content = archive->ReadEntry(*index, true, &size);
    if (!content) {
        const ArchiveEntry& e = archive->entries()[*index];
        std::cerr << "vellumark-cli extract: entry " << *index << " has no content"
                  << (e.contentFlag == 0 ? " (an MFTBase entry)" : " (it cannot be read or decoded)") << "\n";
        return kExitFailure;
    }
    if (auto output = args->Value("--output")) {
        std::string error;
        if (!WriteFileAtomically(*output, content->span(), OverwriteMode::Replace, error)) {
            std::cerr << "vellumark-cli extract: cannot write \"" << *output << "\": " << error << "\n";
            return kExitFailure;
        }
        return kExitOk;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (!content->empty() && std::fwrite(content->data(), 1, content->size(), stdout) != content->size())
        return kExitFailure;
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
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
    std::optional<std::string> imageExtension;
    if (auto format = args->Value("--images")) {
        imageExtension = ImageExtensionForFormat(*format);
        if (!imageExtension)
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
    const OverwriteMode mode = args->Has("--force") ? OverwriteMode::Replace : OverwriteMode::KeepExisting;

    uint32_t written = 0, noContent = 0, existing = 0, failed = 0, images = 0;
    uint64_t bytes = 0;
    const uint32_t count = archive->EntryCount();
    ProgressBar bar("Extracting", count);
    for (uint32_t i = 0; i < count; ++i) {
        bar.Update(i);
        uint32_t size = 0;
        auto content = archive->ReadEntry(i, true, &size);
        if (!content) {
            ++noContent;
            continue;
        }
        const ArchiveEntry& e = archive->entries()[i];
        const std::string base = (std::filesystem::path(*dir) / DefaultExportName(e)).string();
        const std::string path = base + RawExtension(LoadContentType(e));
        std::string error;
        if (WriteFileAtomically(path, content->span(), mode, error)) {
            ++written;
            bytes += content->size();
        } else if (mode == OverwriteMode::KeepExisting && std::filesystem::exists(path, ec)) {
            ++existing;
        } else {
            ++failed;
            bar.Finish();
            std::cerr << "vellumark-cli extract-all: cannot write \"" << path << "\": " << error << "\n";
        }
        if (imageExtension && IsTextureContainerType(LoadContentType(e))) {
            const std::string imagePath = base + *imageExtension;
            if (mode == OverwriteMode::KeepExisting && std::filesystem::exists(imagePath, ec))
                ++existing;
            else if (ExportTextureAsImage(content->span(), imagePath, error))
                ++images;
            else if (!error.empty()) {
                ++failed;
                bar.Finish();
                std::cerr << "vellumark-cli extract-all: cannot write \"" << imagePath << "\": " << error << "\n";
            }
        }
    }
    bar.Update(count);
    bar.Finish();
    std::printf("Extracted %u of %u entries (%llu bytes)", written, count, static_cast<unsigned long long>(bytes));
    if (imageExtension)
        std::printf(" and %u images", images);
    std::printf(" to %s; %u without content, %u already there, %u failed\n", dir->c_str(), noContent, existing,
        failed);
    return failed == 0 ? kExitOk : kExitFailure;
}

} // namespace vm::cli
