#pragma once
// Which entries the list shows when the user filters it (the window's find
// bar), and which entries an export of many writes (the window's "Export all
// shown..." and vellumark-cli extract-all --kind/--id): by content kind, and
// by one number the user typed: an ID (decimal, or hexadecimal with 0x), a
// list number "#N" as the "#" column shows it, or an entry index "@N" as
// export file names use it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vm {

class DatArchive;
struct ArchiveEntry;

struct EntryQuery {
    enum class Number { None, Id, ListNumber, EntryIndex };

    // Bit k set: content type k matches (NotRead for entries not read yet).
    // 0: every kind.
    uint32_t kinds = 0;
    Number number = Number::None;
    int64_t value = 0;

    void AddKind(int32_t type) { kinds |= uint32_t(1) << type; }
};

// Reads the number field: empty (or blanks) for no number; "123", "-4" or
// "0x7B" an ID ("0x" takes up to eight hex digits, read as the ID's bits);
// "#120" a list number (1 and up); "@119" an entry index. nullopt for text
// that is none of these.
std::optional<EntryQuery> ParseEntryNumber(std::string_view text);

// The content type a kind name stands for: a display name ("ATEXDXT1",
// "Text", ...) in any case, or "Not read" / "NotRead" for entries not read
// yet. nullopt for any other name.
std::optional<int32_t> ContentTypeFromKindName(std::string_view name);

bool EntryMatches(const ArchiveEntry& entry, const EntryQuery& query);

// The list rows (display rows, in list order) of the entries that match.
// Each entry's type is read once, so a type the scan sets meanwhile is seen
// either before or after, never half.
void FilterDisplayRows(const DatArchive& archive, const EntryQuery& query, std::vector<uint32_t>& rows);

// The entry indexes of the matching entries, in file order.
std::vector<uint32_t> MatchingEntries(const DatArchive& archive, const EntryQuery& query);

} // namespace vm
