#pragma once
// How the preview window sets up its dump control; shared with the CLI's
// dump command so that both show an entry the same way.

#include "dumpctrl/model/DumpTypes.h"

#include <cstdint>

namespace vm {

// Tooltip format of the preview's dump (directives as in BuildTooltipText).
inline constexpr const char* kPreviewTooltipFormat
    = "Address: %R Hex%n------ Data -------%nHex:%t%H%nDec:%t%D%nOct:%t%O%nBin:%t%B%nAscii:%t%A";

// Replacement character for values that cannot be shown.
inline constexpr char16_t kPreviewNonPrintableChar = u'.';

// The preview turns on separators and read-only and flips the decimal,
// binary and character header cells of the control's default style; it also
// turns on range selection (dragging, Shift with the keys or a click).
constexpr uint32_t PreviewDumpStyle(uint32_t style) { return ((style | 0x90000u) ^ 0x2C00u) | DUMP_DRAG_SELECT; }

} // namespace vm
