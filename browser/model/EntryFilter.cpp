/*
 * Parses typed text into an EntryQuery and applies queries to the archive's entries.
 * ParseEntryNumber splits the text into terms: size terms narrow one shared range, and at most one
 * number term picks an ID, the start of an ID or a position. EntryMatches wants kind, number and
 * size to agree, and both result functions rest on it. FilterDisplayRows gives list rows,
 * MatchingEntries gives entry indices, so their results must not be mixed up.
 */
#include "browser/model/EntryFilter.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"

#include <algorithm>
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

// The whole text has to be one number that fits T: "12x", an empty text, or 4294967296 for
// uint32_t give nullopt. A minus sign is accepted only for a signed T. from_chars does not take a
// "0x" prefix, so callers cut it off first.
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

// Folds only A to Z, whatever the locale; other bytes have to be identical.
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

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && EqualIgnoringCase(text.substr(0, start.size()), start);
}

// The ID as a prefix query compares it: decimal with its sign, or the hex
// digits of its bits, upper-case, without leading zeros.
bool IdStartsWith(int32_t id, const std::string& prefix, bool hex)
{
    char text[16];
    // The hex form goes through uint32_t, so ID -1 is compared as FFFFFFFF there and as "-1" in
    // decimal.
    const auto [end, ec]
        = hex ? std::to_chars(text, text + sizeof text, uint32_t(id), 16) : std::to_chars(text, text + sizeof text, id);
    if (ec != std::errc())
        return false;
    const std::string_view written(text, size_t(end - text));
    if (written.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // to_chars writes hex letters in lower case, while ReadNumberTerm stores the prefix in
        // upper case.
        const char c = hex && written[i] >= 'a' && written[i] <= 'f' ? char(written[i] - 'a' + 'A') : written[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Unlike WholeNumber this refuses a minus sign too, and it sets no limit on length, so callers
// check that themselves.
bool IsDigits(std::string_view text, int base)
{
    if (text.empty())
        return false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool hexDigit = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(base == 16 && hexDigit))
            return false;
    }
    return true;
}

// "size>1M" and the like into the query's bounds; false for a term that is
// not one.
bool ReadSizeTerm(std::string_view term, EntryQuery& query)
{
    // The caller has already matched "size" in any case, so four characters are there to remove.
    term.remove_prefix(4); // "size"
    std::string_view op;
    // The two-character operators have to come first: otherwise ">=5" would match ">" and leave
    // "=5", which is not a number.
    for (std::string_view candidate : {">=", "<=", ">", "<", "="})
        if (term.substr(0, candidate.size()) == candidate) {
            op = candidate;
            break;
        }
    if (op.empty())
        return false;
    term.remove_prefix(op.size());
    int64_t unit = 1;
    if (!term.empty()) {
        switch (Lower(term.back())) {
        case 'k':
            unit = int64_t(1) << 10;
            break;
        case 'm':
            unit = int64_t(1) << 20;
            break;
        case 'g':
            unit = int64_t(1) << 30;
            break;
        default:
            break;
        }
        if (unit != 1)
            term.remove_suffix(1);
    }
    // Also refuses a term with nothing left, such as "size>" or "size>k" once its unit is cut off.
    if (!IsDigits(term, 10))
        return false;
    // The limit shrinks with the unit: for "g" it is 2^40 / 2^30 = 1024, so "1024g" is accepted
    // and "1025g" is refused.
    const auto number = WholeNumber<uint64_t>(term, 10);
    // Sizes are 32-bit: anything beyond 2^40 bytes is beyond every entry (and
    // the product below stays far from overflowing).
    if (!number || *number > (uint64_t(1) << 40) / uint64_t(unit))
        return false;
    const int64_t size = int64_t(*number) * unit;
    // Both bounds are inclusive, hence the 1 added or taken away: "size>1k" sets sizeMin to 1025.
    // max and min let repeated terms only narrow the range, so "size>1k size<1M" leaves 1025 to
    // 1048575.
    if (op == ">")
        query.sizeMin = std::max(query.sizeMin, size + 1);
    else if (op == ">=")
        query.sizeMin = std::max(query.sizeMin, size);
    else if (op == "<")
        query.sizeMax = std::min(query.sizeMax, size - 1);
    else if (op == "<=")
        query.sizeMax = std::min(query.sizeMax, size);
    else {
        query.sizeMin = std::max(query.sizeMin, size);
        query.sizeMax = std::min(query.sizeMax, size);
    }
    return true;
}

// One number term: an ID, the start of one, "#N" or "@N".
bool ReadNumberTerm(std::string_view text, EntryQuery& query)
{
    // Reads the first character unchecked, so the text must not be empty; ParseEntryNumber passes
    // only non-empty terms.
    if (text.front() == '#' || text.front() == '@') {
        const auto number = WholeNumber<uint32_t>(text.substr(1), 10);
        // List numbers start at 1, so "#0" names nothing, while "@0" is the first entry.
        if (!number || (text.front() == '#' && *number == 0))
            return false;
        query.number = text.front() == '#' ? EntryQuery::Number::ListNumber : EntryQuery::Number::EntryIndex;
        query.value = *number;
        return true;
    }
    // A bare "0x" does not count as hex; it goes on to the decimal reading and fails there at the
    // 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (text.back() == '*') {
        std::string_view digits = text.substr(0, text.size() - 1);
        if (hex) {
            digits.remove_prefix(2);
            // A 32-bit ID has at most 8 hex digits, and at most 10 decimal ones in the branch
            // below, so a longer prefix could match nothing.
            if (!IsDigits(digits, 16) || digits.size() > 8)
                return false;
        } else {
            // The minus sign is left out only for the digit check and stays in the prefix: "-12*"
            // finds -12 and -123 but not 12. "-*" is refused because no digit is left.
            const std::string_view unsigned_ = digits.substr(digits.empty() || digits.front() != '-' ? 0 : 1);
            if (!IsDigits(unsigned_, 10) || unsigned_.size() > 10)
                return false;
        }
        query.number = EntryQuery::Number::IdPrefix;
        query.prefixHex = hex;
        query.prefix.clear();
        for (char c : digits)
            query.prefix += c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
        return true;
    }
    if (hex) {
        const auto bits = WholeNumber<uint32_t>(text.substr(2), 16);
        if (!bits)
            return false;
        query.number = EntryQuery::Number::Id;
        // The hex digits are the bits of the ID, so "0xFFFFFFFF" looks for ID -1.
        query.value = int32_t(*bits);
        return true;
    }
    const auto id = WholeNumber<int32_t>(text, 10);
    if (!id)
        return false;
    query.number = EntryQuery::Number::Id;
    query.value = *id;
    return true;
}

