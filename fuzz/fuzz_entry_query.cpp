// The find bar's number field and kind names, and the same text from
// extract-all's --id and --kind: whatever is typed, the reader either refuses
// it or returns a query that reads back the same when written out again.

#include "archive/ArchiveEntry.h"
#include "archive/ContentType.h"
#include "browser/model/EntryFilter.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The query's number and sizes as the user would type them.
std::string Written(const vm::EntryQuery& q)
{
    std::string text;
    switch (q.number) {
    case vm::EntryQuery::Number::None:
        break;
    case vm::EntryQuery::Number::Id:
        text = std::to_string(q.value);
        break;
    case vm::EntryQuery::Number::ListNumber:
        text = "#" + std::to_string(q.value);
        break;
    case vm::EntryQuery::Number::EntryIndex:
        text = "@" + std::to_string(q.value);
        break;
    case vm::EntryQuery::Number::IdPrefix:
        text = (q.prefixHex ? "0x" : "") + q.prefix + "*";
        break;
    }
    if (q.sizeMin != std::numeric_limits<int64_t>::min())
        text += q.sizeMin <= 0 ? " size>=" + std::to_string(q.sizeMin) : " size>" + std::to_string(q.sizeMin - 1);
    if (q.sizeMax != std::numeric_limits<int64_t>::max())
        text += q.sizeMax < 0 ? std::string(" size<0") : " size<=" + std::to_string(q.sizeMax);
    return text;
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
        case vm::EntryQuery::Number::IdPrefix:
            Check(!query->prefix.empty() && query->prefix.size() <= 11);
            break;
        }
        // A size bound given is at most 2^40 (+ 1 for "size>").
        Check(query->sizeMin == std::numeric_limits<int64_t>::min() || query->sizeMin <= (int64_t(1) << 40) + 1);
        Check(query->sizeMax == std::numeric_limits<int64_t>::max() || query->sizeMax <= (int64_t(1) << 40));
        const auto again = vm::ParseEntryNumber(Written(*query));
        Check(again && again->number == query->number && again->value == query->value && again->prefix == query->prefix
            && again->prefixHex == query->prefixHex && again->sizeMax == query->sizeMax
            && again->sizeMin == query->sizeMin);

        // The query matches the entry it names (tables hold at most
        // INT32_MAX entries), and not the next one.
        const int64_t index = query->value - (query->number == vm::EntryQuery::Number::ListNumber ? 1 : 0);
        if (query->number != vm::EntryQuery::Number::None && query->number != vm::EntryQuery::Number::IdPrefix
            && !query->LimitsSize() && index >= 0 && index < INT32_MAX) {
            vm::ArchiveEntry entry;
            entry.index = int32_t(index);
            entry.id = int32_t(query->value);
            Check(vm::EntryMatches(entry, *query));
            ++entry.index;
            if (query->number != vm::EntryQuery::Number::Id)
                Check(!vm::EntryMatches(entry, *query));
        }
    }

    if (const auto kinds = vm::KindsFromName(text))
        Check(*kinds != 0);

    if (const auto type = vm::ContentTypeFromKindName(text)) {
        Check(*type >= 0 && *type < vm::kContentTypeCount);
        const std::string name = *type == vm::NotRead ? "NotRead" : std::string(vm::ContentTypeName(*type));
        Check(vm::ContentTypeFromKindName(name) == type);
    }
    return 0;
}
