/*
 * Lookups and string building that tie formats, content types and file names together. Path lookup
 * strips a path down to its extension and leaves the matching to the name lookup, and the default
 * names are built from the base name, so each rule is kept in one place. Formats and filters are
 * handed out as pointers or references to static data, so callers don't own them.
 */
#include "preview/model/ExportRules.h"

#include "archive/ContentType.h"

#include <algorithm>
#include <cctype>

namespace vm {

// The order is part of the contract: ImageExportFormatFor and ImageExportFormatByName both pick
// entries by position, so a reordered or inserted row must be matched in both.
const std::array<ImageExportFormat, 4> kImageExportFormats = {{
    {"PNG (.png)", "*.png", "image/png", ".png"},
    {"Bitmap (.bmp)", "*.bmp", "image/bmp", ".bmp"},
    {"Jpeg (.jpg)", "*.jpg", "image/jpeg", ".jpg"},
    {"Tiff (.tiff)", "*.tiff", "image/tiff", ".tiff"},
}};

const ImageExportFormat& ImageExportFormatFor(int filterIndex)
{
    if (filterIndex >= 1 && filterIndex <= int(kImageExportFormats.size()))
        return kImageExportFormats[size_t(filterIndex - 1)];
    return kImageExportFormats[0];
}

const ImageExportFormat* ImageExportFormatByName(std::string_view name)
{
    if (!name.empty() && name.front() == '.')
        name.remove_prefix(1);
    std::string lower(name);
    // std::tolower is undefined for negative values other than EOF, so a char above 0x7F has to
    // pass through unsigned char first.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "png")
        return &kImageExportFormats[0];
    if (lower == "bmp")
        return &kImageExportFormats[1];
    if (lower == "jpg" || lower == "jpeg")
        return &kImageExportFormats[2];
    if (lower == "tif" || lower == "tiff")
        return &kImageExportFormats[3];
    return nullptr;
}

const ImageExportFormat* ImageExportFormatForPath(std::string_view path)
{
    // Only the last component is searched for a dot, so "maps.old/tree" yields null instead of
    // trying "old/tree". Both separators count on every platform.
    const size_t slash = path.find_last_of("/\\");
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos)
        return nullptr;
    return ImageExportFormatByName(file.substr(dot + 1));
}

const RawExportFilter& RawExportFilterFor(int32_t contentType)
{
    // Static storage keeps the returned reference valid after the call.
    static constexpr RawExportFilter kMp3 {"mp3 (.mp3)", "*.mp3", ".mp3"};
    static constexpr RawExportFilter kText {"Text (.txt)", "*.txt", ".txt"};
    static constexpr RawExportFilter kDds {"DDS (.dds)", "*.dds", ".dds"};
    static constexpr RawExportFilter kRaw {"raw (.raw)", "*.raw", ".raw"};
    switch (contentType) {
    case Amp:
    case Sound:
        return kMp3;
    case Text:
        return kText;
    case DDS:
        return kDds;
    default:
        return kRaw;
    }
}

// Widens char by char without decoding, so UTF-8 beyond ASCII would come out as wrong characters.
std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string ExportBaseName(int32_t index, int32_t contentType)
{
    return std::to_string(index) + "_" + std::string(ContentTypeName(contentType));
}

std::u16string DefaultExportName(int32_t index, int32_t contentType)
{
    return Utf16(ExportBaseName(index, contentType));
}

std::u16string InitialFileName(std::u16string_view defaultName)
{
    if (defaultName.empty())
        return u"exported_file";
    // One unit is kept back for the terminating zero, leaving at most 1023.
    size_t n = std::min(defaultName.size(), kFileNameCapacity - 1);
    // A high surrogate whose partner was cut off would make the name invalid.
    if (n < defaultName.size() && n > 0 && defaultName[n - 1] >= 0xD800 && defaultName[n - 1] <= 0xDBFF)
        --n;
    return std::u16string(defaultName.substr(0, n));
}

std::u16string WithExportExtension(std::u16string_view path, std::u16string_view extension)
{
    const size_t dot = path.rfind(u'.');
    // Without a dot the tail is the whole path, which cannot equal an extension that starts with
    // one, so "tree" gets ".png" appended.
    const std::u16string_view tail = dot == std::u16string_view::npos ? path : path.substr(dot);
    std::u16string result(path);
    if (tail != extension)
        result += extension;
    return result;
}

} // namespace vm