// type has to be from 0 to 31: shifting a 32-bit value by anything else is undefined.
constexpr uint32_t KindBit(int32_t type) { return uint32_t(1) << type; }

// Takes in every value from ATEXDXT1 to ATTXDXTL, so a kind added between those two becomes a
// texture here.
constexpr uint32_t TextureKinds()
{
    uint32_t kinds = KindBit(DDS);
    for (int32_t type = ATEXDXT1; type <= ATTXDXTL; ++type)
        kinds |= KindBit(type);
    return kinds;
}

constexpr KindGroup kKindGroups[] = {
    {"All textures", TextureKinds()},
    {"All sounds and text", KindBit(Sound) | KindBit(Amp) | KindBit(Text)},
};

// A mask of 0 sets no limit. The range test comes before the shift, so a type without a bit
// matches only that empty mask.
bool KindMatches(uint32_t kinds, int32_t type) { return kinds == 0 || (type >= 0 && type < 32 && (kinds >> type) & 1); }

bool NumberMatches(const ArchiveEntry& e, const EntryQuery& q)
{
    switch (q.number) {
    case EntryQuery::Number::None:
        return true;
    case EntryQuery::Number::Id:
        return e.id == q.value;
    case EntryQuery::Number::ListNumber:
        // Widened before the addition, so the highest 32-bit index does not overflow.
        return int64_t(e.index) + 1 == q.value;
    case EntryQuery::Number::EntryIndex:
        return int64_t(e.index) == q.value;
    case EntryQuery::Number::IdPrefix:
        return IdStartsWith(e.id, q.prefix, q.prefixHex);
    }
    return false;
}

} // namespace

