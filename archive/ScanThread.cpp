#include "archive/ScanThread.h"

#include "archive/DatArchive.h"

namespace vm {

std::atomic<bool> stopScan {false};

int ScanThread(ScanStartInfo* info)
{
    std::unique_ptr<ScanStartInfo> owned(info);
    DatArchive& archive = *owned->archive;
    ScanProgress progress = std::move(owned->progress);
    std::atomic<bool>& stop = *owned->stop;
    owned.reset();

    const uint32_t count = archive.EntryCount();
    for (uint32_t i = 0; i < count; ++i) {
        // The content is released at once: the scan only classifies.
        archive.ReadEntryForScan(i);
        if (stop.load(std::memory_order_acquire))
            return 0;
        if (progress)
            progress(uint32_t(LoadDisplayRow(archive.entries()[i])), i);
    }
    return 0;
}

BackgroundScan::~BackgroundScan() { Join(); }

void BackgroundScan::Start(DatArchive& archive, ScanProgress progress, std::atomic<bool>* stop,
    std::function<void()> finished)
{
    auto info = new ScanStartInfo {&archive, std::move(progress), stop};
    finished_->store(false);
    thread_ = std::thread([info, done = finished_, finished = std::move(finished)] {
        ScanThread(info);
        if (finished)
            finished();
        done->store(true, std::memory_order_release);
    });
}

void BackgroundScan::Join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace vm
