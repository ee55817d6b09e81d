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

int RunExport(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("export", raw, {{"--index", ""}, {"--output", "-o"}}, exitCode);
    if (!args)
        return exitCode;
    auto output = args->Value("--output");
    if (!output)
        return UsageError("export", "-o FILE is required");
    // Standard output has no extension: the format is PNG there.
    const ImageExportFormat* format = *output == "-" ? &kImageExportFormats[0] : ImageExportFormatForPath(*output);
    if (format == nullptr)
        return UsageError("export", "FILE must end in .png, .bmp, .jpg, .jpeg, .tif or .tiff");
    auto opened = OpenArchiveEntry("export", *args, exitCode);
    if (!opened)
        return exitCode;

    auto content = ReadEntryContent("export", *opened->archive, opened->index);
    if (!content)
        return kExitFailure;
    const int32_t type = LoadContentType(opened->archive->entries()[opened->index]);
    if (!IsImageEntryType(type)) {
        std::cerr << "vellumark-cli export: entry " << opened->index << " is not a texture (type \""
                  << ContentTypeName(type) << "\")\n";
        return kExitFailure;
    }
    std::vector<uint8_t> encoded;
    std::string error;
    {
        const DiagnosticEntryScope namesEntry(opened->index);
        if (!EncodeEntryImage(type, *content, *format, encoded, error)) {
            if (error.empty())
                std::cerr << "vellumark-cli export: entry " << opened->index << " could not be decoded\n";
            else
                std::cerr << "vellumark-cli export: entry " << opened->index << ": " << error << "\n";
            return kExitFailure;
        }
    }
    return WriteOutputFile("export", *output, encoded) ? kExitOk : kExitFailure;
}

} // namespace vm::cli
