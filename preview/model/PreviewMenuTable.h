#pragma once
// What the preview's menu items mean: the background each "Background" item
// selects, the dump style bit each "Columns" / "Header" item toggles, the row
// width each "Row Width" item sets, and the window title. The items
// themselves (texts, order, popups) are the menu table's (res/MenuTable.h).

#include "archive/ArchiveEntry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vm {

// The image control's background choices; the preview keeps its choice as
// the plain value, and any value above 3 means no background.
enum class PreviewBackground : int32_t {
    White = 0,
    Black = 1,
    Grey = 2,
    Check = 3,
    None = 4,
};

struct BackgroundItem {
    int command;
    int32_t background;
};

// The "Background" items, in menu order.
extern const std::array<BackgroundItem, 5> kBackgroundItems;

// The item that carries the check mark for a background value: any value
// other than 0..3 checks "None".
int BackgroundCommandFor(int32_t background);
// The background a command selects; nullopt for any other command.
std::optional<int32_t> BackgroundForCommand(int command);

struct HexCheckItem {
    int command;
    uint32_t styleBit;
    bool initially; // checked at construction
};

constexpr int kHexCheckCount = 13;
// In the order of the preview's hexChecks marks (not menu order: "Show
// Binary" comes before "Show Octal" in the menus but toggles the bit after).
extern const std::array<HexCheckItem, kHexCheckCount> kHexCheckItems;

// Position of a column or header command in kHexCheckItems; nullopt for
// any other command.
std::optional<int> HexCheckPosition(int command);

// The "Row Width" items: bytes per row, 0 for the automatic width.
struct RowWidthItem {
    int command;
    int bytes;
};
extern const std::array<RowWidthItem, 4> kRowWidthItems;

// The item that carries the check mark for a row width: any width other
// than 8, 16 or 32 checks "Automatic".
int RowWidthCommandFor(int bytes);
// The row width a command sets; nullopt for any other command.
std::optional<int> RowWidthForCommand(int command);

// Whether the "Image" popup offers "Export Raw Data..." for an image of this
// content type: for a DDS file, whose bytes are a file of their own that
// other programs read (a texture container's raw export stays in the list's
// menu).
bool ImageMenuOffersRawData(int32_t contentType);

// "Preview" before any entry, then "Preview (# %d Type: %s Size: %d)" with
// the 0-based index, the type's display name and the stored size.
std::string PreviewTitle(const ArchiveEntry* entry);

// What the preview holds for the selected entry.
enum class PreviewState {
    Empty,       // no entry shown yet
    Image,       // a decoded texture
    Data,        // content bytes in the hex dump
    Undecodable, // a texture container whose image cannot be decoded: its bytes in the hex dump
    NoContent,   // nothing to show: no content (MFTBase), or it cannot be read or decompressed
    Decoding,    // being read and decoded on another thread: nothing yet, or the start of its content
};

// The title for a state: PreviewTitle, with " - cannot be decoded" added for
// a texture that cannot be decoded and " - decoding..." while the entry is
// being read and decoded.
std::string PreviewTitle(const ArchiveEntry* entry, PreviewState state);

// What the title adds after PreviewTitle for an image shown: its size, its
// format where the type's name does not say it (the kind of a DDS file), and
// the zoom, as in " 256 × 256, 200 %" or " 64 × 32 DXT5, 100 %". `variant`
// is the image's kind as the tooltip names it ("ATEXDXT1", "DDS DXT5").
std::string ImageTitleSuffix(int width, int height, std::string_view variant, std::string_view typeName,
    int zoomPercent);

// The line the preview shows while an entry is being read and decoded.
std::string DecodingText(const ArchiveEntry& entry);

// The text the preview shows for an entry without content.
std::string NoContentText(const ArchiveEntry& entry);

} // namespace vm
