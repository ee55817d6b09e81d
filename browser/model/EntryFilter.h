#pragma once
// Which entries the list shows when the user filters it (the window's find
// bar), and which entries an export of many writes (the window's "Export all
// shown..." and vellumark-cli extract-all --kind/--id): by content kind or a
// group of kinds, by one number the user typed: an ID (decimal, or
// hexadecimal with 0x), the start of an ID ("110*"), a list number "#N" as
// the "#" column shows it, or an entry index "@N" as export file names use
// it; and by a range of sizes ("size>1M size<4M"). One reader for the window
// and the command line, with the same names.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class DatArchive;
struct ArchiveEntry;

struct EntryQuery {
    enum class Number { None, Id, ListNumber, EntryIndex, IdPrefix };

    // Bit k set: content type k matches (NotRead for entries not read yet).
    // 0: every kind.
    uint32_t kinds = 0;
    Number number = Number::None;
    int64_t value = 0;
    // IdPrefix: the start of the ID as written, decimal with its sign
    // ("-12"), or upper-case hexadecimal digits of its 32 bits without
    // leading zeros when `prefixHex`.
    std::string prefix;
    bool prefixHex = false;
    // The "Size" column (the stored size) from sizeMin to sizeMax, both
    // included.
    int64_t sizeMin = std::numeric_limits<int64_t>::min();
    int64_t sizeMax = std::numeric_limits<int64_t>::max();

    void AddKind(int32_t type) { kinds |= uint32_t(1) << type; }
    bool LimitsSize() const
    {
        return sizeMin != std::numeric_limits<int64_t>::min() || sizeMax != std::numeric_limits<int64_t>::max();
    }
    // No number and no size range: only the kinds choose.
    bool ChoosesByKindOnly() const { return number == Number::None && !LimitsSize(); }
};

// Reads the number field, terms apart by blanks, every term to hold: empty
// (or blanks) for no number; "123", "-4" or "0x7B" an ID ("0x" takes up to
// eight hex digits, read as the ID's bits); "110*" or "0x7B*" the IDs that
// start so; "#120" a list number (1 and up); "@119" an entry index; at most
// one of these. And any number of sizes: "size>1M", "size>=1k", "size<4k",
// "size<=100", "size=512" (k, M and G for 1024, 1024^2 and 1024^3, in any
// case). nullopt for text that is none of these.
std::optional<EntryQuery> ParseEntryNumber(std::string_view text);

// The content type a kind name stands for: a display name ("ATEXDXT1",
// "Text", ...) in any case, or "Not read" / "NotRead" for entries not read
// yet. nullopt for any other name.
std::optional<int32_t> ContentTypeFromKindName(std::string_view name);

// Groups of kinds offered above the single kinds, by name.
struct KindGroup {
    std::string_view name;
    uint32_t kinds; // bit k: content type k
};
// "All textures" (the ATEX and ATTX containers and DDS files, the status
// line's "Textures") and "All sounds and text" (Sound, Amp and Text).
std::span<const KindGroup> KindGroups();

// The kinds a name stands for, as a bit set: a group's name or a single
// kind's (ContentTypeFromKindName), in any case. nullopt for any other name.
std::optional<uint32_t> KindsFromName(std::string_view name);

bool EntryMatches(const ArchiveEntry& entry, const EntryQuery& query);

// The list rows (display rows, in list order) of the entries that match.
// Each entry's type is read once, so a type the scan sets meanwhile is seen
// either before or after, never half.
void FilterDisplayRows(const DatArchive& archive, const EntryQuery& query, std::vector<uint32_t>& rows);

// The entry indexes of the matching entries, in file order.
std::vector<uint32_t> MatchingEntries(const DatArchive& archive, const EntryQuery& query);

} // namespace vm
