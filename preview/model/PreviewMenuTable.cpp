/*
 * Ties the preview's menu commands to the values they set, and builds the texts shown about an
 * entry. Constant tables pair commands with values, and scanning them turns a command into its
 * value. Backgrounds and row widths can also be turned back into the item to check. Titles are
 * built in layers: the entry's description, then a note on its state, while the suffix for an
 * image is a separate string.
 */
#include "preview/model/PreviewMenuTable.h"

#include "archive/ContentType.h"
#include "dumpctrl/model/DumpTypes.h"
#include "preview/model/PreviewCommands.h"

namespace vm {

const std::array<BackgroundItem, 5> kBackgroundItems = {{
    {ID_BACKGROUND_NONE, int32_t(PreviewBackground::None)},
    {ID_BACKGROUND_WHITE, int32_t(PreviewBackground::White)},
    {ID_BACKGROUND_GREY, int32_t(PreviewBackground::Grey)},
    {ID_BACKGROUND_BLACK, int32_t(PreviewBackground::Black)},
    {ID_BACKGROUND_CHECK, int32_t(PreviewBackground::Check)},
}};

// A row's position is its mark's index, so rows cannot be reordered here alone. Fewer rows than
// kHexCheckCount would still compile, leaving zeroed rows at the end that command 0 would match.
const std::array<HexCheckItem, kHexCheckCount> kHexCheckItems = {{
    {ID_COLUMNS_SHOWADDRESS, DUMP_COL_ADDR, true},
    {ID_COLUMNS_SHOWHEX, DUMP_COL_HEX, true},
    {ID_COLUMNS_SHOWDECIMAL, DUMP_COL_DEC, false},
    {ID_COLUMNS_SHOWBINARY, DUMP_COL_BIN, false},
    {ID_COLUMNS_SHOWOCTAL, DUMP_COL_OCT, false},
    {ID_COLUMNS_SHOWASCII, DUMP_COL_ASCII, true},
    {ID_HEADER_SHOWADDRESS, DUMP_HDR_ADDR, true},
    {ID_HEADER_SHOWHEX, DUMP_HDR_HEX, true},
    {ID_HEADER_SHOWDECIMAL, DUMP_HDR_DEC, false},
    {ID_HEADER_SHOWBINARY, DUMP_HDR_BIN, false},
    {ID_HEADER_SHOWOCTAL, DUMP_HDR_OCT, false},
    {ID_HEADER_SHOWASCII, DUMP_HDR_ASCII, false},
    {ID_COLUMNS_SHOWHEADER, DUMP_COL_TITLES, false},
}};

const std::array<RowWidthItem, 4> kRowWidthItems = {{
    {ID_HEX_ROWWIDTH_AUTO, 0},
    {ID_HEX_ROWWIDTH_8, 8},
    {ID_HEX_ROWWIDTH_16, 16},
    {ID_HEX_ROWWIDTH_32, 32},
}};

// Uses a switch, not kBackgroundItems, so a new background needs a case here as well as a row
// there; without the case, "None" would be checked.
int BackgroundCommandFor(int32_t background)
{
    switch (background) {
    case int32_t(PreviewBackground::White):
        return ID_BACKGROUND_WHITE;
    case int32_t(PreviewBackground::Black):
        return ID_BACKGROUND_BLACK;
    case int32_t(PreviewBackground::Grey):
        return ID_BACKGROUND_GREY;
    case int32_t(PreviewBackground::Check):
        return ID_BACKGROUND_CHECK;
    default:
        return ID_BACKGROUND_NONE;
    }
}

// White is 0, so callers must test whether a value is present, not whether it is nonzero.
std::optional<int32_t> BackgroundForCommand(int command)
{
    for (const BackgroundItem& item : kBackgroundItems)
        if (item.command == command)
            return item.background;
    return std::nullopt;
}

std::optional<int> HexCheckPosition(int command)
{
    for (int i = 0; i < kHexCheckCount; ++i)
        if (kHexCheckItems[size_t(i)].command == command)
            return i;
    return std::nullopt;
}

int RowWidthCommandFor(int bytes)
{
    for (const RowWidthItem& item : kRowWidthItems)
        if (item.bytes == bytes)
            return item.command;
    return ID_HEX_ROWWIDTH_AUTO;
}

// The automatic width comes back as 0, which is a found value and distinct from nullopt.
std::optional<int> RowWidthForCommand(int command)
{
    for (const RowWidthItem& item : kRowWidthItems)
        if (item.command == command)
            return item.bytes;
    return std::nullopt;
}

std::string PreviewTitle(const ArchiveEntry* entry)
{
    if (entry == nullptr)
        return "Preview";
    return "Preview (# " + std::to_string(entry->index) + " Type: "
        + std::string(ContentTypeName(LoadContentType(*entry))) + " Size: " + std::to_string(entry->size) + ")";
}

std::string PreviewTitle(const ArchiveEntry* entry, PreviewState state)
{
    // State notes need an entry: with null, the title stays "Preview" whatever the state.
    std::string title = PreviewTitle(entry);
    if (entry != nullptr && state == PreviewState::Undecodable)
        title += " - cannot be decoded";
    if (entry != nullptr && state == PreviewState::Decoding)
        title += " - decoding...";
    return title;
}

std::string ImageTitleSuffix(int width, int height, std::string_view variant, std::string_view typeName,
    int zoomPercent)
{
    // Appended piece by piece: MinGW's GCC 12 takes "literal" + string for
    // an overlap.
    std::string suffix = " ";
    suffix += std::to_string(width);
    suffix += " \u00d7 ";
    suffix += std::to_string(height);
    // "DDS DXT5" for a DDS entry: the part after the type's name.
    if (variant.size() > typeName.size() + 1 && variant.substr(0, typeName.size()) == typeName
        && variant[typeName.size()] == ' ') {
        // For "DDS DXT5" and the type name "DDS" this adds "DXT5"; a variant equal to the type
        // name adds nothing. The length test comes first so that the index of the space is in
        // range and some text follows it.
        suffix += ' ';
        suffix += variant.substr(typeName.size() + 1);
    }
    suffix += ", ";
    suffix += std::to_string(zoomPercent);
    suffix += " %";
    return suffix;
}

std::string DecodingText(const ArchiveEntry& entry) { return "Decoding entry " + std::to_string(entry.index) + "..."; }

std::string NoContentText(const ArchiveEntry& entry)
{
    // Only the flag is examined, not the content, so any nonzero flag gives the failure text; call
    // this once it is known that there is nothing to show.
    if (entry.contentFlag == 0)
        return "Entry " + std::to_string(entry.index) + " has no content.";
    return "The content of entry " + std::to_string(entry.index) + " cannot be read or decompressed.";
}

bool ImageMenuOffersRawData(int32_t contentType) { return contentType == DDS; }

} // namespace vm
