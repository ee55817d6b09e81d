#pragma once
// Text helpers for registry keys and file names: the UTF conversions and
// Windows-style case-insensitive comparison.

#include "common/Utf.h"

#include <string>
#include <string_view>

namespace vm::unicode {

using vm::Utf16ToUtf8;
using vm::Utf8ToUtf16;

// Simple case folding for comparing names the way Windows does for the
// scripts that occur in registry keys and file names: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic.
char16_t FoldCase(char16_t c);
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

} // namespace vm::unicode
