#pragma once
// The background scan: reads and classifies every entry once, in file-table
// order, reporting after each entry. Entries are read and decoded ahead on
// worker threads (ScanPipeline); classification, counting and reports stay
// in file-table order on the scan thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace vm {

class DatArchive;

// Set (never cleared) when the main window is asked to close.
extern std::atomic<bool> stopScan;

// Called on the scan thread after each entry is classified, in file-table
// order, with the entry's list row (read when the report is made) and its
// index. It must not wait for another thread: the classification of the
// next entry waits for it.
using ScanProgress = std::function<void(uint32_t displayRow, uint32_t index)>;

struct ScanStartInfo {
    DatArchive* archive = nullptr;
    ScanProgress progress;
    // The flag that ends the scan; the process-wide one unless a caller (a
    // test, a second scan in one process) brings its own.
    std::atomic<bool>* stop = &stopScan;
    // Threads that read and decode, the scan thread included; 0: every
    // hardware thread, and at least two.
    unsigned decoders = 0;
};

// The thread procedure. Takes ownership of `info` and releases it first.
int ScanThread(ScanStartInfo* info);

// Runs ScanThread on a std::thread and knows when it has finished, so that an
// owner can stop it and wait without blocking a thread the scan reports to.
class BackgroundScan {
public:
    BackgroundScan() = default;
    ~BackgroundScan(); // joins; the owner must have stopped the scan first
    BackgroundScan(const BackgroundScan&) = delete;
    BackgroundScan& operator=(const BackgroundScan&) = delete;

    // `finished`, when given, is called on the scan thread after the scan's
    // last report, whether it ran to the end or was stopped. `decoders`:
    // threads that read and decode (see ScanStartInfo).
    void Start(DatArchive& archive, ScanProgress progress, std::atomic<bool>* stop = &stopScan,
        std::function<void()> finished = {}, unsigned decoders = 0);
    // True once ScanThread has returned (the archive is no longer used).
    bool Finished() const { return finished_->load(std::memory_order_acquire); }
    void Join();

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace vm
