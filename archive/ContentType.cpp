/*
 * Turns a content type number into its display name through a table indexed by that number, so the
 * order of the names must follow the enum's values.
 */
#include "archive/ContentType.h"

#include <array>

namespace vm {

std::string_view ContentTypeName(int32_t value)
{
    static constexpr std::array<std::string_view, kContentTypeCount> kNames = {
        "Amp",
        "ATEXDXT1",
        "ATEXDXT2",
        "ATEXDXT3",
        "ATEXDXT4",
        "ATEXDXT5",
        "ATEXDXTN",
        "ATEXDXTA",
        "ATEXDXTL",
        "ATTXDXT1",
        "ATTXDXT3",
        "ATTXDXT5",
        "ATTXDXTN",
        "ATTXDXTA",
        "ATTXDXTL",
        "DDS",
        "FFNA",
        "MFTBase",
        "",
        "Sound",
        "Text",
        "Unknown",
    };
    // Tested before the cast, which would turn -1 into a huge index.
    if (value < 0 || value >= kContentTypeCount)
        return "Unknown";
    return kNames[size_t(value)];
}

} // namespace vm
