#pragma once
// Compares two open archives entry by entry: which entries were added,
// removed or changed, and what of each changed (content, size, kind,
// compression). Contents are compared after decompression.
//
// Two passes through the scan's pipeline, on the usable processors, with the
// scan's memory bound:
//  1. Every entry of the new archive is read, decoded and classified as the
//     scan does. Where its stored bytes are those of its old partner (under
//     the same kind of compression), the contents are the same; otherwise its
//     content's SHA-256 is kept.
//  2. The old entries that pass 1 could not settle, and the removed ones, are
//     read, decoded, classified and hashed likewise.
// So a patch that changes a few entries costs about one scan of the new
// archive. Besides the two entry tables a comparison keeps 9 bytes per new
// entry (its partner, what became of it, whether it was seen), and for each
// entry that pass 1 could not settle the state, length and hash of both
// sides until the end (about 100 bytes), then its difference.
//
// Both archives are classified along the way (all of the new one, the old
// entries of pass 2), exactly as their scans would classify them; an archive
// whose own scan is running meanwhile (the window's) is classified once
// between the two, as with a selection in the list.

#include "archive/DatArchive.h"
#include "compare/ComparisonResult.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace vm {

class EntryConsumer;

enum class ComparisonPhase {
    NewArchive, // pass 1: every entry of the new archive
    OldArchive, // pass 2: the old entries left to read
};

struct ComparisonProgress {
    ComparisonPhase phase = ComparisonPhase::NewArchive;
    uint64_t done = 0;  // entries of this phase done
    uint64_t total = 0; // entries of this phase
};

struct ComparisonOptions {
    // Threads that read and decode, the comparing thread included; 0: every
    // processor the program may use (as the scan).
    unsigned decoders = 0;
    // Set from any thread to stop; Run then returns false soon after.
    std::atomic<bool>* stop = nullptr;
    // Called on the comparing thread at the start of each phase (done 0) and
    // after each entry. It must not wait for another thread.
    std::function<void(const ComparisonProgress&)> progress;
};

class ArchiveComparison {
public:
    // Both archives must be open and outlive the comparison's Run.
    ArchiveComparison(DatArchive& oldArchive, DatArchive& newArchive, ComparisonOptions options = {});

    // Compares on the calling thread. False when stopped: there is no
    // result then.
    bool Run();
    // The result of the last Run that returned true.
    const ComparisonResult& result() const { return result_; }

private:
    // Runs a pass of the scan's pipeline; false when it was stopped.
    bool Pass(DatArchive& archive, EntryConsumer& consumer, ComparisonPhase phase,
        std::optional<std::span<const uint32_t>> entries);

    DatArchive& old_;
    DatArchive& new_;
    ComparisonOptions options_;
    ComparisonResult result_;
};

} // namespace vm
