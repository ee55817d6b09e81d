#pragma once
// What the find bar above the entry list asks for, without its widgets: a
// kind (or all kinds) and the text of its number field; and which kinds it
// offers.

#include "browser/model/EntryFilter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

class DatArchive;

// The bar's kind for "All".
constexpr int32_t kAllKinds = -1;
// The bar's kind for group i of KindGroups() ("All textures", "All sounds
// and text"), offered after "All".
constexpr int32_t KindGroupChoice(size_t group) { return -2 - int32_t(group); }

struct FindBarState {
    int32_t kind = kAllKinds; // a content type, NotRead, kAllKinds or a group's choice
    std::string text;         // the number field, UTF-8

    // The query the bar describes; nullopt while the number field holds
    // text that is not a number of any of the three kinds.
    std::optional<EntryQuery> Query() const;
    // True while the bar selects a kind (the list then follows the scan).
    bool FiltersByKind() const { return kind != kAllKinds; }
    // Nothing chosen and nothing typed: the list shows every entry.
    bool IsClear() const { return text.empty() && !FiltersByKind(); }
};

// The kinds the archive's entries have now, NotRead left out, by display
// name, as a user looks them up.
std::vector<int32_t> KindsPresent(const DatArchive& archive);

// The kinds the bar offers besides All and Not read: those present, and the
// kind chosen (`current`) even when no entry has it (yet), last.
std::vector<int32_t> KindsToOffer(const std::vector<int32_t>& present, int32_t current);

} // namespace vm
