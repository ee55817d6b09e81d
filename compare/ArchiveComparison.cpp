/*
 * Compares two archives in two pipeline passes joined by a work list. Entries are matched by ID,
 * the records of the new side decide which old entries the second pass reads, and the builder
 * joins both sides into the result. The order is fixed: the work list needs the finished records
 * of the first pass.
 */
#include "compare/ArchiveComparison.h"

#include "archive/ScanPipeline.h"
#include "compare/NewSideReader.h"
#include "compare/OldSideReader.h"
#include "compare/ResultBuilder.h"

#include <algorithm>

namespace vm {
namespace {

// The old entries pass 2 reads, ascending, and for each whether its content
// is compared with a new entry's (and so needs a hash).
struct OldEntriesToRead {
    std::vector<uint32_t> entries;
    std::vector<uint8_t> needsHash;
};

// Merges the removed entries and the old entries named by the new records into one ascending list
// without duplicates. For example, index 5 wished for without a hash is 10 and with one 11; sorted
// they are neighbours, and the OR leaves a single entry 5 that needs a hash.
OldEntriesToRead OldEntriesLeft(const EntryMatching& matching, const SideRecords& newRecords)
{
    // Each as index * 2 + needs-hash, sorted, so one entry's wishes meet.
    std::vector<uint64_t> wishes;
    wishes.reserve(matching.removed.size() + newRecords.size());
    for (uint32_t index : matching.removed)
        wishes.push_back(uint64_t(index) << 1);
    for (const SideRecord& r : newRecords) {
        const uint32_t partner = matching.oldOfNew[r.index];
        // A pair already proven the same costs no read of its old side.
        if (partner != kNoEntry && !r.provenSame)
            wishes.push_back(uint64_t(partner) << 1 | 1);
        if (r.sameAsOld != kNoEntry)
            wishes.push_back(uint64_t(r.sameAsOld) << 1 | 1);
    }
    std::sort(wishes.begin(), wishes.end());
    OldEntriesToRead left;
    for (uint64_t wish : wishes) {
        const uint32_t index = uint32_t(wish >> 1);
        if (left.entries.empty() || left.entries.back() != index) {
            left.entries.push_back(index);
            left.needsHash.push_back(0);
        }
        left.needsHash.back() |= uint8_t(wish & 1);
    }
    return left;
}

} // namespace

ArchiveComparison::ArchiveComparison(DatArchive& oldArchive, DatArchive& newArchive, ComparisonOptions options)
    : old_(oldArchive)
    , new_(newArchive)
    , options_(std::move(options))
{
}

// The count of reported entries also tells whether the pass finished: it must reach the total, so
// an empty list succeeds with 0 of 0.
bool ArchiveComparison::Pass(DatArchive& archive, EntryConsumer& consumer, ComparisonPhase phase,
    std::optional<std::span<const uint32_t>> entries)
{
    const uint64_t total = entries ? entries->size() : archive.EntryCount();
    ComparisonProgress progress {phase, 0, total};
    if (options_.progress)
        options_.progress(progress);
    // Stands in when the caller gave no stop flag, since the pipeline needs one to refer to.
    std::atomic<bool> never {false};
    std::atomic<bool>& stop = options_.stop ? *options_.stop : never;
    ScanPipeline pipeline(
        archive,
        [&](uint32_t, uint32_t) {
            ++progress.done;
            if (options_.progress)
                options_.progress(progress);
        },
        stop, options_.decoders, {}, ScanExtras {&consumer, entries});
    pipeline.Run();
    // A stopped pipeline leaves the entry it stopped after unreported.
    return progress.done == total;
}

bool ArchiveComparison::Run()
{
    result_ = {};
    EntryMatching matching = MatchEntriesById(old_.entries(), new_.entries());

    NewSideReader newReader(old_, new_, matching.oldOfNew);
    if (!Pass(new_, newReader, ComparisonPhase::NewArchive, std::nullopt))
        return false;
    const SideRecords newRecords = newReader.TakeRecords();
    const std::vector<uint8_t> newSeen = newReader.TakeSeen();

    const OldEntriesToRead left = OldEntriesLeft(matching, newRecords);
    OldSideReader oldReader(left.entries, left.needsHash);
    if (!Pass(old_, oldReader, ComparisonPhase::OldArchive, std::span<const uint32_t>(left.entries)))
        return false;

    // The matching is moved from only here, after the new side's reader and the work list have
    // used its partners.
    result_
        = ResultBuilder::Build(old_, new_, std::move(matching), newRecords, newSeen, left.entries, oldReader.records());
    return true;
}

} // namespace vm
