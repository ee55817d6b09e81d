#pragma once
// "Export all shown...": every entry the list shows, in list order, into one
// folder; textures as images in the format chosen, everything else raw. The
// folder a user types is taken from the home folder unless it is absolute
// (the program's working folder is no place a user can see), and the run
// ends in a summary of what was written, skipped and why files failed.

#include "preview/batch/BatchExport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class EntryListRows;

inline constexpr const char* kExportAllCaption = "Export all shown";
// "Export selected...": the entries selected in the list, in list order,
// the same way.
inline constexpr const char* kExportSelectedCaption = "Export selected";

// How paths are written: with "/" (and "\" on Windows, where "C:/", "//"
// shares and "/" start absolute paths and paths are shown with "\").
enum class PathStyle { Posix, Windows };
#ifdef _WIN32
constexpr PathStyle kSystemPathStyle = PathStyle::Windows;
#else
constexpr PathStyle kSystemPathStyle = PathStyle::Posix;
#endif

// The folder an export goes into for the text typed (UTF-8): "~" and
// "~/..." are in `home`, and so is any other relative folder; an absolute
// folder stays. Cleaned of "." and ".." steps and of doubled and trailing
// separators, with the system's separators; empty for an empty text.
std::string AbsoluteExportFolder(std::string_view typed, std::string_view home, PathStyle style = kSystemPathStyle);

struct ExportAllPlan {
    std::string folder; // absolute
    // Entry indexes in list order, taken when the export is asked for: the
    // list may be sorted or filtered again while it runs.
    std::vector<uint32_t> entries;
    BatchExportOptions options;
};

// The plan for the entries `rows` shows, into the folder typed, with images
// in kImageExportFormats[imageFormat] (clamped to the formats there are).
ExportAllPlan PlanExportAll(const EntryListRows& rows, std::string_view typedFolder, std::string_view home,
    int imageFormat);
// The same for the entries given (the selected ones), in their order.
ExportAllPlan PlanExportEntries(std::vector<uint32_t> entries, std::string_view typedFolder, std::string_view home,
    int imageFormat);

// Makes the plan's folder and those above it; the message when it cannot.
[[nodiscard]] std::optional<std::string> MakeExportFolder(const ExportAllPlan& plan);

struct ExportAllSummary {
    std::string text;
    bool failed = false; // shown as an error
};
ExportAllSummary SummarizeExportAll(const BatchExportTotals& totals, const std::string& folder);

// A byte count as the export's texts give it, whatever the user's locale:
// "6 bytes", "1.50 KiB", "117.74 MiB" (powers of 1024, two decimals).
std::string ByteCountText(uint64_t bytes);

} // namespace vm
