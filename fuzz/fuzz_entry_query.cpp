// The find bar's number field and kind names, and the same text from
// extract-all's --id and --kind: whatever is typed, the reader either refuses
// it or returns a query that reads back the same when written out again.

#include "archive/ArchiveEntry.h"
#include "archive/ContentType.h"
#include "browser/model/EntryFilter.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The query's number as the user would type it.
std::string Written(const vm::EntryQuery& q)
{
    switch (q.number) {
    case vm::EntryQuery::Number::None:
        return "";
    case vm::EntryQuery::Number::Id:
        return std::to_string(q.value);
    case vm::EntryQuery::Number::ListNumber:
        return "#" + std::to_string(q.value);
    case vm::EntryQuery::Number::EntryIndex:
        return "@" + std::to_string(q.value);
    }
    return "?";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto query = vm::ParseEntryNumber(text)) {
        Check(query->kinds == 0);
        switch (query->number) {
        case vm::EntryQuery::Number::None:
            break;
        case vm::EntryQuery::Number::Id:
            Check(query->value >= INT32_MIN && query->value <= INT32_MAX);
            break;
        case vm::EntryQuery::Number::ListNumber:
            Check(query->value >= 1 && query->value <= UINT32_MAX);
            break;
        case vm::EntryQuery::Number::EntryIndex:
            Check(query->value >= 0 && query->value <= UINT32_MAX);
            break;
        }
        const auto again = vm::ParseEntryNumber(Written(*query));
        Check(again && again->number == query->number && again->value == query->value);

        // The query matches the entry it names (tables hold at most
        // INT32_MAX entries), and not the next one.
        const int64_t index = query->value - (query->number == vm::EntryQuery::Number::ListNumber ? 1 : 0);
        if (query->number != vm::EntryQuery::Number::None && index >= 0 && index < INT32_MAX) {
            vm::ArchiveEntry entry;
            entry.index = int32_t(index);
            entry.id = int32_t(query->value);
            Check(vm::EntryMatches(entry, *query));
            ++entry.index;
            if (query->number != vm::EntryQuery::Number::Id)
                Check(!vm::EntryMatches(entry, *query));
        }
    }

    if (const auto type = vm::ContentTypeFromKindName(text)) {
        Check(*type >= 0 && *type < vm::kContentTypeCount);
        const std::string name = *type == vm::NotRead ? "NotRead" : std::string(vm::ContentTypeName(*type));
        Check(vm::ContentTypeFromKindName(name) == type);
    }
    return 0;
}
