/*
 * Turns a range of dump items into clipboard text, either as hexadecimal digits or as characters.
 * Both functions first clip the requested range to the items that exist, then read each value
 * through ReadValue with the style's byte order. The character form makes a second pass over its
 * result to repair surrogates.
 */
#include "dumpctrl/model/DumpCopy.h"

#include "dumpctrl/model/DumpFormat.h"

#include <algorithm>

namespace vm {

namespace {

// The items of [first, last] that exist.
struct ItemRange {
    int64_t first = 0;
    int64_t end = 0; // one past the last
};

ItemRange Clip(std::span<const uint8_t> data, uint32_t style, int64_t first, int64_t last)
{
    // Integer division leaves out an incomplete item at the end of the data.
    const int64_t count = int64_t(data.size()) / UnitSize(style);
    ItemRange r;
    r.first = std::max<int64_t>(first, 0);
    r.end = std::min(last + 1, count);
    // A range wholly outside the data becomes empty rather than negative, which the callers' size
    // calculations rely on: items 10 to 12 of 4 give first 10 and end 10.
    if (r.end < r.first)
        r.end = r.first;
    return r;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

} // namespace

std::string CopyHexText(std::span<const uint8_t> data, uint32_t style, int64_t first, int64_t last)
{
    static const char* const digits = "0123456789ABCDEF";
    const ItemRange r = Clip(data, style, first, last);
    const int width = 2 * UnitSize(style);
    std::string out;
    out.reserve(size_t(r.end - r.first) * size_t(width + 1));
    for (int64_t item = r.first; item < r.end; ++item) {
        if (item != r.first)
            out.push_back(' ');
        const uint32_t value = ReadValue(data, style, item, 0, ORDER_STYLE);
        // Starts at the highest digit: a width of 4 uses shifts 12, 8, 4 and 0, so leading zeros
        // are kept.
        for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
            out.push_back(digits[(value >> shift) & 0xF]);
    }
    return out;
}

std::u16string CopyCharText(std::span<const uint8_t> data, uint32_t style, int64_t first, int64_t last,
    char16_t nonPrintable)
{
    const ItemRange r = Clip(data, style, first, last);
    std::u16string out;
    out.reserve(size_t(r.end - r.first));
    for (int64_t item = r.first; item < r.end; ++item) {
        char16_t c = char16_t(ReadValue(data, style, item, 0, ORDER_STYLE));
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (control && c != u'\t' && c != u'\n' && c != u'\r' && nonPrintable != 0)
            c = nonPrintable;
        out.push_back(c);
    }
    // Surrogates stand only in pairs, high then low.
    for (size_t i = 0; i < out.size(); ++i) {
        if (!IsSurrogate(out[i]))
            continue;
        const bool high = out[i] <= 0xDBFF;
        // Skipping the low half keeps it from being judged alone. A pair cut by the edge of the
        // range has lost its partner and is replaced.
        if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
            ++i;
        else
            out[i] = 0xFFFD;
    }
    return out;
}

} // namespace vm
