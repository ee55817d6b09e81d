#pragma once
// The dump's 0x00BBGGRR colour values as QColors, and back.

#include "dumpctrl/model/DumpColors.h"

#include <QColor>

#include <cstdint>

namespace vm {

inline QColor ToQColor(uint32_t colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}
inline uint32_t ToColorRef(const QColor& c)
{
    return DumpRgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

} // namespace vm
