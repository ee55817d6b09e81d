#include "browser/model/StatusText.h"

#include "archive/DatArchive.h"

#include <cstdio>

namespace vm {

std::string FormatStatusText(const ArchiveCounters& c, uint32_t entryCount)
{
    auto load = [](const std::atomic<uint32_t>& v) { return v.load(std::memory_order_relaxed); };
    const uint32_t filesRead = load(c.filesRead);
    const double percent = entryCount == 0 ? 0.0 : 100.0 * double(filesRead) / double(entryCount);
    char text[256];
    std::snprintf(text, sizeof text,
        "Files read: %d (%.2f%%) | Textures: %d | Text: %d | Sounds: %d | FFNA: %d | MFTBase: %d | Unknown: %d",
        int(filesRead), percent, int(load(c.textureCount)), int(load(c.textCount)), int(load(c.soundCount)),
        int(load(c.ffnaCount)), int(load(c.mftBaseCount)), int(load(c.unrecognizedCount)));
    return text;
}

} // namespace vm
