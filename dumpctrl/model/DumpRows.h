#pragma once
// The dump as plain text, for the command line: rows laid out like the
// control's columns, built from the control's own cell texts, and the tooltip
// text of one item. Output is UTF-8 that is safe to print: a character cell
// never carries a control character.

#include "common/Utf.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vm {

// Number of rows of FormatDumpRow (0 without items or without a shown
// column). `itemsPerRow` below 1 counts as 1.
int64_t DumpRowCount(std::span<const uint8_t> data, uint32_t style, int itemsPerRow);

// Row `row` (0-based): the shown columns of `style` (DUMP_COL_*) in the
// control's order, address first, each cell text placed as the control places
// it. DUMP_WORDS and DUMP_LITTLE_ENDIAN apply; a partial last row is padded so
// that every column keeps its width. Character cells show `nonPrintable` for
// values below 32 and 126..159 when it is not 0; a cell that would still hold
// a control character or half of a surrogate pair shows U+FFFD, and an empty
// cell (value 0 without a replacement) shows a space. Data longer than
// INT32_MAX bytes is cut there, as the control does.
std::string FormatDumpRow(std::span<const uint8_t> data, uint32_t style, int itemsPerRow, char16_t nonPrintable,
    int64_t row);

// The tooltip text of item `item` for the UTF-8 `format` (directives as in
// the control's tooltip), with "\n" line breaks. nullopt when the item does
// not exist. Any other control character in the text (a character value
// shown without a replacement) shows as U+FFFD; tabs and line feeds stay.
std::optional<std::string> InspectItem(std::span<const uint8_t> data, uint32_t style, int64_t item,
    std::string_view format, char16_t nonPrintable);

} // namespace vm
