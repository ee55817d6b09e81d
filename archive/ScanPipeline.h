#pragma once
// The scan's engine: entries are read and decoded ahead on several threads
// and classified and counted one by one in file-table order on the thread
// that runs the scan, so every report along the way shows what a scan on one
// thread would show.
//
// The running thread classifies; while the next entry in order is not ready
// it reads and decodes entries itself. The workers take the next entry not
// yet taken, at most kScanWindow entries ahead of the classification. Of a
// content only its first bytes are kept until it is classified. Stored bytes
// that are the content are read piece by piece through a small buffer of
// each thread; the stored and decoded bytes of compressed entries in flight
// stay within a memory budget (ScanMemoryBudget), with one entry beyond it
// at a time. Records that repeat the same (offset, size, compression) and
// hold a large content are decoded once: the others take the first one's
// result.
//
// A scan may also hand each entry's whole content to a consumer on the thread
// that read it (a comparison hashes it there), and may be limited to some
// of the entries. With a consumer, stored bytes that are the content are read
// whole, within the budget like those of compressed entries.

#include "archive/DatArchive.h"
#include "archive/ScanMemoryBudget.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vm {

// Entries decoded ahead of the classification, at most.
constexpr uint32_t kScanWindow = 16384;
// A worker held back by the window goes on once this many entries of it are
// free again.
constexpr uint32_t kScanWakeStep = kScanWindow / 4;

// Called after each entry is classified, on the thread that runs the scan, in
// file-table order, with the entry's list row and index.
using ScanReport = std::function<void(uint32_t displayRow, uint32_t index)>;

// Stored and decoded bytes of compressed entries that the scan's threads
// hold at once, beside the one entry that may go beyond it: entries of up
// to a few megabytes, as an archive holds them, all run in parallel.
constexpr uint64_t kScanMemoryBudget = uint64_t(256) << 20;
// Each thread reads stored bytes that are the content in pieces of this size.
constexpr size_t kScanReadPiece = size_t(256) << 10;

struct ScanMemoryLimits {
    uint64_t budgetBytes = kScanMemoryBudget;
    // For tests: called when a thread waits for room in the budget, and
    // before an entry is decoded with the stored and decoded bytes it holds.
    std::function<void()> heldBack;
    std::function<void(uint64_t entryBytes)> decoding;
};

// What a scan read of one entry, for a consumer: the whole of it, held only
// while the consumer looks at it.
struct EntryRead {
    // The stored bytes as read (compressed or not); empty unless they could be
    // read (status Read or Undecodable).
    std::span<const uint8_t> stored;
    // The content; empty unless status is Read.
    std::span<const uint8_t> content;
    ContentStatus status = ContentStatus::NoContent;
    // Every stored byte was read (none is a zero standing in for a short read).
    bool storedComplete = false;
    // Later records with the same position, size and compression will be
    // given to ConsumeRepeat with this one as the first instead of being read.
    bool shared = false;
};

// Sees the content of every entry the scan reads, on the thread that read
// it; called from several threads at once.
class EntryConsumer {
public:
    virtual ~EntryConsumer() = default;
    // Entry `index` as read (NoContent, without a read, for an entry whose
    // content flag is 0). Called whether or not the entry is classified yet.
    virtual void Consume(uint32_t index, const EntryRead& read) = 0;
    // Entry `index` has the record of entry `first`, whose content was read
    // once for both; Consume(first) has returned.
    virtual void ConsumeRepeat(uint32_t index, uint32_t first) = 0;
};

// What a scan does beyond classifying every entry.
struct ScanExtras {
    EntryConsumer* consumer = nullptr;
    // Only these entries (ascending indexes), classified and reported in
    // this order; all entries when not given.
    std::optional<std::span<const uint32_t>> entries;
};

class ScanPipeline {
public:
    // `decoders`: threads that read and decode, the running one included; 0
    // for the default (every hardware thread, and at least two).
    ScanPipeline(DatArchive& archive, ScanReport report, std::atomic<bool>& stop, unsigned decoders,
        ScanMemoryLimits limits = {}, ScanExtras extras = {});
    ~ScanPipeline();
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;

    // Scans every entry (or the chosen ones), or until `stop` is seen after an
    // entry (that entry is not reported). Returns once the workers have ended.
    void Run();

    // The decoding threads a scan with `decoders` requested uses.
    static unsigned DecoderCount(unsigned decoders);

private:
    struct Slot {
        std::atomic<uint32_t> filled {0}; // index + 1 once `head` holds that entry's
        ContentHead head;
    };
    // A large content decoded once for every record with the same key.
    struct RecordKey {
        int64_t offset;
        int32_t size;
        uint16_t compression;
        bool operator==(const RecordKey&) const = default;
    };
    struct RecordKeyHash {
        size_t operator()(const RecordKey& k) const noexcept;
    };
    struct Shared {
        bool done = false;
        ContentHead head;
        uint32_t first = 0; // the entry that read it
    };

    // What one reading thread keeps between entries.
    struct ReaderScratch {
        explicit ReaderScratch(ScanMemoryBudget& budget)
            : pocket(budget)
        {
        }
        std::optional<ByteBuffer> piece; // kScanReadPiece bytes, made on first use
        ScanMemoryBudget::Pocket pocket;
    };

    void Work();
    // Takes the next entry if it lies within `limit`; false when there is none.
    bool TryTake(uint32_t limit, uint32_t& index);
    // The entry at this position of the scan's order.
    uint32_t EntryAt(uint32_t position) const { return only_ ? (*only_)[position] : position; }
    void Process(uint32_t position, ReaderScratch& scratch);
    ContentHead ReadHead(const ArchiveEntry& e, ReaderScratch& scratch);
    // For a consumer: stored bytes that are the content, read whole.
    ContentHead ReadWholeStored(const ArchiveEntry& e, Shared* mine, ReaderScratch& scratch);
    ContentHead DecodeHead(const ArchiveEntry& e, const RecordKey& key, Shared*& mine, ReaderScratch& scratch);
    // An earlier record with the same key, or null and `mine` set (when
    // there is room to remember it): this one decodes it.
    Shared* FindShared(const RecordKey& key, const ArchiveEntry& e, Shared*& mine);
    // The head `shared` holds once published, handed to the consumer as a
    // repeat for entry `e`.
    ContentHead WaitForShared(Shared& shared, const ArchiveEntry& e);
    // The consumer's view of an entry read.
    void Consume(const ArchiveEntry& e, const EntryRead& read, const Shared* mine);
    void Publish(Shared* mine, const ContentHead& head);
    void WaitForSlot(const Slot& slot, uint32_t index);
    void WaitForWindow(uint32_t index);

    DatArchive& archive_;
    ScanReport report_;
    std::atomic<bool>& stop_;
    EntryConsumer* const consumer_;
    const std::optional<std::span<const uint32_t>> only_;
    const uint32_t count_; // entries to scan
    const unsigned decoders_;
    ScanMemoryBudget budget_;
    const std::function<void(uint64_t)> decoding_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<uint32_t> taken_ {0}; // entries taken for reading
    std::atomic<uint32_t> next_ {0};  // the next entry to classify
    std::atomic<bool> quit_ {false};

    // Waits: the classifier for a slot, workers for the window, anyone for a
    // shared result. The flags let the other side skip the lock when nobody waits.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> classifierWaiting_ {false};
    std::atomic<uint32_t> workersWaiting_ {0};
    std::unordered_map<RecordKey, Shared, RecordKeyHash> shared_; // under mutex_
    std::vector<std::thread> workers_;
};

} // namespace vm
