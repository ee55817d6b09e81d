#pragma once
// The main window's status line, rebuilt from the archive's counters.

#include <cstdint>
#include <string>

namespace vm {

struct ArchiveCounters;

// "Files read: %d (%.2f%%) | Textures: %d | Text: %d | Sounds: %d | FFNA: %d |
// MFTBase: %d | Unknown: %d". With no entries the percentage reads 0.00.
std::string FormatStatusText(const ArchiveCounters& counters, uint32_t entryCount);

} // namespace vm
