// dump: an entry's bytes as the preview's hex dump shows them.

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "dumpctrl/model/DumpRows.h"
#include "dumpctrl/model/DumpTypes.h"
#include "dumpctrl/model/PreviewDumpSettings.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace vm::cli {

// Checks every option before the archive is opened, so a usage error costs no reading. The options
// become one bit mask, `style`, which both outputs share: a single item as text with --inspect,
// otherwise the whole entry row by row.
int RunDump(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseArchiveCommandArgs("dump", raw,
        {{"--index", ""}, {"--columns", ""}, {"--per-row", ""}, {"--words", "", false}, {"--little-endian", "", false},
            {"--inspect", ""}, {"--format", ""}},
        exitCode);
    if (!args)
        return exitCode;
    uint32_t style = DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII;
    // A given list replaces the default columns instead of adding to them: "hex,ascii" drops the
    // addresses. The names are combined as bits, so their order and repeats make no difference. An
    // empty name, as in "hex,,ascii", is refused as unknown.
    if (auto columns = args->Value("--columns")) {
        style = 0;
        std::istringstream list(*columns);
        for (std::string name; std::getline(list, name, ',');) {
            if (name == "addr")
                style |= DUMP_COL_ADDR;
            else if (name == "hex")
                style |= DUMP_COL_HEX;
            else if (name == "dec")
                style |= DUMP_COL_DEC;
            else if (name == "bin")
                style |= DUMP_COL_BIN;
            else if (name == "oct")
                style |= DUMP_COL_OCT;
            else if (name == "ascii")
                style |= DUMP_COL_ASCII;
            else
                return UsageError("dump", "unknown column '" + name + "' (addr, hex, dec, bin, oct, ascii)");
        }
    }
    // These flags must be added after the column list, which resets `style` to 0 and would wipe
    // them.
    if (args->Has("--words"))
        style |= DUMP_WORDS;
    if (args->Has("--little-endian"))
        style |= DUMP_LITTLE_ENDIAN;
    int perRow = 16;
    if (auto text = args->Value("--per-row")) {
        // The range is checked on the parsed value before it is narrowed to int, so the cast below
        // cannot lose anything.
        auto value = CliArgs::ParseUnsigned(*text);
        if (!value || *value < 1 || *value > 4096)
            return UsageError("dump", "--per-row takes a number from 1 to 4096");
        perRow = int(*value);
    }
    // Kept optional so that item 0 can be told apart from no --inspect at all.
    std::optional<uint64_t> inspect;
    if (auto text = args->Value("--inspect")) {
        inspect = CliArgs::ParseUnsigned(*text);
        if (!inspect)
            return UsageError("dump", "--inspect takes an item number (decimal, or hex with 0x)");
    } else if (args->Has("--format")) {
        return UsageError("dump", "--format goes with --inspect");
    }

    auto entry = ReadEntryArgument("dump", *args, exitCode);
    if (!entry)
        return exitCode;
    // A view into the bytes that `entry` owns, so `entry` has to live until the last row is
    // formatted.
    const std::span<const uint8_t> content = entry->content.span();

    // The item's text replaces the dump, and --per-row has no effect here.
    if (inspect) {
        const std::string format = args->Value("--format").value_or(kPreviewTooltipFormat);
        auto text = InspectItem(content, style, int64_t(*inspect), format, kPreviewNonPrintableChar);
        if (!text) {
            std::cerr << "vellumark-cli dump: item " << *inspect << " does not exist\n";
            return kExitFailure;
        }
        std::printf("%s\n", text->c_str());
        return kExitOk;
    }
    // The count and the rows must come from the same `style` and `perRow`, or the row numbers
    // would not match. Rows are formatted and written one at a time, so the full text is never
    // held in memory. With a count of 0 nothing is printed and the command still succeeds.
    const int64_t rows = DumpRowCount(content, style, perRow);
    for (int64_t row = 0; row < rows; ++row) {
        const std::string line = FormatDumpRow(content, style, perRow, kPreviewNonPrintableChar, row);
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    return kExitOk;
}

} // namespace vm::cli
