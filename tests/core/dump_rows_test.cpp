// The dump as text for the command line: rows placed like the control's
// columns, item inspection through the tooltip text, and the UTF-8 output
// staying printable.

#include "dumpctrl/model/DumpRows.h"
#include "dumpctrl/model/DumpTypes.h"
#include "tests/support/AllDumpRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(DumpRows, TextBufferWithAddressHexAndCharacters)
{
    const std::vector<uint8_t> data = Bytes("Hello, world!\n");
    const auto rows = test::FormatDumpRows(data, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII, 8, u'.');
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::string(" 0000 ") + " 48 65 6C 6C 6F 2C 20 77 " + " Hello, w ");
    // The partial last row keeps every column at its full width.
    EXPECT_EQ(rows[1], std::string(" 0008 ") + " 6F 72 6C 64 21 0A       " + " orld!.   ");
    EXPECT_EQ(DumpRowCount(data, DUMP_COL_HEX, 8), 2);
    EXPECT_EQ(FormatDumpRow(data, DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_ASCII, 8, u'.', 1), rows[1]);
}

TEST(DumpRows, EveryColumnSharesTheFramingSpaces)
{
    const auto rows = test::FormatDumpRows(Bytes("AB"), DUMP_COL_MASK, 2, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::string(" 0000 ") + " 41 42 " + "  65  66 " + " 01000001 01000010 " + " 101 102 " + " AB ");
}

TEST(DumpRows, WordsInEitherOrder)
{
    const std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78, 0x9A}; // the odd byte is no item
    const uint32_t style = DUMP_COL_ADDR | DUMP_COL_HEX | DUMP_COL_DEC | DUMP_WORDS;
    EXPECT_EQ(test::FormatDumpRows(data, style, 2, 0), std::vector<std::string>({" 0000  1234 5678   4660 22136 "}));
    EXPECT_EQ(test::FormatDumpRows(data, style | DUMP_LITTLE_ENDIAN, 2, 0),
        std::vector<std::string>({" 0000  3412 7856  13330 30806 "}));
}

TEST(DumpRows, CharacterCellsStayPrintable)
{
    const std::vector<uint8_t> data = {0x00, 0x1B, 0x7E, 0x7F, 0x80, 0xE9, 0x41};
    // Without a replacement: an empty cell is a space, control characters
    // (escape, delete, C1) become U+FFFD, the rest is UTF-8.
    EXPECT_EQ(test::FormatDumpRows(data, DUMP_COL_ASCII, 7, 0),
        std::vector<std::string>({"  \xEF\xBF\xBD~\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9"
                                  "A "}));
    EXPECT_EQ(test::FormatDumpRows(data, DUMP_COL_ASCII, 7, u'.'),
        std::vector<std::string>({" .....\xC3\xA9"
                                  "A "}));
    // A word value in the surrogate range is no character on its own.
    EXPECT_EQ(test::FormatDumpRows(std::vector<uint8_t> {0xD8, 0x00, 0x20, 0xAC}, DUMP_COL_ASCII | DUMP_WORDS, 2, 0),
        std::vector<std::string>({" \xEF\xBF\xBD\xE2\x82\xAC "}));
    // Word values that would reorder or break the terminal's text: the
    // bidirectional marks, embeddings, overrides and isolates, and the line
    // and paragraph separators.
    for (const uint16_t c : {0x061C, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202E, 0x2066, 0x2069}) {
        const std::vector<uint8_t> word = {uint8_t(c >> 8), uint8_t(c), 0x00, 0x41};
        EXPECT_EQ(test::FormatDumpRows(word, DUMP_COL_ASCII | DUMP_WORDS, 2, 0),
            std::vector<std::string>({" \xEF\xBF\xBD"
                                      "A "}))
            << std::hex << c;
    }
}

TEST(DumpRows, DegenerateRequests)
{
    const std::vector<uint8_t> data = Bytes("abc");
    EXPECT_TRUE(test::FormatDumpRows({}, DUMP_COL_MASK, 16, 0).empty());
    EXPECT_TRUE(test::FormatDumpRows(data, 0, 16, 0).empty());            // no column
    EXPECT_EQ(test::FormatDumpRows(data, DUMP_COL_HEX, 0, 0).size(), 3u); // fewer than 1 per row: 1
    EXPECT_EQ(test::FormatDumpRows(data, DUMP_COL_HEX, 1 << 30, 0), std::vector<std::string>({" 61 62 63 "}));
    EXPECT_EQ(FormatDumpRow(data, DUMP_COL_HEX, 1, 0, 3), "");
    EXPECT_EQ(FormatDumpRow(data, DUMP_COL_HEX, 1, 0, -1), "");
}

TEST(DumpRows, InspectUsesTheTooltipText)
{
    std::vector<uint8_t> data(0x40, 0);
    data[0x1A] = 'A';
    data[0x1B] = 0x1B;
    const char* format = "Address: %R Hex%n------ Data -------%nHex:%t%H%nDec:%t%D%nOct:%t%O%nBin:%t%B%nAscii:%t%A";
    EXPECT_EQ(InspectItem(data, 0, 0x1A, format, u'.'),
        "Address: 001A Hex\n------ Data -------\nHex:    41\nDec:    65\nOct:    101\nBin:    01000001\n"
        "Ascii:  A");
    EXPECT_EQ(InspectItem(data, DUMP_WORDS, 0xD, "%H %-H", 0), "411B 1B41");
    EXPECT_EQ(InspectItem(data, 0, 0x1B, "\xC3\xA9:%A", 0), "\xC3\xA9:\xEF\xBF\xBD");
    EXPECT_EQ(InspectItem(data, 0, 0x40, "%H", 0), std::nullopt);
    EXPECT_EQ(InspectItem(data, DUMP_WORDS, 0x20, "%H", 0), std::nullopt);
    EXPECT_EQ(InspectItem(data, 0, -1, "%H", 0), std::nullopt);
}

TEST(DumpRows, Utf8Conversions)
{
    struct Case {
        std::string_view utf8;
        std::u16string_view utf16;
    };
    const Case cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC", u"A\u00E9\u20AC"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}, {"\xFF", u"\uFFFD"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},                     // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(u"A\u00E9\U0001F600"), "A\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"x"), "\xEF\xBF\xBDx");
}

} // namespace
} // namespace vm
