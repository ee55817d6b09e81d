/*
 * Turns what the user typed into an EntryQuery and tests archive entries against it.
 * ParseEntryNumber fills only the number half of a query and leaves its kinds at 0; kinds are
 * added by the caller, for instance from ContentTypeFromKindName. FilterDisplayRows and
 * MatchingEntries both decide through EntryMatches, so the list and an export agree on what
 * matches. They differ in what they return: display rows in list order, or entry indexes in file
 * order.
 */
#include "browser/model/EntryFilter.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"

#include <bit>
#include <charconv>
#include <limits>

namespace vm {
namespace {

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The whole text must be the number: trailing characters, inner blanks and values that don't fit T
// give nullopt. With an unsigned T a minus sign fails too, so "#-1" is turned down.
template <typename T>
std::optional<T> WholeNumber(std::string_view digits, int base)
{
    T value {};
    if (digits.empty() || digits.front() == '+')
        return std::nullopt;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The range test on type has to come before the shift, since shifting a 32-bit value by a negative
// count or by 32 and more is undefined. Such a type matches only when kinds is 0.
bool KindMatches(uint32_t kinds, int32_t type) { return kinds == 0 || (type >= 0 && type < 32 && (kinds >> type) & 1); }

bool NumberMatches(const ArchiveEntry& e, const EntryQuery& q)
{
    switch (q.number) {
    case EntryQuery::Number::None:
        return true;
    case EntryQuery::Number::Id:
        return e.id == q.value;
    case EntryQuery::Number::ListNumber:
        // Widened to 64 bits before adding 1, so the largest 32-bit index cannot overflow. "#120"
        // matches the entry whose index is 119.
        return int64_t(e.index) + 1 == q.value;
    case EntryQuery::Number::EntryIndex:
        return int64_t(e.index) == q.value;
    }
    return false;
}

} // namespace

std::optional<EntryQuery> ParseEntryNumber(std::string_view text)
{
    text = Trimmed(text);
    EntryQuery query;
    if (text.empty())
        return query;
    if (text.front() == '#' || text.front() == '@') {
        const auto number = WholeNumber<uint32_t>(text.substr(1), 10);
        // List numbers start at 1, so "#0" is refused, while "@0" is the first entry.
        if (!number || (text.front() == '#' && *number == 0))
            return std::nullopt;
        query.number = text.front() == '#' ? EntryQuery::Number::ListNumber : EntryQuery::Number::EntryIndex;
        query.value = *number;
        return query;
    }
    // A bare "0x" is too short for this branch and fails in the decimal one below, where the "x"
    // is left over.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto bits = WholeNumber<uint32_t>(text.substr(2), 16);
        if (!bits)
            return std::nullopt;
        query.number = EntryQuery::Number::Id;
        // Read as unsigned and then reinterpreted, so that IDs with the top bit set can be typed:
        // "0xFFFFFFFF" becomes -1. Nine significant digits overflow and give nullopt.
        query.value = int32_t(*bits);
        return query;
    }
    const auto id = WholeNumber<int32_t>(text, 10);
    if (!id)
        return std::nullopt;
    query.number = EntryQuery::Number::Id;
    query.value = *id;
    return query;
}

std::optional<int32_t> ContentTypeFromKindName(std::string_view name)
{
    name = Trimmed(name);
    if (EqualIgnoringCase(name, "Not read") || EqualIgnoringCase(name, "NotRead"))
        return NotRead;
    // NotRead is skipped because its accepted spellings were tested above.
    for (int32_t type = 0; type < kContentTypeCount; ++type)
        if (type != NotRead && EqualIgnoringCase(name, ContentTypeName(type)))
            return type;
    return std::nullopt;
}

bool EntryMatches(const ArchiveEntry& entry, const EntryQuery& query)
{
    return KindMatches(query.kinds, LoadContentType(entry)) && NumberMatches(entry, query);
}

void FilterDisplayRows(const DatArchive& archive, const EntryQuery& query, std::vector<uint32_t>& rows)
{
    rows.clear();
    const EntryTable& entries = archive.entries();
    const size_t n = entries.size();
    // A list number or entry index names one entry: no pass over the table.
    if (query.number == EntryQuery::Number::ListNumber || query.number == EntryQuery::Number::EntryIndex) {
        // "#5" holds the value 5 and looks at entries[4]; "@4" looks at the same entry.
        const int64_t index = query.number == EntryQuery::Number::ListNumber ? query.value - 1 : query.value;
        // EntryMatches still runs here, because the one entry must also be of a wanted kind.
        if (index >= 0 && uint64_t(index) < n && EntryMatches(entries[size_t(index)], query))
            rows.push_back(uint32_t(LoadDisplayRow(entries[size_t(index)])));
        return;
    }
    // One pass over the table in file order, where the memory is read in
    // sequence, marking each match's list row in a bitmap (an eighth of a
    // byte per row, so it stays in the cache), then the set bits in row order.
    std::vector<uint64_t> rowBits((n + 63) / 64);
    size_t matching = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!EntryMatches(entries[i], query))
            continue;
        const uint32_t row = uint32_t(LoadDisplayRow(entries[i]));
        // A negative row turns into a huge unsigned number here and is dropped along with other
        // rows past the end, which keeps the write inside rowBits. Row 70 sets bit 6 of word 1.
        if (row < n) {
            rowBits[row / 64] |= uint64_t(1) << (row % 64);
            ++matching;
        }
    }
    rows.reserve(matching);
    // countr_zero finds the lowest set bit and bits & (bits - 1) clears it, so the inner loop runs
    // once per match and the rows come out ascending without a sort.
    for (size_t word = 0; word < rowBits.size(); ++word)
        for (uint64_t bits = rowBits[word]; bits != 0; bits &= bits - 1)
            rows.push_back(uint32_t(word * 64 + size_t(std::countr_zero(bits))));
}

std::vector<uint32_t> MatchingEntries(const DatArchive& archive, const EntryQuery& query)
{
    std::vector<uint32_t> result;
    const EntryTable& entries = archive.entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (EntryMatches(entries[i], query))
            result.push_back(uint32_t(i));
    return result;
}

} // namespace vm
