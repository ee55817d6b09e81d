#pragma once
// Value reading and every text the dump control shows for a value: the
// formatted value, the cell texts of the six formats and the tooltip text
// expanded from a %-directive format.

#include "dumpctrl/model/DumpTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vm {

// Byte order selector of ReadValue: from the style word, first byte most
// significant, last byte most significant.
enum ByteOrder : int { ORDER_STYLE = 0, ORDER_FIRST_HIGH = 1, ORDER_LAST_HIGH = 2 };

// Bytes per item: 2 with DUMP_WORDS, else 1.
inline constexpr int UnitSize(uint32_t style) { return (style & DUMP_WORDS) ? 2 : 1; }

// The unsigned value of `count` bytes (0 = the unit size, else 1..4) starting
// at the first byte of item `index`. Bytes outside `data` (past its end, or a
// negative index) are never read and count as 0; with no data every value is
// 0.
uint32_t ReadValue(std::span<const uint8_t> data, uint32_t style, int64_t index, int count, int order);

// Text of `value` in one format. `count` (0 = the unit size) sets the width
// of hexadecimal and binary texts. The character format shows the low 16 bits
// as one UTF-16 unit; values below 32 and 126..159 show `nonPrintable`
// instead when that is not 0, and 0 without a replacement gives "".
std::u16string FormatValue(int count, uint32_t value, ValueFormat format, int unitSize, char16_t nonPrintable);

// Text of one cell as drawn in a data column or header cell, framed by
// spaces: " 001A ", " 41 ", "  65 ", " 01000001 ", " 101 ", " A ". For
// FMT_ADDRESS `value` is the address; otherwise it is the item's value.
std::u16string CellText(ValueFormat format, uint32_t value, const DumpDigits& digits, int unitSize,
    char16_t nonPrintable);

// Everything BuildTooltipText needs to know about the control.
struct TooltipSource {
    std::span<const uint8_t> data;
    uint32_t style = 0;
    int addressDigits = 4;
    char16_t nonPrintable = 0;
};

// Expands the tooltip format for item `index`. Directives: % then any of
// "+" (first byte high), "-" (last byte high), "0".."4" (byte count), ended
// by H D O B A (value in that format), R (address), n (line break "\r\n"),
// t (spaces up to the next multiple of 4 on the line); any other character
// ends the directive and is copied.
std::u16string BuildTooltipText(std::u16string_view format, const TooltipSource& source, int64_t index);

} // namespace vm
