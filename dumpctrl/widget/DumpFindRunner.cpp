#include "dumpctrl/widget/DumpFindRunner.h"

#include "common/ThreadName.h"

#include <utility>

namespace vm {

DumpFindRunner::DumpFindRunner(QObject* parent)
    : QObject(parent)
{
}

DumpFindRunner::~DumpFindRunner() { Cancel(); }

void DumpFindRunner::Start(std::span<const uint8_t> data, std::vector<uint8_t> pattern, int64_t from, bool forward,
    Done done)
{
    Cancel();
    cancel_.store(false);
    const uint64_t generation = ++generation_;
    done_ = std::move(done);
    FindControl control {&cancel_, hooks_.beforePiece};
    thread_ = std::thread([this, data, pattern = std::move(pattern), from, forward, generation, control] {
        NameThisThread("vm-find");
        const FindOutcome outcome = FindBytes(data, pattern, from, forward, control);
        if (outcome.cancelled)
            return;
        // Queued to this object, which outlives the thread: it waits for
        // the thread before it goes, and a queued call dies with it.
        QMetaObject::invokeMethod(
            this, [this, generation, hit = outcome.hit] { Finish(generation, hit); }, Qt::QueuedConnection);
    });
}

void DumpFindRunner::Run(std::span<const uint8_t> data, std::span<const uint8_t> pattern, int64_t from, bool forward,
    Done done)
{
    Cancel();
    if (data.size() < kBackgroundFindBytes) {
        done(FindBytes(data, pattern, from, forward));
        return;
    }
    Start(data, std::vector<uint8_t>(pattern.begin(), pattern.end()), from, forward, std::move(done));
}

bool DumpFindRunner::Cancel()
{
    if (!thread_.joinable())
        return false;
    cancel_.store(true);
    if (hooks_.cancelling)
        hooks_.cancelling();
    thread_.join();
    // A result already on its way is not for anyone now.
    ++generation_;
    done_ = {};
    return true;
}

void DumpFindRunner::Finish(uint64_t generation, std::optional<FindHit> hit)
{
    if (generation != generation_ || !thread_.joinable())
        return;
    // The thread has posted its last act.
    thread_.join();
    const Done done = std::move(done_);
    done_ = {};
    if (done)
        done(hit);
}

} // namespace vm
