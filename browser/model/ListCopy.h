#pragma once
// What the entry list copies to the clipboard: the selected rows with every
// column, tab-separated under a line of headings, as `vellumark-cli list`
// prints them (Ctrl+C); or their 0-based entry indexes, one a line, as the
// command line takes them with --index ("Copy Index").

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

class DatArchive;

// `entries` in the order they are to be copied (the list's).
std::string CopiedRowsText(const DatArchive& archive, const std::vector<uint32_t>& entries);
std::string CopiedIndexesText(const std::vector<uint32_t>& entries);

} // namespace vm
