// Drives the dump control's arithmetic with arbitrary data, style words,
// sizes and formats: value reads, value and cell texts, tooltip expansion,
// the layout of a window of any size, hit tests, cell rectangles, scrolling,
// caret moves, editor set-up and the command line's text rows.
//
// The font metrics stay in the range a font can have (1..64 pixels) and the
// model's item arguments within int, as the widget passes them; data, style
// words, window sizes, item counts, value indexes and formats are taken as
// they come.

#include "dumpctrl/model/DumpFormat.h"
#include "dumpctrl/model/DumpLayout.h"
#include "dumpctrl/model/DumpModel.h"
#include "dumpctrl/model/DumpRows.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

std::u16string TakeUtf16(FuzzedDataProvider& in, size_t maxUnits)
{
    std::u16string out;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, maxUnits);
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i)
        out.push_back(in.ConsumeIntegral<char16_t>());
    return out;
}

void Touch(const std::u16string& s)
{
    volatile char16_t sink = 0;
    for (char16_t c : s)
        sink = sink ^ c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider in(bytes, size);
    const uint32_t style = in.ConsumeIntegral<uint32_t>();
    const char16_t nonPrintable = in.ConsumeIntegral<char16_t>();
    const int cw = in.ConsumeIntegralInRange<int>(1, 64);
    const int rh = in.ConsumeIntegralInRange<int>(1, 64);
    const int scrollBar = in.ConsumeIntegralInRange<int>(0, 64);
    const vm::ViewRect client {in.ConsumeIntegralInRange<int>(-1000, 1000), in.ConsumeIntegralInRange<int>(-1000, 1000),
        in.ConsumeIntegralInRange<int>(-1000, 40000), in.ConsumeIntegralInRange<int>(-1000, 40000)};
    const int64_t index = in.ConsumeIntegral<int64_t>();
    const int count = in.ConsumeIntegralInRange<int>(0, 4);
    const int order = in.ConsumeIntegralInRange<int>(0, 2);
    const int32_t anyCount = in.ConsumeIntegral<int32_t>();
    const std::u16string tipFormat = TakeUtf16(in, 64);
    const std::string utf8Format = in.ConsumeRandomLengthString(64);
    const std::vector<uint8_t> data = in.ConsumeRemainingBytes<uint8_t>();
    const std::span<const uint8_t> span(data);

    // Free functions of the value texts.
    const uint32_t value = vm::ReadValue(span, style, index, count, order);
    for (int f = 0; f < vm::kFormatCount; ++f) {
        const auto format = vm::ValueFormat(f);
        Touch(vm::FormatValue(count, value, format, vm::UnitSize(style), nonPrintable));
        const vm::DumpDigits digits = vm::ComputeDigits(anyCount, (style & vm::DUMP_WORDS) != 0);
        Touch(vm::CellText(format, value, digits, vm::UnitSize(style), nonPrintable));
    }
    for (int addressDigits : {0, 4, 12, 16})
        Touch(vm::BuildTooltipText(tipFormat, {span, style, addressDigits, nonPrintable}, index));

    // Layout pieces with an item count that need not match the data.
    {
        const vm::DumpDigits digits = vm::ComputeDigits(anyCount, (style & vm::DUMP_WORDS) != 0);
        std::array<vm::ViewRect, vm::kFormatCount> columns {};
        const int perRow = vm::LayoutColumns(client, cw, scrollBar, style, digits, columns);
        const vm::HeaderLayout header = vm::LayoutHeader(client, cw, rh, style, digits);
        const vm::StackLayout stack = vm::LayoutStack(client, rh, style, header.band);
        const int perPage = vm::ItemsPerPage(perRow, stack.contentTop, client.bottom, rh);
        const int items = anyCount < 0 ? 0 : anyCount;
        const int top = items == 0 ? 0 : int(uint64_t(index) % uint64_t(items));
        (void)vm::ComputeScrollRange(items, perRow < 1 ? 1 : perRow, perPage, top);
    }

    // The model as the widget drives it.
    vm::DumpModel model;
    model.SetDumpStyle(style);
    model.SetNonPrintableChar(nonPrintable);
    model.SetTooltipFormat(tipFormat);
    model.SetData(data.empty() ? nullptr : data.data(), int32_t(data.size()));
    model.Layout(client, cw, rh, scrollBar);
    model.UpdateScrollRange();
    model.ResetSelectionBeyondEnd();
    const int itemCount = model.ItemCount();
    const int item = int(uint64_t(index) % uint64_t(itemCount > 0 ? itemCount : 1));
    Touch(model.BuildTooltipText(item));
    for (int f = 0; f < vm::kFormatCount; ++f)
        Touch(model.CellText(vm::ValueFormat(f), item));
    for (int y = client.top - 2; y < client.top + 3 * rh && y < client.bottom + 2; y += rh / 2 + 1)
        for (int x = client.left - 2; x < client.right + 2 && x < client.left + 4000; x += cw + 1) {
            const vm::DumpHit hit = model.HitTest(x, y);
            if (hit.area >= vm::AREA_COL_ADDR && (hit.item < 0 || hit.item >= itemCount))
                __builtin_trap();
        }
    for (int area : {vm::AREA_HDR_ADDR, vm::AREA_HDR_HEX, vm::AREA_HDR_ASCII, vm::AREA_COL_ADDR, vm::AREA_COL_HEX,
             vm::AREA_COL_DEC, vm::AREA_COL_BIN, vm::AREA_COL_OCT, vm::AREA_COL_ASCII}) {
        (void)model.GetCellRect(item, area);
        (void)model.GetCellRect(int32_t(index), area);
        (void)model.EditorSetupFor(area, item);
        (void)model.NextEditArea(area);
        (void)model.PrevEditArea(area);
    }
    model.EnsureVisible(int32_t(index));
    model.EnsureVisible(item);
    for (vm::DumpKey key :
        {vm::DumpKey::Left, vm::DumpKey::Right, vm::DumpKey::Up, vm::DumpKey::Down, vm::DumpKey::PageUp,
            vm::DumpKey::PageDown, vm::DumpKey::Home, vm::DumpKey::CtrlHome, vm::DumpKey::End, vm::DumpKey::CtrlEnd}) {
        model.ApplyMove(model.KeyTarget(key));
        if (model.selection.start < 0 || (model.selection.start >= itemCount && itemCount > 0))
            __builtin_trap();
    }
    model.ApplyMove(int32_t(index));

    // The command line's rows and item inspection.
    const int perRow = 1 + int(uint32_t(anyCount) % 64);
    const int64_t rows = vm::DumpRowCount(span, style, perRow);
    for (int64_t row : {int64_t(0), rows - 1, rows, index})
        (void)vm::FormatDumpRow(span, style, perRow, nonPrintable, row);
    (void)vm::InspectItem(span, style, index, utf8Format, nonPrintable);
    (void)vm::InspectItem(span, style, item, utf8Format, nonPrintable);
    return 0;
}
