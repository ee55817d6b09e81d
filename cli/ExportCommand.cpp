// export, and the image half of extract-all: texture entries as image files
// through the encoders the GUI's image export uses.

#include "archive/ContentType.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/ImageExport.h"

#include <algorithm>
#include <iostream>

#ifdef VELLUMARK_HAVE_IMAGE_EXPORT
#include "platform/ImageEncoders.h"
#include "platform/TextureBitmap.h"
#endif

namespace vm::cli {

std::optional<std::string> ImageExtensionForFormat(const std::string& format)
{
#ifdef VELLUMARK_HAVE_IMAGE_EXPORT
    std::string f = format;
    std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!f.empty() && f[0] == '.')
        f.erase(0, 1);
    if (f == "png" || f == "bmp")
        return "." + f;
    if (f == "jpg" || f == "jpeg")
        return std::string(".jpg");
    if (f == "tif" || f == "tiff")
        return std::string(".tiff");
#else
    (void)format;
#endif
    return std::nullopt;
}

bool ExportTextureAsImage(std::span<const uint8_t> content, const std::string& path, std::string& error)
{
#ifdef VELLUMARK_HAVE_IMAGE_EXPORT
    DecodedTexture texture = DecodeTextureBitmap(content);
    if (texture.empty()) {
        error.clear();
        return false;
    }
    if (!ExportTextureImage(*texture.bitmap, path)) {
        error = "the image could not be written";
        return false;
    }
    return true;
#else
    (void)content;
    (void)path;
    error = "this build has no image encoders";
    return false;
#endif
}

int RunExport(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("export", raw, {{"--index", ""}, {"--output", "-o"}}, exitCode);
    if (!args)
        return exitCode;
    if (args->positional().size() != 1)
        return UsageError("export", "expected one ARCHIVE");
    auto output = args->Value("--output");
    if (!output)
        return UsageError("export", "-o FILE is required");
    const auto dot = output->rfind('.');
    if (dot == std::string::npos || !ImageExtensionForFormat(output->substr(dot + 1)))
        return UsageError("export", "FILE must end in .png, .bmp, .jpg, .jpeg, .tif or .tiff");
    auto archive = OpenArchiveOrReport(args->positional()[0]);
    if (!archive)
        return kExitFailure;
    auto index = EntryIndexOption("export", *args, *archive, exitCode);
    if (!index)
        return exitCode;

    uint32_t size = 0;
    auto content = archive->ReadEntry(*index, true, &size);
    const int32_t type = LoadContentType(archive->entries()[*index]);
    if (!content || !IsTextureContainerType(type)) {
        std::cerr << "vellumark-cli export: entry " << *index << " is not a texture container (type \""
                  << ContentTypeName(type) << "\")\n";
        return kExitFailure;
    }
    std::string error;
    if (!ExportTextureAsImage(content->span().first(std::min<size_t>(size, content->size())), *output, error)) {
        if (error.empty())
            std::cerr << "vellumark-cli export: entry " << *index << " could not be decoded\n";
        else
            std::cerr << "vellumark-cli export: cannot write \"" << *output << "\": " << error << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace vm::cli
