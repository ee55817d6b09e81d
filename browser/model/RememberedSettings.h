#pragma once
// What the program remembers between runs, as plain values: the recent
// archives, the list's column widths, the folder each file dialog opened in
// last and the image format chosen last. Everything read back is checked
// here first, since the stored file is anyone's to edit: a value out of
// range or of the wrong shape is dropped, never used. Where the values are
// kept is the window's (browser/SettingsStore.h); the start-up itself (the
// archive from the registry, the background, no sort) is not among them.

#include "preview/model/ExportMemory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

// The most archives the "Recent archives" submenu lists.
constexpr size_t kRecentArchiveLimit = 8;

// A column narrower than this could not be seen to be dragged wider again;
// one wider than the largest screens is a damaged value.
constexpr int kMinRememberedColumnWidth = 8;
constexpr int kMaxRememberedColumnWidth = 4000;

// The archives opened last, the newest first, each once.
class RecentArchives {
public:
    RecentArchives() = default;
    // Paths as read back: empty ones and repeats are dropped, and the list
    // is cut to kRecentArchiveLimit.
    explicit RecentArchives(const std::vector<std::u16string>& stored);

    // `path` opened: it moves to (or enters at) the front.
    void Add(const std::u16string& path);
    // `path` could not be opened any more: it leaves the list.
    void Remove(const std::u16string& path);
    void Clear() { paths_.clear(); }

    const std::vector<std::u16string>& paths() const { return paths_; }

private:
    std::vector<std::u16string> paths_;
};

// The submenu's text for the path at `position` (0-based): "&1 path", with
// the path's own ampersands doubled so that none of them becomes a
// mnemonic; "1&0" for the tenth.
std::u16string RecentArchiveMenuText(size_t position, const std::u16string& path);

// The column widths read back for a list of `columns` columns: used only
// when there is one width for each column and every width is within
// [kMinRememberedColumnWidth, kMaxRememberedColumnWidth].
std::optional<std::vector<int>> CheckedColumnWidths(const std::vector<int>& stored, size_t columns);

// The gallery's thumbnail cache, in megabytes: 256 unless the settings say
// otherwise; a value read back is used only within [16, 65536].
constexpr uint32_t kDefaultGalleryCacheMegabytes = 256;
constexpr uint32_t kMinGalleryCacheMegabytes = 16;
constexpr uint32_t kMaxGalleryCacheMegabytes = 65536;
std::optional<uint32_t> CheckedGalleryCacheMegabytes(int64_t stored);

// The image format read back, as the save dialog's filter index (1 PNG,
// 2 BMP, 3 JPEG, 4 TIFF); anything else is none.
std::optional<int> CheckedImageFilter(int stored);

struct RememberedSettings {
    RecentArchives recent;
    // The open dialog's folder (Ctrl+O, and the dialog offered when no
    // archive could be opened) and "Export all shown..."'s folder; empty
    // when none is remembered.
    std::u16string openFolder;
    std::u16string exportAllFolder;
    // The preview's save dialogs and the image format chosen last (also the
    // one "Export all shown..." offers first).
    ExportMemory exports;
    // The list's column widths, when remembered.
    std::optional<std::vector<int>> columnWidths;
    // Not remembered from what the user does, only read (and written back,
    // so that the file shows it): the memory the gallery's thumbnails may
    // take.
    uint32_t galleryCacheMegabytes = kDefaultGalleryCacheMegabytes;
};

} // namespace vm
