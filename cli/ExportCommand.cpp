// export, and the image half of extract-all: texture and DDS entries as image
// files.

#include "archive/ContentType.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/ImageExport.h"
#include "common/Diagnostics.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportRules.h"

#include <iostream>

namespace vm::cli {

bool EncodeEntryImage(std::span<const uint8_t> content, int32_t contentType, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error)
{
    std::optional<TexturePixels> texture = DecodeEntryImage(content, contentType, error);
    if (!texture || texture->width == 0 || texture->height == 0)
        return false;
    return EncodeImage(texture->pixels.span(), texture->width, texture->height, format, encoded, error);
}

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
        if (!EncodeEntryImage(*content, type, *format, encoded, error)) {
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
