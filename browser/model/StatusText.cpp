#include "browser/model/StatusText.h"

#include "archive/DatArchive.h"

#include <charconv>
#include <cstdio>

namespace vm {

std::string FormatStatusText(const ArchiveCounters& c, uint32_t entryCount)
{
    auto load = [](const std::atomic<uint32_t>& v) { return v.load(std::memory_order_relaxed); };
    const uint32_t filesRead = load(c.filesRead);
    const double percent = entryCount == 0 ? 0.0 : 100.0 * double(filesRead) / double(entryCount);
    // Always with a point: to_chars ignores the user's locale, which
    // printf's %.2f would follow once the program has adopted it.
    char percentText[64];
    const auto end
        = std::to_chars(percentText, percentText + sizeof percentText - 1, percent, std::chars_format::fixed, 2);
    *end.ptr = '\0';
    char text[320];
    std::snprintf(text, sizeof text,
        "Files read: %d (%s%%) | Textures: %d | Text: %d | Sounds: %d | FFNA: %d | MFTBase: %d | Unknown: %d",
        int(filesRead), percentText, int(load(c.textureCount)), int(load(c.textCount)), int(load(c.soundCount)),
        int(load(c.ffnaCount)), int(load(c.mftBaseCount)), int(load(c.unrecognizedCount)));
    return text;
}

} // namespace vm
