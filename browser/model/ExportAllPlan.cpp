/*
 * Turns a typed folder and a list of entries into a plan for a batch export, makes the folder and
 * words the result. Planning works on text alone: paths are resolved without looking at the disk,
 * and MakeExportFolder is the step that touches it, so it has to be called with the finished plan.
 * The cleaned folder is stored both in the plan and in its options, and the two must stay equal.
 */
#include "browser/model/ExportAllPlan.h"

#include "browser/model/EntryListRows.h"
#include "common/Utf8Path.h"
#include "preview/model/ExportRules.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace vm {
namespace {

bool IsSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The part of a path before its first step: "/", a Windows drive ("C:/" or,
// drive-relative, "C:"), or a share's leading "//". Empty for a relative path.
std::string_view RootOf(std::string_view path, PathStyle style)
{
    if (style == PathStyle::Windows) {
        // A share is tested before the single separator below, or "//host/x" would get the root
        // "/" and lose a slash.
        if (path.size() >= 2 && IsSeparator(path[0], style) && IsSeparator(path[1], style))
            return path.substr(0, 2);
        if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
            return path.substr(0, path.size() >= 3 && IsSeparator(path[2], style) ? 3 : 2);
    }
    if (!path.empty() && IsSeparator(path[0], style))
        return path.substr(0, 1);
    return {};
}

// The path without "." steps, with each ".." taking the step before it away
// (one that has none stays), and with one separator between steps.
std::string CleanPath(std::string_view path, PathStyle style)
{
    const std::string_view root = RootOf(path, style);
    std::vector<std::string_view> steps;
    size_t at = root.size();
    // The bound includes path.size(), so a trailing separator gives one last empty step, which is
    // dropped like those between doubled separators. "/a//b/../c/" yields a, b, then ".." removes
    // b, then c: "/a/c".
    while (at <= path.size()) {
        size_t end = at;
        while (end < path.size() && !IsSeparator(path[end], style))
            ++end;
        const std::string_view step = path.substr(at, end - at);
        if (step == "..") {
            // A ".." that was kept is not taken away by the next one, so "../../a" keeps both.
            if (!steps.empty() && steps.back() != "..")
                steps.pop_back();
            else
                steps.push_back(step);
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        at = end + 1;
    }
    // A relative path whose steps cancel out, such as "a/..", becomes "." because an empty result
    // means that no folder was typed.
    if (root.empty() && steps.empty())
        return ".";
    std::string clean(root);
    for (char& c : clean)
        if (IsSeparator(c, style))
            c = '/';
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            clean += '/';
        clean += steps[i];
    }
    // Under Posix a backslash is an ordinary character of a name, so it is left alone there.
    if (style == PathStyle::Windows)
        std::replace(clean.begin(), clean.end(), '/', '\\');
    return clean;
}

} // namespace

// The result is absolute only if `home` is. With home "/home/u", "out/../pics" gives
// "/home/u/pics"; "~bob" is not looked up as a user but becomes the folder "/home/u/~bob".
std::string AbsoluteExportFolder(std::string_view typed, std::string_view home, PathStyle style)
{
    if (typed.empty())
        return {};
    std::string path;
    if (typed == "~")
        path = home;
    else if (typed.size() >= 2 && typed[0] == '~' && (typed[1] == '/' || typed[1] == '\\'))
        path = std::string(home) + std::string(typed.substr(1));
    else if (RootOf(typed, style).empty())
        path = std::string(home) + "/" + std::string(typed);
    else
        path = typed;
    return CleanPath(path, style);
}

ExportAllPlan PlanExportAll(const EntryListRows& rows, std::string_view typedFolder, std::string_view home,
    int imageFormat)
{
    return PlanExportEntries(rows.ShownEntries(), typedFolder, home, imageFormat);
}

ExportAllPlan PlanExportEntries(std::vector<uint32_t> entries, std::string_view typedFolder, std::string_view home,
    int imageFormat)
{
    ExportAllPlan plan;
    plan.folder = AbsoluteExportFolder(typedFolder, home);
    plan.entries = std::move(entries);
    plan.options.folder = plan.folder;
    // A format index out of range picks the nearest end of the table, which must hold at least one
    // format. The options keep a pointer into that table, not a copy.
    const int format = std::clamp(imageFormat, 0, int(kImageExportFormats.size()) - 1);
    plan.options.imageFormat = &kImageExportFormats[size_t(format)];
    plan.options.rawForImages = false;
    return plan;
}

std::optional<std::string> MakeExportFolder(const ExportAllPlan& plan)
{
    // With the error code, a file system failure comes back as a message instead of an exception;
    // a folder that already exists counts as success.
    std::error_code ec;
    std::filesystem::create_directories(PathFromUtf8(plan.folder), ec);
    if (!ec)
        return std::nullopt;
    return "Cannot create " + plan.folder + ": " + ec.message();
}

ExportAllSummary SummarizeExportAll(const BatchExportTotals& totals, const std::string& folder)
{
    ExportAllSummary summary;
    std::string& text = summary.text;
    // A cancelled run is reported as cancelled even if it also stopped at an error.
    if (totals.cancelled)
        text = "The export into " + folder + " was cancelled.\n\n";
    else if (totals.stopped)
        text = "The export into " + folder + " stopped at an error that every later file would meet.\n\n";
    else
        text = "Exported into " + folder + ".\n\n";
    // `written` counts raw files only: 3 written and 5 images read "8 files (5 images, 3 raw)".
    text += "Written: " + std::to_string(totals.written + totals.images) + " files (" + std::to_string(totals.images)
        + " images, " + std::to_string(totals.written) + " raw), " + ByteCountText(totals.bytes) + "\n";
    text += "Skipped: " + std::to_string(totals.existing) + " already there, " + std::to_string(totals.noContent)
        + " without content\n";
    text += "Failed: " + std::to_string(totals.failed);
    for (const std::string& reason : totals.failures)
        text += "\n  " + reason;
    // The list of reasons may be shorter than the count: 12 failures with 10 reasons end in "...
    // and 2 more". The comparison also keeps the unsigned subtraction from wrapping.
    if (totals.failed > totals.failures.size())
        text += "\n  ... and " + std::to_string(totals.failed - uint32_t(totals.failures.size())) + " more";
    summary.failed = totals.failed > 0;
    return summary;
}

// The unit comes from the position of the highest set bit, ten bits to a unit: 1536 has bit 10 on
// top, so power is 1 and the text is "1.50 KiB", while 1023 stops at bit 9 and stays in bytes.
std::string ByteCountText(uint64_t bytes)
{
    // The largest power of 1024 not above the count: KiB from 1024 bytes on.
    const int power = bytes == 0 ? 0 : (63 - std::countl_zero(bytes)) / 10;
    if (power == 0)
        return std::to_string(bytes) + " bytes";
    // The top bit of a 64-bit count is at most 63, so power never passes 6, the last unit here.
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    const double value = double(bytes) / std::ldexp(1.0, 10 * power);
    // With a point whatever the locale (printf would follow the user's).
    char number[64];
    const auto end = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2);
    return std::string(number, end.ptr) + " " + kUnits[power - 1];
}

} // namespace vm
