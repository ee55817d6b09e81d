/*
 * Loads one archive entry at a time on a worker thread and hands growth and results back through
 * calls queued to the interface thread. Load stores a job, Work picks it up, Run reads and decodes
 * it, and Deliver passes on the result. The jobs and deliveries that both threads touch are
 * guarded by lock_. Each Cancel raises generation_, and whatever carries an older number is
 * dropped.
 */
#include "browser/SelectionLoader.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "common/ThreadName.h"
#include "preview/model/EntryImage.h"

#include <QMetaObject>
#include <QTimer>

namespace vm {

SelectionLoader::SelectionLoader(ResultHandler onResult, GrowthHandler onGrowth, QObject* parent)
    : QObject(parent)
    , onResult_(std::move(onResult))
    , onGrowth_(std::move(onGrowth))
    , nextGrowth_(new QTimer(this))
{
    nextGrowth_->setSingleShot(true);
    connect(nextGrowth_, &QTimer::timeout, this, &SelectionLoader::DeliverGrowth);
}

SelectionLoader::~SelectionLoader() { Stop(); }

void SelectionLoader::Load(DatArchive& archive, Request request)
{
    // Whatever an older request holds goes first, before the new job can
    // start.
    Cancel();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (quit_)
            return;
        // Cancel has just raised generation_, so the job carries the newest number: if job 4 is
        // still running, this one is 5 and the result of 4 is refused.
        pending_ = Job {generation_, &archive, std::move(request), std::make_shared<GrowingContent>()};
        if (!thread_.joinable())
            thread_ = std::thread([this] { Work(); });
    }
    awaited_ = true;
    changed_.notify_all();
}

void SelectionLoader::Cancel()
{
    // Declared outside the locked block, so that large buffers are freed after lock_ is let go and
    // the worker is not held up.
    std::optional<Delivery> dropped;
    std::optional<Job> waiting;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++generation_;
        if (running_)
            running_->RequestStop();
        dropped = std::move(delivered_);
        // A moved-from optional still counts as set, so it has to be reset.
        delivered_.reset();
        waiting = std::move(pending_);
        pending_.reset();
    }
    awaited_ = false;
}

void SelectionLoader::CancelAndWait()
{
    Cancel();
    std::unique_lock<std::mutex> guard(lock_);
    // Cancel has emptied pending_, so once working_ is false the thread has nothing to start until
    // the next Load.
    changed_.wait(guard, [this] { return !working_; });
}

void SelectionLoader::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under lock_, so that the worker cannot miss it between testing its condition and
        // going to sleep.
        quit_ = true;
    }
    Cancel();
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SelectionLoader::Work()
{
    NameThisThread("vm-select");
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return quit_ || pending_; });
        if (quit_)
            return;
        Job job = std::move(*pending_);
        pending_.reset();
        working_ = true;
        running_ = job.growing;
        growingNow_ = job.growing;
        growingIndex_ = job.request.index;
        growingGeneration_ = job.generation;
        guard.unlock();
        Run(job);
        // What the job made is released here, unless it was delivered, so
        // that it never meets the next job's memory.
        job = Job {};
        guard.lock();
        working_ = false;
        running_.reset();
        growingNow_.reset();
        changed_.notify_all();
    }
}

void SelectionLoader::Run(Job& job)
{
    Delivery delivery;
    delivery.generation = job.generation;
    delivery.index = job.request.index;
    GrowingContent& growing = *job.growing;
    DatArchive& archive = *job.archive;

    std::span<const uint8_t> content;
    if (job.request.content) {
        delivery.content = std::move(job.request.content);
        delivery.hasContent = true;
        content = delivery.content->span();
    } else {
        growing.SetListener([this] {
            // Only the call that turns the flag from false to true posts a wake-up, however often
            // the content grows before it is served.
            if (!growthPosted_.exchange(true, std::memory_order_acq_rel))
                Wake(&SelectionLoader::DeliverGrowth);
        });
        delivery.hasContent = archive.ReadEntryInto(job.request.index, growing);
        growing.SetListener({});
        delivery.growing = job.growing;
        content = growing.ReadySpan();
    }
    if (growing.StopRequested())
        return;

    const int32_t type = LoadContentType(archive.entries()[job.request.index]);
    if (delivery.hasContent && IsImageEntryType(type)) {
        std::string why;
        if (std::optional<TexturePixels> pixels = DecodeEntryImage(content, type, why, growing.StopFlag()))
            delivery.texture = WrapTexturePixels(std::move(*pixels));
        if (growing.StopRequested())
            return;
    }

    {
        std::lock_guard<std::mutex> guard(lock_);
        // Cancel may have come after the last stop check, so the number is compared under the lock
        // that guards the delivery.
        if (job.generation != generation_)
            return;
        delivered_ = std::move(delivery);
    }
    Wake(&SelectionLoader::Deliver);
}

void SelectionLoader::Wake(void (SelectionLoader::*handler)())
{
    // The loader outlives the thread, so the wake-up always has a target;
    // Qt drops it if the loader goes first.
    QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
}

void SelectionLoader::Deliver()
{
    std::optional<Delivery> delivery;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!delivered_ || delivered_->generation != generation_)
            return;
        delivery = std::move(delivered_);
        delivered_.reset();
    }
    // Cleared before the handler runs, so that a Load made from inside it still counts as awaited
    // afterwards.
    awaited_ = false;
    Result result;
    result.index = delivery->index;
    result.texture = std::move(delivery->texture);
    if (delivery->hasContent)
        result.content = delivery->growing ? delivery->growing->Take() : std::move(*delivery->content);
    onResult_(std::move(result));
}

void SelectionLoader::DeliverGrowth()
{
    // With 5 ms gone since the last growth, the timer is set for the remaining 11 ms.
    if (sinceGrowth_.isValid() && sinceGrowth_.elapsed() < kFrameMs) {
        // At the next frame; the notice stays pending meanwhile, so the
        // thread posts no more.
        if (!nextGrowth_->isActive())
            nextGrowth_->start(int(kFrameMs - sinceGrowth_.elapsed()));
        return;
    }
    sinceGrowth_.restart();
    // Cleared before the content is fetched, so that growth from here on posts a new notice
    // instead of being lost.
    growthPosted_.store(false, std::memory_order_release);
    std::shared_ptr<GrowingContent> growing;
    uint32_t index = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!growingNow_ || growingGeneration_ != generation_)
            return;
        growing = growingNow_;
        index = growingIndex_;
    }
    // Called without lock_, so the handler may itself call Load or Cancel.
    onGrowth_(index, growing);
}

} // namespace vm
