#pragma once
// The scan's engine: entries are read and decoded ahead on several threads
// and classified and counted one by one in file-table order on the thread
// that runs the scan, so every report along the way shows what a scan on one
// thread would show.
//
// The running thread classifies; while the next entry in order is not ready
// it reads and decodes entries itself. The workers take the next entry not
// yet taken, at most kScanWindow entries ahead of the classification. Of a
// content only its first bytes are kept until it is classified, so memory
// stays at one stored and one decoded entry per thread. Records that repeat
// the same (offset, size, compression) and hold a large content are decoded
// once: the others take the first one's result.

#include "archive/DatArchive.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

class ScanPipeline {
public:
    // `decoders`: threads that read and decode, the running one included; 0
    // for the default (every hardware thread, and at least two).
    ScanPipeline(DatArchive& archive, ScanReport report, std::atomic<bool>& stop, unsigned decoders);
    ~ScanPipeline();
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;

    // Scans every entry, or until `stop` is seen after an entry (that entry is
    // not reported). Returns once the workers have ended.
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
    };

    void Work();
    // Takes the next entry if it lies within `limit`; false when there is none.
    bool TryTake(uint32_t limit, uint32_t& index);
    void Process(uint32_t index);
    ContentHead ReadHead(const ArchiveEntry& e);
    // The result of an earlier record with the same key (waiting for it if
    // it is being decoded), or nullopt and `mine` set: this one decodes it.
    std::optional<ContentHead> SharedResult(const RecordKey& key, Shared*& mine);
    void Publish(Shared* mine, const ContentHead& head);
    void WaitForSlot(const Slot& slot, uint32_t index);
    void WaitForWindow(uint32_t index);

    DatArchive& archive_;
    ScanReport report_;
    std::atomic<bool>& stop_;
    const uint32_t count_;
    const unsigned decoders_;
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
