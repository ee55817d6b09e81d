/*
 * Runs a scan on its own thread: Start passes a heap-allocated info that the thread unpacks and
 * frees before scanning, and the finished flag is raised last.
 */
#include "archive/ScanThread.h"

#include "archive/DatArchive.h"
#include "archive/ScanPipeline.h"
#include "common/ThreadName.h"

namespace vm {

std::atomic<bool> stopScan {false};

int ScanThread(ScanStartInfo* info)
{
    std::unique_ptr<ScanStartInfo> owned(info);
    DatArchive& archive = *owned->archive;
    ScanProgress progress = std::move(owned->progress);
    std::atomic<bool>& stop = *owned->stop;
    const unsigned decoders = owned->decoders;
    owned.reset();

    ScanPipeline(archive, std::move(progress), stop, decoders).Run();
    return 0;
}

BackgroundScan::~BackgroundScan() { Join(); }

void BackgroundScan::Start(DatArchive& archive, ScanProgress progress, std::atomic<bool>* stop,
    std::function<void()> finished, unsigned decoders)
{
    auto info = new ScanStartInfo {&archive, std::move(progress), stop, decoders};
    finished_->store(false);
    // Join must come before a second Start: assigning over a joinable std::thread terminates the
    // process, even if its function has returned.
    thread_ = std::thread([info, done = finished_, finished = std::move(finished)] {
        NameThisThread("vm-scan");
        ScanThread(info);
        if (finished)
            finished();
        // Follows the callback, so Finished() still reads false inside it.
        done->store(true, std::memory_order_release);
    });
}

void BackgroundScan::Join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace vm
