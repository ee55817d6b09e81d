/*
 * Renders a whole dump by taking the row count once, reserving space for it, and then formatting
 * the rows one at a time in ascending order.
 */
#include "tests/support/AllDumpRows.h"

#include "dumpctrl/model/DumpRows.h"

namespace vm::test {

std::vector<std::string> FormatDumpRows(std::span<const uint8_t> data, uint32_t style, int itemsPerRow,
    char16_t nonPrintable)
{
    std::vector<std::string> rows;
    const int64_t count = DumpRowCount(data, style, itemsPerRow);
    rows.reserve(static_cast<size_t>(count));
    for (int64_t row = 0; row < count; ++row)
        rows.push_back(FormatDumpRow(data, style, itemsPerRow, nonPrintable, row));
    return rows;
}

} // namespace vm::test
