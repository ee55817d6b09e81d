// Value reading, value texts, cell texts and tooltip expansion of the dump
// control.

#include "dumpctrl/model/DumpFormat.h"
#include "dumpctrl/model/DumpLayout.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <string>
#include <vector>

namespace vm {
namespace {

// Widens an ASCII string one char at a time, so results from snprintf and bitset can be compared
// with UTF-16 texts. The copy ends at the terminating zero, so a text with an embedded zero cannot
// be built this way.
std::u16string U16(const char* ascii)
{
    std::u16string out;
    // The cast to unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed; 0xE9 would otherwise widen to 0xFFE9.
    for (const char* p = ascii; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// Checks all 256 byte values against texts produced independently by the C and C++ libraries. The
// byte count of 0 leaves the width to the unit size, here 1, so hex and address give two digits
// and binary gives eight, while decimal and octal come without padding.
TEST(DumpFormat, EveryByteInEveryRadix)
{
    char buffer[16];
    for (uint32_t v = 0; v < 256; ++v) {
        std::snprintf(buffer, sizeof buffer, "%02X", v);
        EXPECT_EQ(FormatValue(0, v, FMT_HEX, 1, 0), U16(buffer));
        EXPECT_EQ(FormatValue(0, v, FMT_ADDRESS, 1, 0), U16(buffer));
        std::snprintf(buffer, sizeof buffer, "%u", v);
        EXPECT_EQ(FormatValue(0, v, FMT_DEC, 1, 0), U16(buffer));
        std::snprintf(buffer, sizeof buffer, "%o", v);
        EXPECT_EQ(FormatValue(0, v, FMT_OCT, 1, 0), U16(buffer));
        EXPECT_EQ(FormatValue(0, v, FMT_BIN, 1, 0), U16(std::bitset<8>(v).to_string().c_str()));

        // The character format replaces below 32 and 126..159 (126, not
        // 127), and shows everything else as the character itself.
        const bool replaced = v < 32 || (v >= 126 && v <= 159);
        EXPECT_EQ(FormatValue(0, v, FMT_ASCII, 1, u'.'), replaced ? u"." : std::u16string(1, char16_t(v))) << v;
        // A replacement of 0 switches replacing off: control characters come out as themselves,
        // and value 0 alone gives an empty text.
        EXPECT_EQ(FormatValue(0, v, FMT_ASCII, 1, 0), v == 0 ? u"" : std::u16string(1, char16_t(v))) << v;
    }
}

// The first argument is the byte count and the fourth is the unit size that a count of 0 falls
// back to. That is why (2, 0x1234, unit 1) and (0, 0x1234, unit 2) both give two binary groups.
TEST(DumpFormat, WiderValues)
{
    EXPECT_EQ(FormatValue(0, 0x1234, FMT_HEX, 2, 0), u"1234");
    EXPECT_EQ(FormatValue(2, 0x1234, FMT_BIN, 1, 0), u"00010010-00110100");
    EXPECT_EQ(FormatValue(0, 0x1234, FMT_BIN, 2, 0), u"00010010-00110100");
    EXPECT_EQ(FormatValue(3, 0x10203, FMT_BIN, 1, 0), u"00000001-00000010-00000011");
    EXPECT_EQ(FormatValue(4, 0x01020304, FMT_BIN, 1, 0), u"00000001-00000010-00000011-00000100");
    EXPECT_EQ(FormatValue(4, 0xDEADBEEF, FMT_HEX, 1, 0), u"DEADBEEF");
    EXPECT_EQ(FormatValue(1, 0x1234, FMT_HEX, 1, 0), u"1234"); // never truncated
    // The count sets a minimum width: three bytes pad 0x1A to six digits.
    EXPECT_EQ(FormatValue(3, 0x1A, FMT_ADDRESS, 1, 0), u"00001A");
    EXPECT_EQ(FormatValue(0, 0x1234, FMT_OCT, 2, 0), u"11064");
    // Decimal is signed 32-bit.
    EXPECT_EQ(FormatValue(4, 0x80000000, FMT_DEC, 1, 0), u"-2147483648");
    EXPECT_EQ(FormatValue(4, 0xFFFFFFFF, FMT_DEC, 1, 0), u"-1");
    EXPECT_EQ(FormatValue(4, 0xFFFFFFFF, FMT_OCT, 1, 0), u"37777777777");
    // The character format takes the low 16 bits.
    EXPECT_EQ(FormatValue(0, 0x20AC, FMT_ASCII, 2, 0), u"\u20AC");
    EXPECT_EQ(FormatValue(4, 0x10041, FMT_ASCII, 1, 0), u"A");
    EXPECT_EQ(FormatValue(4, 0x30000, FMT_ASCII, 1, 0), u"");
    // The replacement test looks at the same low 16 bits: 0x30000 is not zero, but its low half
    // is, so it counts as a control character.
    EXPECT_EQ(FormatValue(4, 0x30000, FMT_ASCII, 1, u'.'), u".");
}

// A cell is the value right-aligned to its column's digit count, with a space on both sides.
// Decimal bytes have three digits, so 7 becomes two padding spaces plus "7" between the outer two.
TEST(DumpFormat, CellTexts)
{
    const DumpDigits bytes = ComputeDigits(256, false);
    EXPECT_EQ(CellText(FMT_ADDRESS, 0x1A, bytes, 1, 0), u" 001A ");
    EXPECT_EQ(CellText(FMT_HEX, 0x41, bytes, 1, 0), u" 41 ");
    EXPECT_EQ(CellText(FMT_DEC, 0x41, bytes, 1, 0), u"  65 ");
    EXPECT_EQ(CellText(FMT_BIN, 0x41, bytes, 1, 0), u" 01000001 ");
    EXPECT_EQ(CellText(FMT_OCT, 0x41, bytes, 1, 0), u" 101 ");
    EXPECT_EQ(CellText(FMT_ASCII, 0x41, bytes, 1, 0), u" A ");
    EXPECT_EQ(CellText(FMT_DEC, 7, bytes, 1, 0), u"   7 ");
    EXPECT_EQ(CellText(FMT_DEC, 255, bytes, 1, 0), u" 255 ");
    EXPECT_EQ(CellText(FMT_OCT, 255, bytes, 1, 0), u" 377 ");
    EXPECT_EQ(CellText(FMT_ASCII, 0, bytes, 1, 0), u"  "); // no replacement: empty
    EXPECT_EQ(CellText(FMT_ASCII, 0, bytes, 1, u'.'), u" . ");

    // Five address digits: formatted with six, the first dropped.
    const DumpDigits five = ComputeDigits(0x10001, false);
    EXPECT_EQ(CellText(FMT_ADDRESS, 0x1A, five, 1, 0), u" 0001A ");
    // 0x10000 is the highest address for 0x10001 items. Six digits give "010000", so dropping the
    // first loses just a zero.
    EXPECT_EQ(CellText(FMT_ADDRESS, 0x10000, five, 1, 0), u" 10000 ");
    // Without items the highest address is -1, which yields 12 address digits, and address 0 is
    // padded to all of them.
    const DumpDigits empty = ComputeDigits(0, false);
    EXPECT_EQ(CellText(FMT_ADDRESS, 0, empty, 1, 0), u" 000000000000 ");

    const DumpDigits words = ComputeDigits(16, true);
    EXPECT_EQ(CellText(FMT_HEX, 0x1234, words, 2, 0), u" 1234 ");
    EXPECT_EQ(CellText(FMT_DEC, 0x1234, words, 2, 0), u"  4660 ");
    EXPECT_EQ(CellText(FMT_DEC, 0xFFFF, words, 2, 0), u" 65535 ");
    EXPECT_EQ(CellText(FMT_OCT, 0xFFFF, words, 2, 0), u" 177777 ");
    // The word column is 17 characters wide in binary: 16 digits and the dash between the bytes.
    EXPECT_EQ(CellText(FMT_BIN, 0x1234, words, 2, 0), u" 00010010-00110100 ");
}

// The index counts units of the style, so with DUMP_WORDS index 1 starts at byte 2. A count of 0
// reads one unit, and an explicit order overrides the style's endianness.
TEST(DumpFormat, ReadValueByCountAndOrder)
{
    // Five bytes leave word 2 with a first byte but no second, which exercises a unit cut off by
    // the end.
    const std::vector<uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A};
    struct Case {
        uint32_t style;
        int64_t index;
        int count, order;
        uint32_t value;
    };
    const Case cases[] = {
        {0, 0, 0, ORDER_STYLE, 0x12},
        {DUMP_LITTLE_ENDIAN, 1, 0, ORDER_STYLE, 0x34}, // one byte: order does not matter
        {0, 0, 2, ORDER_STYLE, 0x1234},
        {DUMP_LITTLE_ENDIAN, 0, 2, ORDER_STYLE, 0x3412},
        {DUMP_LITTLE_ENDIAN, 0, 2, ORDER_FIRST_HIGH, 0x1234},
        {0, 0, 2, ORDER_LAST_HIGH, 0x3412},
        {0, 1, 4, ORDER_FIRST_HIGH, 0x3456789A},
        {0, 1, 4, ORDER_LAST_HIGH, 0x9A785634},
        {DUMP_WORDS, 1, 0, ORDER_STYLE, 0x5678},
        {DUMP_WORDS | DUMP_LITTLE_ENDIAN, 1, 0, ORDER_STYLE, 0x7856},
        {DUMP_WORDS, 0, 4, ORDER_STYLE, 0x12345678},
        {DUMP_WORDS, 1, 1, ORDER_STYLE, 0x56}, // count 1 takes the word's first byte
        // Past the end: missing bytes are not read and count as zero.
        {0, 3, 4, ORDER_FIRST_HIGH, 0x789A0000},
        {0, 4, 4, ORDER_LAST_HIGH, 0x0000009A},
        {DUMP_WORDS, 2, 0, ORDER_STYLE, 0x9A00},
        {0, 5, 0, ORDER_STYLE, 0},
        {0, -1, 4, ORDER_STYLE, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadValue(bytes, c.style, c.index, c.count, c.order), c.value)
            << "style " << c.style << " index " << c.index << " count " << c.count << " order " << c.order;
    }
    EXPECT_EQ(ReadValue({}, 0, 0, 4, ORDER_STYLE), 0u);
}

// Holds 64 bytes with "ABCD" at 0x1A, the default index, and a nonzero last byte. Style 0 makes
// the items single bytes read first byte high.
class DumpTooltip : public ::testing::Test {
protected:
    DumpTooltip()
    {
        bytes.assign(0x40, 0);
        bytes[0x1A] = 0x41;
        bytes[0x1B] = 0x42;
        bytes[0x1C] = 0x43;
        bytes[0x1D] = 0x44;
        bytes[0x3F] = 0xFE;
        source.data = bytes;
        source.style = 0;
        source.addressDigits = 4;
        source.nonPrintable = u'.';
    }

    // The source is read at each call, so a test can change a field such as addressDigits between
    // two expansions.
    std::u16string Expand(std::u16string_view format, int64_t index = 0x1A) const
    {
        return BuildTooltipText(format, source, index);
    }

    std::vector<uint8_t> bytes;
    TooltipSource source;
};

// Tab stops lie every four columns: "Hex:" already ends on one and moves on to column 8, and
// "Ascii:" gets two spaces to reach the same column.
TEST_F(DumpTooltip, PreviewFormatGivesSevenLines)
{
    EXPECT_EQ(Expand(u"Address: %R Hex%n------ Data -------%nHex:%t%H%nDec:%t%D%nOct:%t%O%nBin:%t%B%nAscii:%t%A"),
        u"Address: 001A Hex\r\n"
        u"------ Data -------\r\n"
        u"Hex:    41\r\n"
        u"Dec:    65\r\n"
        u"Oct:    101\r\n"
        u"Bin:    01000001\r\n"
        u"Ascii:  A");
}

// A directive is a percent sign, optional order signs and a count, then a letter. A count on %R
// widens the address but does not shorten it: %2R stays "001A", %4R gives eight digits. Reading
// does not advance the index, so %A%A shows the same item twice.
TEST_F(DumpTooltip, Directives)
{
    struct Case {
        std::u16string_view format;
        std::u16string_view text;
    };
    const Case cases[] = {
        {u"", u""},
        {u"%%", u"%"},
        {u"%x", u"x"},
        {u"abc%", u"abc"}, // an open directive at the end adds nothing
        {u"%4-", u""},
        {u"%5H", u"5H"}, // 5..9 end the directive and are copied
        {u"%4H", u"41424344"},
        {u"%-2D", u"16961"}, // 0x4241, last byte first
        {u"%+2H", u"4142"},
        {u"%-+2H", u"4142"}, // the last order wins
        {u"%2%H", u"%H"},
        {u"%0H", u"41"}, // 0 is the unit size
        {u"%1B", u"01000001"},
        {u"%2B", u"01000001-01000010"},
        {u"%2R", u"001A"},
        {u"%4R", u"0000001A"},
        {u"Hex:%t|", u"Hex:    |"},
        {u"Ascii:%t|", u"Ascii:  |"},
        {u"%t|", u"    |"},
        {u"abcde%t|", u"abcde   |"},
        {u"ab%ncd%t|", u"ab\r\ncd  |"}, // tabs count from the line start
        {u"%A%A", u"AA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.format), c.text) << std::string(c.format.begin(), c.format.end());
}

// Unlike an address cell, %R keeps the extra leading digit when the digit count is odd.
TEST_F(DumpTooltip, AddressIsNotCutToTheAddressDigits)
{
    source.addressDigits = 5; // formatted with (5 + 1) / 2 = 3 bytes
    EXPECT_EQ(Expand(u"%R"), u"00001A");
    source.addressDigits = 4;
    // Two bytes are the minimum here, and the larger index grows to five digits. It lies far
    // beyond the 64 bytes, yet the address is still written, since it comes from the index and not
    // from the data.
    EXPECT_EQ(Expand(u"%R", 0x12345), u"12345");
}

// Index 0x3F is the last byte, so three of the four requested bytes are absent and count as zero.
// The order decides whether 0xFE lands in the highest or the lowest byte.
TEST_F(DumpTooltip, ReadsNothingPastTheLastByte)
{
    EXPECT_EQ(Expand(u"%4H", 0x3F), u"FE000000");
    EXPECT_EQ(Expand(u"%-4H", 0x3F), u"000000FE");
    EXPECT_EQ(Expand(u"%4A", 0x3F), u".");       // low 16 bits of 0xFE000000 are 0
    EXPECT_EQ(Expand(u"%-4A", 0x3F), u"\u00FE"); // 0x000000FE
}

} // namespace
} // namespace vm
