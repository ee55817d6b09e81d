#pragma once
// What the dump copies to the clipboard for a range of items: their values
// as hexadecimal text, or their characters as text.

#include <cstdint>
#include <span>
#include <string>

namespace vm {

// Most items a copy takes: a larger selection is refused rather than made
// into a text of gigabytes.
inline constexpr int64_t kMaxCopyItems = int64_t(16) << 20;

// Items first..last (inclusive) as the hexadecimal column shows them,
// upper case and separated by single spaces: "3B 3D 0A"; 16-bit items as
// four digits in the style's byte order. Items outside the data are left out.
std::string CopyHexText(std::span<const uint8_t> data, uint32_t style, int64_t first, int64_t last);

// The same items as text, one character per item (the value as a Latin-1
// character for bytes, as a UTF-16 unit for 16-bit items; surrogate pairs
// are kept, a lone surrogate becomes U+FFFD). Tab, line feed and carriage
// return stay as they are, so copied lines and columns survive; every other
// control character (below 32, 127 to 159) becomes `nonPrintable`, or stays
// as it is when that is 0. Unlike the character column, "~" is copied as "~".
std::u16string CopyCharText(std::span<const uint8_t> data, uint32_t style, int64_t first, int64_t last,
    char16_t nonPrintable);

} // namespace vm
