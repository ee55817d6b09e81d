/*
 * Keeps the recent list in order and checks values read back from storage. The constructor and Add
 * both keep the list free of empty paths and within its limit. The Checked functions hand a value
 * back unchanged or give nullopt; none clamps to the nearest limit.
 */
#include "browser/model/RememberedSettings.h"

#include "preview/model/ExportRules.h"

#include <algorithm>

namespace vm {

RecentArchives::RecentArchives(const std::vector<std::u16string>& stored)
{
    for (const std::u16string& path : stored) {
        if (paths_.size() == kRecentArchiveLimit)
            break;
        // The first of several equal paths stays, which keeps its newest position. The comparison
        // is exact, so paths differing only in case are separate entries.
        if (!path.empty() && std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
    }
}

void RecentArchives::Add(const std::u16string& path)
{
    if (path.empty())
        return;
    Remove(path);
    paths_.insert(paths_.begin(), path);
    // Cutting from the back drops the oldest path.
    if (paths_.size() > kRecentArchiveLimit)
        paths_.resize(kRecentArchiveLimit);
}

void RecentArchives::Remove(const std::u16string& path) { std::erase(paths_, path); }

std::u16string RecentArchiveMenuText(size_t position, const std::u16string& path)
{
    std::u16string number;
    for (char c : std::to_string(position + 1))
        number += char16_t(c);
    // The mnemonic is the number's last digit: "&1" to "&9", then "1&0".
    std::u16string text = number.substr(0, number.size() - 1) + u'&' + number.back() + u' ';
    for (char16_t c : path) {
        if (c == u'&')
            text += u'&';
        text += c;
    }
    return text;
}

std::optional<std::vector<int>> CheckedColumnWidths(const std::vector<int>& stored, size_t columns)
{
    if (stored.size() != columns)
        return std::nullopt;
    // One bad width discards the whole set.
    for (int width : stored)
        if (width < kMinRememberedColumnWidth || width > kMaxRememberedColumnWidth)
            return std::nullopt;
    return stored;
}

std::optional<uint32_t> CheckedGalleryCacheMegabytes(int64_t stored)
{
    // Compared in 64 bits before narrowing: 4294967552 is refused here, where a cast first would
    // turn it into 256.
    if (stored < int64_t(kMinGalleryCacheMegabytes) || stored > int64_t(kMaxGalleryCacheMegabytes))
        return std::nullopt;
    return uint32_t(stored);
}

std::optional<int> CheckedImageFilter(int stored)
{
    // The index counts from 1, so the number of formats is itself valid and 0 is not.
    if (stored < 1 || size_t(stored) > kImageExportFormats.size())
        return std::nullopt;
    return stored;
}

} // namespace vm
