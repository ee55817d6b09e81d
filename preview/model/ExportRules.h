#pragma once
// The rules of every export, in the window and on the command line, that need
// no window: the image formats (filter text, MIME type, extension and the
// names a user may type), the raw extension of each content type, the
// "<index>_<Type>" file name and the extension check. The save dialog's
// names and paths are UTF-16; the command line's are UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

struct ImageExportFormat {
    const char* filterText;
    const char* pattern;
    const char* mimeType;
    const char* extension;
};

// The image filters in the order offered; filter index i (1-based) is
// kImageExportFormats[i - 1].
extern const std::array<ImageExportFormat, 4> kImageExportFormats;

// The format a filter index the user ended with stands for: 1 PNG, 2 BMP,
// 3 JPEG, 4 TIFF, anything else PNG.
const ImageExportFormat& ImageExportFormatFor(int filterIndex);

// The format a typed name stands for: "png", "bmp", "jpg" or "jpeg", "tif"
// or "tiff", in any case, with or without a leading dot; null otherwise.
const ImageExportFormat* ImageExportFormatByName(std::string_view name);

// The format a file name's extension stands for (the text after the last
// dot of its last path component, as ImageExportFormatByName reads it); null
// when there is no such extension.
const ImageExportFormat* ImageExportFormatForPath(std::string_view path);

struct RawExportFilter {
    const char* filterText;
    const char* pattern;
    const char* extension;
};

// The one filter offered for an entry's raw bytes, by its content type:
// mp3 for Amp and Sound, Text, DDS, and raw for everything else.
const RawExportFilter& RawExportFilterFor(int32_t contentType);

// Capacity of the save dialog's file name field, terminating zero included.
constexpr size_t kFileNameCapacity = 1024;

// "%d_%s" from an entry's 0-based index and its type's display name, for
// example 41_ATEXDXT5: the name every export proposes or writes.
std::string ExportBaseName(int32_t index, int32_t contentType);
std::u16string DefaultExportName(int32_t index, int32_t contentType);

// What the save dialog's file name field starts with: "exported_file" for an
// empty name, otherwise the name cut to fit the field (never in the middle
// of a surrogate pair).
std::u16string InitialFileName(std::u16string_view defaultName);

// The extension check: the text from the path's last dot to its end (the
// whole path when there is no dot) is compared with `extension` character
// by character, with case; when they differ the extension is appended.
// "tree.png" stays, "tree.PNG" becomes "tree.PNG.png", and a dot that only
// a folder name holds ("C:\maps.old\tree") does not count as an extension.
std::u16string WithExportExtension(std::u16string_view path, std::u16string_view extension);

// A plain ASCII text as UTF-16.
std::u16string Utf16(std::string_view ascii);

} // namespace vm
