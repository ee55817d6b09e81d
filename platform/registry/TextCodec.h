#pragma once
// UTF-8 <-> UTF-16 for paths and registry strings. Ill-formed input (lone
// surrogates, bad UTF-8 sequences) becomes U+FFFD; nothing is dropped silently
// past the end of the input.

#include <string>
#include <string_view>

namespace vm::unicode {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Simple case folding for comparing names the way Windows does for the
// scripts that occur in registry keys and file names: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic.
char16_t FoldCase(char16_t c);
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

} // namespace vm::unicode
