#pragma once
// UTF-8 <-> UTF-16 for paths, registry strings and dump texts. Ill-formed
// input (a lone surrogate, a malformed or overlong UTF-8 sequence) becomes
// U+FFFD; nothing past the end of the input is read.

#include <string>
#include <string_view>

namespace vm {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace vm
