#include "dumpctrl/model/DumpRows.h"

#include "dumpctrl/model/DumpModel.h"

#include <algorithm>
#include <limits>

namespace vm {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Characters a terminal would act on rather than show: C0 and C1 controls,
// the line and paragraph separators, and the bidirectional formatting
// characters, which would reorder the rest of the row (and the rows after it).
bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A model set up like the control for `data` and `style`, with the items per
// row the text uses.
struct RowSource {
    RowSource(std::span<const uint8_t> data, uint32_t style, int itemsPerRow, char16_t nonPrintable)
    {
        const size_t length = std::min<size_t>(data.size(), std::numeric_limits<int32_t>::max());
        model.SetData(data.data(), static_cast<int32_t>(length));
        model.SetDumpStyle(style);
        model.SetNonPrintableChar(nonPrintable);
        // More items per row than items only widens the padding of the one
        // row there is.
        perRow = std::clamp(itemsPerRow, 1, std::max(model.ItemCount(), 1));
    }

    int64_t RowCount() const
    {
        if (!(model.GetDumpStyle() & DUMP_COL_MASK))
            return 0;
        return (static_cast<int64_t>(model.ItemCount()) + perRow - 1) / perRow;
    }

    std::string Row(int64_t row) const;

    DumpModel model;
    int perRow = 1;
};

std::string RowSource::Row(int64_t row) const
{
    std::string out;
    if (row < 0 || row >= RowCount())
        return out;
    const uint32_t style = model.GetDumpStyle();
    const DumpDigits& digits = model.Digits();
    const int64_t first = row * perRow;
    const int64_t end = std::min<int64_t>(first + perRow, model.ItemCount());

    if (style & DUMP_COL_ADDR)
        out += Utf16ToUtf8(model.CellText(FMT_ADDRESS, first));

    // Value cells follow each other every d + 1 characters, sharing the
    // framing space between them; a column is (d + 1) per item plus one
    // character wide.
    for (int f = FMT_HEX; f <= FMT_OCT; ++f) {
        if (!(style & ColumnBit(f)))
            continue;
        std::u16string column;
        for (int64_t item = first; item < end; ++item) {
            const std::u16string cell = model.CellText(static_cast<ValueFormat>(f), item);
            column += item == first ? cell : cell.substr(1);
        }
        const size_t width = static_cast<size_t>(digits[f] + 1) * perRow + 1;
        if (column.size() < width)
            column.append(width - column.size(), u' ');
        out += Utf16ToUtf8(column);
    }

    // Character cells follow each other one character apart inside a
    // framing space on either side.
    if (style & DUMP_COL_ASCII) {
        std::u16string column = u" ";
        for (int64_t item = first; item < end; ++item) {
            const std::u16string cell = model.CellText(FMT_ASCII, item);
            char16_t ch = cell.size() == 3 ? cell[1] : u' ';
            if (IsControl(ch) || IsSurrogate(ch))
                ch = kReplacement;
            column.push_back(ch);
        }
        column.append(static_cast<size_t>(perRow) + 2 - column.size(), u' ');
        out += Utf16ToUtf8(column);
    }
    return out;
}

} // namespace

int64_t DumpRowCount(std::span<const uint8_t> data, uint32_t style, int itemsPerRow)
{
    return RowSource(data, style, itemsPerRow, 0).RowCount();
}

std::string FormatDumpRow(std::span<const uint8_t> data, uint32_t style, int itemsPerRow, char16_t nonPrintable,
    int64_t row)
{
    return RowSource(data, style, itemsPerRow, nonPrintable).Row(row);
}

std::optional<std::string> InspectItem(std::span<const uint8_t> data, uint32_t style, int64_t item,
    std::string_view format, char16_t nonPrintable)
{
    const RowSource source(data, style, 1, nonPrintable);
    if (item < 0 || item >= source.model.ItemCount())
        return std::nullopt;
    DumpModel model = source.model;
    model.SetTooltipFormat(Utf8ToUtf16(format));
    const std::u16string text = model.BuildTooltipText(item);

    // Line breaks become "\n"; any other control character (a character
    // value shown without a replacement) is made harmless for a terminal.
    std::u16string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        clean.push_back(IsControl(ch) && ch != u'\n' && ch != u'\t' ? kReplacement : ch);
    }
    return Utf16ToUtf8(clean);
}

} // namespace vm
