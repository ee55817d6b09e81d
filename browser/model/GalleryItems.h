#pragma once
// What the gallery shows: every entry the list shows (through its filter, in
// its order) that is an image as its kind says, a texture container or a DDS
// file. Entries the scan has not read yet join once it classifies them.

#include <cstdint>
#include <vector>

namespace vm {

class EntryListRows;

std::vector<uint32_t> GalleryEntries(const EntryListRows& rows);

// The position of `entry` among `items`, or -1.
int64_t GalleryPositionOf(const std::vector<uint32_t>& items, int64_t entry);

} // namespace vm
