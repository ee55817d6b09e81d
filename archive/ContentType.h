#pragma once
// The content kind of an entry and its display name.

#include <cstdint>
#include <string_view>

namespace vm {

enum ContentType : int32_t {
    Amp = 0,
    ATEXDXT1 = 1,
    ATEXDXT2 = 2,
    ATEXDXT3 = 3,
    ATEXDXT4 = 4,
    ATEXDXT5 = 5,
    ATEXDXTN = 6,
    ATEXDXTA = 7,
    ATEXDXTL = 8,
    ATTXDXT1 = 9,
    ATTXDXT3 = 10,
    ATTXDXT5 = 11,
    ATTXDXTN = 12,
    ATTXDXTA = 13,
    ATTXDXTL = 14,
    DDS = 15,
    FFNA = 16,
    MFTBase = 17,
    NotRead = 18,
    Sound = 19,
    Text = 20,
    Unknown = 21,
};

constexpr int32_t kContentTypeCount = 22;

// Display name of a content type value; "" for NotRead, "Unknown" above 21.
std::string_view ContentTypeName(int32_t value);

// The fourteen ATEX/ATTX container kinds that the texture decoder handles.
constexpr bool IsTextureContainerType(int32_t value) { return value >= 1 && value <= 14; }

} // namespace vm