// Empty text gives a query that is still at its defaults, and one bad term refuses the whole text.
// The terms may come in either order: "@5 size>1k" and "size>1k @5" give the same query.
std::optional<EntryQuery> ParseEntryNumber(std::string_view text)
{
    EntryQuery query;
    bool numbered = false;
    while (true) {
        text = Trimmed(text);
        if (text.empty())
            return query;
        size_t end = 0;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        const std::string_view term = text.substr(0, end);
        text.remove_prefix(end);
        // Anything that begins with "size" is read as a size term only, so "sizes" is refused
        // without being tried as a number.
        if (StartsWithIgnoringCase(term, "size")) {
            if (!ReadSizeTerm(term, query))
                return std::nullopt;
        } else {
            // One number: a second would name another entry.
            if (numbered || !ReadNumberTerm(term, query))
                return std::nullopt;
            numbered = true;
        }
    }
}

std::optional<int32_t> ContentTypeFromKindName(std::string_view name)
{
    name = Trimmed(name);
    if (EqualIgnoringCase(name, "Not read") || EqualIgnoringCase(name, "NotRead"))
        return NotRead;
    // NotRead is left out of the loop because its two accepted spellings were compared above.
    for (int32_t type = 0; type < kContentTypeCount; ++type)
        if (type != NotRead && EqualIgnoringCase(name, ContentTypeName(type)))
            return type;
    return std::nullopt;
}

std::span<const KindGroup> KindGroups() { return kKindGroups; }

// Group names are tried before single kinds, so a group would win if both had the same name.
// Either way the result is a mask that fits EntryQuery's kinds.
std::optional<uint32_t> KindsFromName(std::string_view name)
{
    for (const KindGroup& group : kKindGroups)
        if (EqualIgnoringCase(Trimmed(name), group.name))
            return group.kinds;
    if (const std::optional<int32_t> type = ContentTypeFromKindName(name))
        return KindBit(*type);
    return std::nullopt;
}

// Size terms that contradict each other are no error: "size>5 size<3" gives the bounds 6 and 2,
// which no entry meets.
bool EntryMatches(const ArchiveEntry& entry, const EntryQuery& query)
{
    return KindMatches(query.kinds, LoadContentType(entry)) && NumberMatches(entry, query)
        && entry.size >= query.sizeMin && entry.size <= query.sizeMax;
}

void FilterDisplayRows(const DatArchive& archive, const EntryQuery& query, std::vector<uint32_t>& rows)
{
    rows.clear();
    const EntryTable& entries = archive.entries();
    const size_t n = entries.size();
    // A list number or entry index names one entry: no pass over the table.
    if (query.number == EntryQuery::Number::ListNumber || query.number == EntryQuery::Number::EntryIndex) {
        // "#3" becomes index 2. The entry still has to pass EntryMatches, so a kind or size limit
        // can leave the result empty.
        const int64_t index = query.number == EntryQuery::Number::ListNumber ? query.value - 1 : query.value;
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
        // Keeps the bit inside rowBits, which has one word for each 64 rows, rounded up: 65
        // entries need two words.
        if (row < n) {
            // Row 70 sets bit 6 of word 1.
            rowBits[row / 64] |= uint64_t(1) << (row % 64);
            ++matching;
        }
    }
    rows.reserve(matching);
    // countr_zero finds the lowest set bit and bits & (bits - 1) clears it, so a word of binary
    // 1010 gives bits 1 and 3. The rows therefore come out in ascending order without a sort.
    for (size_t word = 0; word < rowBits.size(); ++word)
        for (uint64_t bits = rowBits[word]; bits != 0; bits &= bits - 1)
            rows.push_back(uint32_t(word * 64 + size_t(std::countr_zero(bits))));
}

// The indices come in table order, whatever the list's sort. A query for a single position also
// goes through the whole table here.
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
