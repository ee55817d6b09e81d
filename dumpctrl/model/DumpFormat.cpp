/*
 * Turns items of the dump's bytes into display text in three stages. ReadValue assembles up to
 * four bytes into an unsigned number, FormatValue writes such a number in one of the formats, and
 * CellText and BuildTooltipText frame or combine the results. CellText takes a value that is
 * already read, while the tooltip expander reads its own, because each directive may ask for
 * another byte count and order. The functions keep no state between calls, so a text depends on
 * the arguments alone.
 */
#include "dumpctrl/model/DumpFormat.h"

#include "common/ByteReader.h"

#include <algorithm>

namespace vm {

namespace {

// Digits come out lowest first, so they are buffered and then copied in reverse. minDigits only
// pads: 0x1AB with 2 gives "1AB", uncut. The do loop runs once even for 0, which therefore yields
// one digit before padding.
void AppendHex(std::u16string& out, uint32_t value, int minDigits)
{
    char16_t buffer[8];
    int n = 0;
    do {
        buffer[n++] = u"0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < minDigits; ++i)
        out.push_back(u'0');
    while (n > 0)
        out.push_back(buffer[--n]);
}

// Works for bases 2 to 10, since digits are formed by adding to '0'; the 32 units hold even a base
// 2 result.
void AppendUnsigned(std::u16string& out, uint32_t value, unsigned base)
{
    char16_t buffer[32];
    int n = 0;
    do {
        buffer[n++] = static_cast<char16_t>(u'0' + value % base);
        value /= base;
    } while (value != 0);
    while (n > 0)
        out.push_back(buffer[--n]);
}

// The last `n` units of `text` (all of it when shorter).
std::u16string Tail(const std::u16string& text, size_t n)
{
    return text.size() <= n ? text : text.substr(text.size() - n);
}

// " text ": a cell's text with its space on either side. Appended in place
// (not u" " + text), which GCC 12 misreads as an overlapping copy.
std::u16string WithSpaceAround(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size() + 2);
    out += u' ';
    out += text;
    out += u' ';
    return out;
}

} // namespace

uint32_t ReadValue(std::span<const uint8_t> data, uint32_t style, int64_t index, int count, int order)
{
    if (data.empty() || index < 0)
        return 0;
    const int unit = UnitSize(style);
    if (count <= 0)
        count = unit;
    // More than four bytes would shift the first ones out of the 32-bit result.
    count = std::min(count, 4);
    if (order == ORDER_STYLE)
        order = (style & DUMP_LITTLE_ENDIAN) ? ORDER_LAST_HIGH : ORDER_FIRST_HIGH;
    // The index counts items, not bytes, even when count differs from the unit: item 3 of a word
    // dump starts at byte 6. The product is 64-bit so that large indexes do not wrap.
    const uint64_t first = static_cast<uint64_t>(index) * static_cast<uint64_t>(unit);
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        // The most significant byte is taken first. Bytes 12 34 give 0x1234 with the first byte
        // high and 0x3412 with the last byte high.
        const int k = order == ORDER_LAST_HIGH ? count - 1 - i : i;
        value = (value << 8) | LoadU8(data, first + static_cast<uint64_t>(k));
    }
    return value;
}

std::u16string FormatValue(int count, uint32_t value, ValueFormat format, int unitSize, char16_t nonPrintable)
{
    if (count <= 0)
        count = unitSize;
    std::u16string out;
    switch (format) {
    case FMT_ADDRESS:
    case FMT_HEX:
        AppendHex(out, value, 2 * count);
        break;
    case FMT_DEC: {
        // Shown as a signed 32-bit number, so a 4-byte value with the top
        // bit set is negative.
        const int32_t signedValue = static_cast<int32_t>(value);
        if (signedValue < 0)
            out.push_back(u'-');
        // Negated as unsigned, so 0x80000000 becomes 2147483648, where negating the signed value
        // would overflow.
        AppendUnsigned(out, signedValue < 0 ? 0u - value : value, 10);
        break;
    }
    case FMT_BIN: {
        // Built from the least significant bit upward, with "-" put in front
        // of bits 8, 16 and 24.
        const int bits = 8 * count;
        for (int bit = 0; bit < bits; ++bit) {
            if (bit == 8 || bit == 16 || bit == 24)
                out.push_back(u'-');
            // Bits from 32 up are written as 0 without shifting, because shifting a 32-bit value
            // that far is undefined.
            out.push_back(bit < 32 && ((value >> bit) & 1) ? u'1' : u'0');
        }
        std::reverse(out.begin(), out.end());
        break;
    }
    case FMT_OCT:
        AppendUnsigned(out, value, 8);
        break;
    case FMT_ASCII: {
        const char16_t ch = static_cast<char16_t>(value & 0xFFFF);
        const bool nonPrintableValue = ch < 32 || (ch >= 126 && ch <= 159);
        // Without a replacement character, control characters other than 0 go into the text
        // unchanged.
        if (nonPrintableValue && nonPrintable != 0)
            out.push_back(nonPrintable);
        else if (ch != 0)
            out.push_back(ch);
        break;
    }
    }
    return out;
}

