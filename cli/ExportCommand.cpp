// export: a texture entry (texture container or DDS file) as an image file.

#include "archive/ContentType.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "common/Diagnostics.h"
#include "preview/batch/BatchExport.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportRules.h"

#include <iostream>

namespace vm::cli {

// Checks the output name before it reads the entry, so a wrong extension is reported without any
// work on the archive. The image is then encoded completely in memory and written last.
int RunExport(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("export", raw, {{"--index", ""}, {"--output", "-o"}}, exitCode);
    if (!args)
        return exitCode;
    auto output = args->Value("--output");
    if (!output)
        return UsageError("export", "-o FILE is required");
    // Standard output has no extension: the format is PNG there.
    const ImageExportFormat* format = *output == "-" ? &kImageExportFormats[0] : ImageExportFormatForPath(*output);
    if (format == nullptr)
        return UsageError("export", "FILE must end in .png, .bmp, .jpg, .jpeg, .tif or .tiff");
    auto entry = ReadEntryArgument("export", *args, exitCode);
    if (!entry)
        return exitCode;
    // Asked for after ReadEntryArgument, since reading an entry is what classifies it.
    const int32_t type = LoadContentType(entry->archive->entries()[entry->index]);
    if (!IsImageEntryType(type)) {
        std::cerr << "vellumark-cli export: entry " << entry->index << " is not a texture (type \""
                  << ContentTypeName(type) << "\")\n";
        return kExitFailure;
    }
    std::vector<uint8_t> encoded;
    std::string error;
    {
        // Ties messages written during decoding to this entry; the scope closes before the output
        // is written.
        const DiagnosticEntryScope namesEntry(entry->index);
        // An empty error stands for a texture that could not be decoded and gets a general
        // message; otherwise the text gives the reason.
        if (!EncodeEntryImage(type, entry->content, *format, encoded, error)) {
            if (error.empty())
                std::cerr << "vellumark-cli export: entry " << entry->index << " could not be decoded\n";
            else
                std::cerr << "vellumark-cli export: entry " << entry->index << ": " << error << "\n";
            return kExitFailure;
        }
    }
    // The destination is first touched here, so a failed decode leaves an existing file as it was.
    return WriteOutputFile("export", *output, encoded, entry->archive->Identity()) ? kExitOk : kExitFailure;
}

} // namespace vm::cli
