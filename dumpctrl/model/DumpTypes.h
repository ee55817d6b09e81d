#pragma once
// Names shared by the dump control's model and widget: the style word, the
// area codes of its cells and the value formats.

#include "common/ViewRect.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vm {

// The control's own style word, kept apart from the widget's window flags.
enum : uint32_t {
    DUMP_COL_ADDR = 0x1,
    DUMP_COL_HEX = 0x2,
    DUMP_COL_DEC = 0x4,
    DUMP_COL_BIN = 0x8,
    DUMP_COL_OCT = 0x10,
    DUMP_COL_ASCII = 0x20,
    DUMP_HDR_ADDR = 0x100,
    DUMP_HDR_HEX = 0x200,
    DUMP_HDR_DEC = 0x400,
    DUMP_HDR_BIN = 0x800,
    DUMP_HDR_OCT = 0x1000,
    DUMP_HDR_ASCII = 0x2000,
    DUMP_SEPARATORS = 0x10000,
    DUMP_WORDS = 0x20000,
    DUMP_COL_TITLES = 0x40000,
    DUMP_READONLY = 0x80000,
    DUMP_DRAG_SELECT = 0x100000,
    DUMP_LITTLE_ENDIAN = 0x200000,
    DUMP_HOT_TRACK = 0x400000,

    DUMP_COL_MASK = 0x3F,
    DUMP_HDR_MASK = 0x3F00,
};

// Style word of a new control: address, hexadecimal and character columns,
// every header cell but octal, hot tracking.
inline constexpr uint32_t kDefaultDumpStyle = 0x402F23;

// Cells of the control. The low four bits give the format (1 address ...
// 6 character); 1..6 are the header band cells, 17..22 the data columns.
enum DumpArea : int {
    AREA_NONE = -1,
    AREA_HDR_ADDR = 1,
    AREA_HDR_HEX = 2,
    AREA_HDR_DEC = 3,
    AREA_HDR_BIN = 4,
    AREA_HDR_OCT = 5,
    AREA_HDR_ASCII = 6,
    AREA_COL_ADDR = 17,
    AREA_COL_HEX = 18,
    AREA_COL_DEC = 19,
    AREA_COL_BIN = 20,
    AREA_COL_OCT = 21,
    AREA_COL_ASCII = 22,
};

// The six formats, in the order used everywhere: columns, header cells,
// digits, titles.
enum ValueFormat : int {
    FMT_ADDRESS = 0,
    FMT_HEX = 1,
    FMT_DEC = 2,
    FMT_BIN = 3,
    FMT_OCT = 4,
    FMT_ASCII = 5,
};
inline constexpr int kFormatCount = 6;

// Names of the formats, used for header labels and column titles.
inline constexpr std::array<std::u16string_view, kFormatCount> kFormatNames
    = {u"Addr", u"Hex", u"Dec", u"Bin", u"Oct", u"Ascii"};

// Digits per format (address, hex, dec, bin, oct, char).
using DumpDigits = std::array<uint8_t, kFormatCount>;

// The two groups of areas: the header band's cells (1..6) and the data
// columns (17..22); value columns are the data columns after the address.
inline constexpr bool IsHeaderArea(int area) { return area >= AREA_HDR_ADDR && area <= AREA_HDR_ASCII; }
inline constexpr bool IsColumnArea(int area) { return area >= AREA_COL_ADDR && area <= AREA_COL_ASCII; }
inline constexpr bool IsValueColumn(int area) { return area > AREA_COL_ADDR && area <= AREA_COL_ASCII; }

inline constexpr int HeaderArea(int format) { return AREA_HDR_ADDR + format; }
inline constexpr int ColumnArea(int format) { return AREA_COL_ADDR + format; }
inline constexpr uint32_t HeaderBit(int format) { return DUMP_HDR_ADDR << format; }
inline constexpr uint32_t ColumnBit(int format) { return DUMP_COL_ADDR << format; }

// Whether `area` is shown under `style`: header cells by their DUMP_HDR_* bit,
// data columns by their DUMP_COL_* bit; every other code is never shown.
inline constexpr bool IsAreaShown(uint32_t style, int area)
{
    if (IsHeaderArea(area))
        return (style & (DUMP_HDR_ADDR << (area - AREA_HDR_ADDR))) != 0;
    if (IsColumnArea(area))
        return (style & (DUMP_COL_ADDR << (area - AREA_COL_ADDR))) != 0;
    return false;
}

} // namespace vm
