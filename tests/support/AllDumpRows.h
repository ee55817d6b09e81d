#pragma once
// Every row of a dump as the command line prints them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm::test {

// FormatDumpRow for each of the DumpRowCount rows, one string per line (no
// line feeds).
std::vector<std::string> FormatDumpRows(std::span<const uint8_t> data, uint32_t style, int itemsPerRow,
    char16_t nonPrintable);

} // namespace vm::test
