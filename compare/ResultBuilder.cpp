#include "compare/ResultBuilder.h"

#include <algorithm>
#include <tuple>

namespace vm {
namespace {

EntrySide SideOf(const ArchiveEntry& e, const SideRecord& record, int32_t kind)
{
    return {uint32_t(e.index), kind, e.compression, record.state, record.size};
}

// IDs in signed order; within one ID the matched entries (in file-table
// order), then the added or removed ones (one ID never has both).
bool ReportOrder(const EntryDifference& a, const EntryDifference& b)
{
    auto key = [](const EntryDifference& d) {
        const bool matched = d.oldSide && d.newSide;
        return std::make_tuple(d.id, !matched, d.newSide ? d.newSide->index : d.oldSide->index);
    };
    return key(a) < key(b);
}

} // namespace

EntryDifference ResultBuilder::Compare(const SideRecord& n, const SideRecord& o, EntryDifference d)
{
    if (d.oldSide->compression != d.newSide->compression)
        d.aspects |= kCompressionChanged;
    if (!IsComparable(n.state) || !IsComparable(o.state)) {
        d.change = EntryChange::Unreadable;
        return d;
    }
    bool contentChanged = false;
    if (n.provenSame) {
        contentChanged = false;
    } else if (n.state != o.state) {
        contentChanged = true; // content on one side only
    } else if (n.state == ContentState::Present) {
        // Without both hashes nothing shows the contents equal.
        contentChanged = !(n.hashed && o.hashed && n.hash == o.hash);
    }
    if (contentChanged)
        d.aspects |= kContentChanged;
    if (n.state == ContentState::Present && o.state == ContentState::Present && n.size != o.size)
        d.aspects |= kSizeChanged;
    if (d.oldSide->kind != d.newSide->kind)
        d.aspects |= kKindChanged;
    d.change = d.aspects != 0 ? EntryChange::Changed : EntryChange::Same;
    return d;
}

ComparisonResult ResultBuilder::Build(const DatArchive& oldArchive, const DatArchive& newArchive,
    EntryMatching matching, const SideRecords& newRecords, const std::vector<uint8_t>& newSeen,
    std::span<const uint32_t> oldEntries, const std::vector<SideRecord>& oldRecords)
{
    const EntryTable& oldTable = oldArchive.entries();
    const EntryTable& newTable = newArchive.entries();
    auto oldRecordOf = [&](uint32_t index) -> const SideRecord* {
        auto it = std::lower_bound(oldEntries.begin(), oldEntries.end(), index);
        if (it == oldEntries.end() || *it != index)
            return nullptr;
        return &oldRecords[size_t(it - oldEntries.begin())];
    };

    // What stands for a side that was not read: nothing shows it the same.
    const SideRecord notRead {.state = ContentState::Unreadable};

    ComparisonResult result;
    ComparisonSummary& summary = result.summary_;
    result.newState_.assign(newTable.size(), uint8_t(EntryChange::Same));
    // Every difference has a record of its new side or is a removed entry.
    result.differences_.reserve(newRecords.size() + matching.removed.size());
    size_t next = 0;
    for (uint32_t i = 0; i < newTable.size(); ++i) {
        const uint32_t partner = matching.oldOfNew[i];
        SideRecord n;
        if (next < newRecords.size() && newRecords[next].index == i) {
            n = newRecords[next++];
        } else if (newSeen[i] && partner != kNoEntry) {
            ++summary.same; // its old partner's stored bytes and compression value
            continue;
        } else {
            n = notRead; // not seen (cannot be)
            n.index = i;
        }
        if (n.sameAsOld != kNoEntry) {
            if (const SideRecord* same = oldRecordOf(n.sameAsOld)) {
                n.state = same->state;
                n.size = same->size;
                n.hash = same->hash;
                n.hashed = same->hashed;
            }
        }
        const ArchiveEntry& e = newTable[i];
        EntryDifference d;
        d.id = e.id;
        d.newSide = SideOf(e, n, LoadContentType(e));
        if (partner == kNoEntry) {
            d.change = EntryChange::Added;
        } else {
            const ArchiveEntry& o = oldTable[partner];
            // An entry shown the same by its stored bytes was not read again
            // in the old archive: its old side is its new side.
            const SideRecord* old = n.provenSame ? &n : oldRecordOf(partner);
            if (!old)
                old = &notRead; // cannot be: every other partner was read
            d.oldSide = SideOf(o, *old, n.provenSame ? d.newSide->kind : LoadContentType(o));
            d = Compare(n, *old, d);
        }
        if (d.change == EntryChange::Same) {
            ++summary.same;
            continue;
        }
        result.newState_[i] = uint8_t(uint8_t(d.change) | d.aspects << 4);
        result.differences_.push_back(d);
    }
    for (uint32_t index : matching.removed) {
        const SideRecord* old = oldRecordOf(index);
        if (!old)
            old = &notRead; // cannot be: every removed entry was read
        const ArchiveEntry& o = oldTable[index];
        EntryDifference d;
        d.change = EntryChange::Removed;
        d.id = o.id;
        d.oldSide = SideOf(o, *old, LoadContentType(o));
        result.differences_.push_back(d);
    }

    std::sort(result.differences_.begin(), result.differences_.end(), ReportOrder);
    for (uint32_t p = 0; p < result.differences_.size(); ++p) {
        const EntryDifference& d = result.differences_[p];
        switch (d.change) {
        case EntryChange::Added:
            ++summary.added;
            break;
        case EntryChange::Removed:
            ++summary.removed;
            break;
        case EntryChange::Changed:
            ++summary.changed;
            break;
        case EntryChange::Unreadable:
            ++summary.unreadable;
            break;
        case EntryChange::Same:
            break;
        }
        if (d.newSide)
            result.differenceOfNew_.push_back(p);
    }
    std::sort(result.differenceOfNew_.begin(), result.differenceOfNew_.end(), [&](uint32_t a, uint32_t b) {
        return result.differences_[a].newSide->index < result.differences_[b].newSide->index;
    });
    result.oldOfNew_ = std::move(matching.oldOfNew);
    result.removed_ = std::move(matching.removed);
    return result;
}

} // namespace vm
