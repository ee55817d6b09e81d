/*
 * Turns the find bar's choice and number text into an entry query, and collects the kinds to offer
 * from the archive. Choices share one integer: content types are zero or above, "All" and the
 * groups are negative, so ranges are checked before a value is used as a bit.
 */
#include "browser/model/FindBarState.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"

#include <algorithm>

namespace vm {

std::optional<EntryQuery> FindBarState::Query() const
{
    std::optional<EntryQuery> query = ParseEntryNumber(text);
    if (query && kind >= 0 && kind < kContentTypeCount)
        query->AddKind(kind);
    const std::span<const KindGroup> groups = KindGroups();
    // Group 0 is choice -2, group 1 is -3; a match adds all the group's kinds at once.
    for (size_t group = 0; query && group < groups.size(); ++group)
        if (kind == KindGroupChoice(group))
            query->kinds |= groups[group].kinds;
    return query;
}

std::vector<int32_t> KindsPresent(const DatArchive& archive)
{
    // One bit per content type, so kContentTypeCount must not exceed 32.
    uint32_t seen = 0;
    for (const ArchiveEntry& e : archive.entries()) {
        const int32_t type = LoadContentType(e);
        if (type >= 0 && type < kContentTypeCount)
            seen |= uint32_t(1) << type;
    }
    std::vector<int32_t> kinds;
    for (int32_t type = 0; type < kContentTypeCount; ++type)
        if (type != NotRead && (seen >> type) & 1)
            kinds.push_back(type);
    std::sort(kinds.begin(), kinds.end(), [](int32_t a, int32_t b) { return ContentTypeName(a) < ContentTypeName(b); });
    return kinds;
}

std::vector<int32_t> KindsToOffer(const std::vector<int32_t>& present, int32_t current)
{
    std::vector<int32_t> offered;
    for (int32_t type : present)
        if (type != NotRead)
            offered.push_back(type);
    if (current >= 0 && current != NotRead && std::find(offered.begin(), offered.end(), current) == offered.end())
        offered.push_back(current);
    return offered;
}

} // namespace vm
