#pragma once
// The dump control's colours: 0x00BBGGRR values, the slots of its colour
// table, and which slot each part of a paint takes, enabled or disabled.

#include "dumpctrl/model/DumpTypes.h"

#include <cstdint>

namespace vm {

// Colours are 0x00BBGGRR values.
constexpr uint32_t DumpRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// Slots of the control's colour table.
enum class DumpColor : int {
    Text,                  // values, header labels and header values
    Background,            // control background, header value erase, hot frame erase
    EditorText,            // editor text while its value is valid
    EditorBackground,      // editor background while valid
    EditorErrorText,       // editor text while out of range
    EditorErrorBackground, // editor background while out of range
    Selection,             // fill behind selected value cells
    AddressText,           // address column
    Separator,             // separator lines and the title row line
    TitleText,             // column titles
    HotFrame,              // frame around the hot cell
    DisabledText,          // all text and lines while disabled
    DisabledBackground,    // background and title row while disabled
    Count
};
inline constexpr int kDumpColorCount = static_cast<int>(DumpColor::Count);

// The system colours the defaults are taken from.
struct DumpSystemColors {
    uint32_t windowText = 0;
    uint32_t window = 0xFFFFFF;
    uint32_t buttonShadow = 0x808080;
    uint32_t buttonFace = 0xC0C0C0;
};

// While the control is disabled every text and line takes the disabled text
// colour and every background the disabled background.
inline constexpr DumpColor DumpBackgroundColor(bool disabled)
{
    return disabled ? DumpColor::DisabledBackground : DumpColor::Background;
}
inline constexpr DumpColor DumpTextColor(bool disabled) { return disabled ? DumpColor::DisabledText : DumpColor::Text; }
inline constexpr DumpColor DumpSeparatorColor(bool disabled)
{
    return disabled ? DumpColor::DisabledText : DumpColor::Separator;
}
inline constexpr DumpColor DumpTitleColor(bool disabled)
{
    return disabled ? DumpColor::DisabledText : DumpColor::TitleText;
}
// The text of a data column: green addresses, values in the text colour.
inline constexpr DumpColor DumpColumnTextColor(int format, bool disabled)
{
    if (disabled)
        return DumpColor::DisabledText;
    return format == FMT_ADDRESS ? DumpColor::AddressText : DumpColor::Text;
}

} // namespace vm