std::u16string CellText(ValueFormat format, uint32_t value, const DumpDigits& digits, int unitSize,
    char16_t nonPrintable)
{
    const size_t d = digits[format];
    switch (format) {
    case FMT_ADDRESS: {
        // Formatted with an even number of digits, then cut to the address
        // digits: with 5 digits the address is formatted with 6 and the
        // first is dropped.
        const std::u16string text
            = FormatValue(static_cast<int>((d + 1) / 2), value, FMT_ADDRESS, unitSize, nonPrintable);
        return WithSpaceAround(Tail(text, d));
    }
    // The eight leading spaces cover the widest case, an octal word with d = 6, where eight
    // characters are kept.
    case FMT_DEC:
    case FMT_OCT:
        // Right-aligned in d + 1 characters, one space after the number.
        return Tail(u"        " + FormatValue(0, value, format, unitSize, nonPrintable) + u" ", d + 2);
    case FMT_HEX:
    case FMT_BIN:
    case FMT_ASCII:
        return WithSpaceAround(FormatValue(0, value, format, unitSize, nonPrintable));
    }
    return {};
}

std::u16string BuildTooltipText(std::u16string_view format, const TooltipSource& source, int64_t index)
{
    std::u16string out;
    if (format.empty())
        return out;
    const int unit = UnitSize(source.style);
    size_t lineStart = 0;
    bool inDirective = false;
    int count = 0;
    int order = ORDER_STYLE;
    for (const char16_t ch : format) {
        if (!inDirective) {
            if (ch == u'%') {
                inDirective = true;
                count = 0;
                order = ORDER_STYLE;
            } else {
                out.push_back(ch);
            }
            continue;
        }
        // Reads count and order by reference, so it uses whatever the directive has collected when
        // its final letter arrives.
        auto appendValue = [&](ValueFormat f) {
            out += FormatValue(count, ReadValue(source.data, source.style, index, count, order), f, unit,
                source.nonPrintable);
        };
        // A directive ends with this character unless a modifier below sets the flag again. In
        // "%2-H" the 2 and the - keep it open and H closes it. A later digit replaces an earlier
        // one, and a format that ends inside a directive adds nothing for it.
        inDirective = false;
        switch (ch) {
        case u'+':
            order = ORDER_FIRST_HIGH;
            inDirective = true;
            break;
        case u'-':
            order = ORDER_LAST_HIGH;
            inDirective = true;
            break;
        case u'0':
        case u'1':
        case u'2':
        case u'3':
        case u'4':
            count = ch - u'0';
            inDirective = true;
            break;
        case u'H':
            appendValue(FMT_HEX);
            break;
        case u'D':
            appendValue(FMT_DEC);
            break;
        case u'O':
            appendValue(FMT_OCT);
            break;
        case u'B':
            appendValue(FMT_BIN);
            break;
        case u'A':
            appendValue(FMT_ASCII);
            break;
        case u'R': {
            // Unlike the address column, the text is not cut to the address
            // digits.
            const int addressCount = count != 0 ? count : (source.addressDigits + 1) / 2;
            out += FormatValue(addressCount, static_cast<uint32_t>(index), FMT_ADDRESS, unit, source.nonPrintable);
            break;
        }
        case u'n':
            out += u"\r\n";
            lineStart = out.size();
            break;
        case u't':
            // Adds one to four spaces: three at column 5, but a full four at column 4. Columns are
            // counted from the last %n.
            out.append(4 - (out.size() - lineStart) % 4, u' ');
            break;
        // This also makes "%%" produce a single percent sign.
        default:
            out.push_back(ch);
            break;
        }
    }
    return out;
}

} // namespace vm
