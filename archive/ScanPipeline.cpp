#include "archive/ScanPipeline.h"

#include "archive/ContentType.h"
#include "archive/Decode.h"
#include "common/HardwareThreads.h"
#include "common/ThreadName.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace vm {

namespace {

// Contents from this size on are decoded once per distinct record: below it,
// decoding a repeat costs about what looking it up would.
constexpr uint64_t kSharedContentBytes = uint64_t(64) << 10;
// At most this many distinct large records are remembered (about 64 MB).
constexpr size_t kMaxSharedRecords = size_t(1) << 20;

// The bytes Decode allocates for these stored bytes: the declared length,
// unless it refuses that length before allocating.
uint64_t DecodedBytes(std::span<const uint8_t> stored)
{
    const uint32_t declared = DeclaredLength(stored);
    if (stored.size() < 8 || declared > kMaxDeclaredLength || declared > MaxDecodableLength(stored.size()))
        return 0;
    return declared;
}

} // namespace

size_t ScanPipeline::RecordKeyHash::operator()(const RecordKey& k) const noexcept
{
    uint64_t h = uint64_t(k.offset) * 0x9E3779B97F4A7C15ull;
    // The size goes through uint32_t so that a negative one does not spread sign bits over the
    // rest; it fills bits 16 to 47, above the 16 bits of the compression.
    h ^= (uint64_t(uint32_t(k.size)) << 16 | k.compression) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
}

unsigned ScanPipeline::DecoderCount(unsigned decoders)
{
    if (decoders > 0)
        return decoders;
    // Every hardware thread but one for workers, and at least one worker.
    return std::max(2u, UsableHardwareThreads());
}

ScanPipeline::ScanPipeline(DatArchive& archive, ScanReport report, std::atomic<bool>& stop, unsigned decoders,
    ScanMemoryLimits limits, ScanExtras extras)
    : archive_(archive)
    , report_(std::move(report))
    , stop_(stop)
    , consumer_(extras.consumer)
    , only_(extras.entries)
    , count_(only_ ? uint32_t(only_->size()) : archive.EntryCount())
    , decoders_(DecoderCount(decoders))
    , budget_(limits.budgetBytes, std::move(limits.heldBack))
    , decoding_(std::move(limits.decoding))
    , slots_(new Slot[kScanWindow])
{
}

ScanPipeline::~ScanPipeline()
{
    // After a normal Run no workers are left. This matters when Run is left by an exception: a
    // joinable std::thread would end the process on destruction.
    quit_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }
    for (std::thread& t : workers_)
        if (t.joinable())
            t.join();
}

void ScanPipeline::Run()
{
    if (count_ == 0)
        return;
    for (unsigned w = 1; w < decoders_ && w < count_; ++w) {
        try {
            workers_.emplace_back([this] {
                NameThisThread("vm-decode");
                Work();
            });
        } catch (const std::system_error&) {
            break; // fewer threads: the scan still completes
        }
    }

    ReaderScratch scratch(budget_);
    for (uint32_t i = 0; i < count_; ++i) {
        Slot& slot = slots_[i % kScanWindow];
        while (slot.filled.load(std::memory_order_acquire) != i + 1) {
            // Rather than wait, read an entry that is not taken yet.
            uint32_t index = 0;
            if (TryTake(i + kScanWindow, index))
                Process(index, scratch);
            else
                WaitForSlot(slot, i);
        }
        const uint32_t entry = EntryAt(i);
        archive_.ClassifyScanned(entry, slot.head);
        next_.store(i + 1);
        // A worker that ran a whole window ahead waits until a part of the
        // window is free again, not for each entry: fewer wake-ups, and so
        // fewer chances for the system to move it beside this thread.
        if ((i + 1) % kScanWakeStep == 0 && workersWaiting_.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            changed_.notify_all();
        }
        if (stop_.load(std::memory_order_acquire))
            break;
        if (report_)
            report_(uint32_t(LoadDisplayRow(archive_.entries()[entry])), entry);
    }

    quit_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
}

bool ScanPipeline::TryTake(uint32_t limit, uint32_t& index)
{
    // Relaxed order is enough, as taken_ only hands out numbers; the heads are published through
    // filled. A failed exchange reloads `next`, so both limits are checked again.
    uint32_t next = taken_.load(std::memory_order_relaxed);
    do {
        if (next >= count_ || next >= limit)
            return false;
    } while (!taken_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed));
    index = next;
    return true;
}

void ScanPipeline::Work()
{
    ReaderScratch scratch(budget_);
    while (!quit_.load(std::memory_order_relaxed) && !stop_.load(std::memory_order_acquire)) {
        uint32_t index = 0;
        if (!TryTake(count_, index))
            return;
        // The slot is free once the entry a window before this one is classified.
        if (index >= next_.load() + kScanWindow) {
            WaitForWindow(index);
            if (quit_.load())
                return;
        }
        Process(index, scratch);
    }
}

void ScanPipeline::Process(uint32_t position, ReaderScratch& scratch)
{
    Slot& slot = slots_[position % kScanWindow];
    slot.head = ReadHead(archive_.entries()[EntryAt(position)], scratch);
    slot.filled.store(position + 1);
    if (classifierWaiting_.load()) {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }
}

ContentHead ScanPipeline::ReadHead(const ArchiveEntry& e, ReaderScratch& scratch)
{
    // An entry with no readable content, or one a selection has classified
    // already: the ordered step needs nothing of its content (a consumer
    // still sees every entry).
    if (e.contentFlag == 0) {
        if (consumer_)
            consumer_->Consume(uint32_t(e.index), EntryRead {});
        return {};
    }
    if (!consumer_ && LoadContentType(e) != NotRead)
        return {};

    const RecordKey key {e.offset, e.size, e.compression};
    Shared* mine = nullptr;
    if (uint64_t(std::max(e.size, 0)) >= kSharedContentBytes) {
        if (Shared* earlier = FindShared(key, e, mine))
            return WaitForShared(*earlier, e);
    }
    ContentHead head;
    if (e.compression == 0 && consumer_) {
        head = ReadWholeStored(e, mine, scratch);
    } else if (e.compression == 0) {
        // Only the first bytes count; the rest is read (and a short read
        // reported) without being kept.
        if (!scratch.piece)
            scratch.piece = ByteBuffer::Zeroed(kScanReadPiece);
        std::array<uint8_t, 4096> fallback;
        const std::span<uint8_t> piece = scratch.piece ? scratch.piece->span() : std::span<uint8_t>(fallback);
        if (std::optional<ContentHead> read = archive_.ReadStoredHead(e, piece))
            head = *read;
    } else {
        head = DecodeHead(e, key, mine, scratch);
    }
    Publish(mine, head);
    return head;
}

ContentHead ScanPipeline::DecodeHead(const ArchiveEntry& e, const RecordKey& key, Shared*& mine, ReaderScratch& scratch)
{
    // The stored bytes first, then the content beside them: both count
    // against the budget while they are held.
    ScanMemoryBudget::Reservation held = budget_.Reserve(uint64_t(std::max(e.size, 0)), &scratch.pocket);
    bool complete = false;
    std::optional<ByteBuffer> stored = archive_.ReadStored(e, consumer_ ? &complete : nullptr);
    if (!stored) {
        Consume(e, EntryRead {.status = ContentStatus::Unreadable}, mine);
        return {};
    }
    if (!mine && DeclaredLength(stored->span()) >= kSharedContentBytes) {
        if (Shared* earlier = FindShared(key, e, mine)) {
            // Nothing is held while waiting, so that the thread decoding it
            // never waits for room that this one holds.
            stored.reset();
            held.Release();
            return WaitForShared(*earlier, e);
        }
    }
    held.Resize(stored->size() + DecodedBytes(stored->span()));
    if (decoding_)
        decoding_(stored->size() + DecodedBytes(stored->span()));
    const DecodeResult decoded = Decode(stored->span());
    if (decoded.ok())
        Consume(e, {stored->span(), decoded.content.span(), ContentStatus::Read, complete}, mine);
    else
        Consume(e, {stored->span(), {}, ContentStatus::Undecodable, complete}, mine);
    stored.reset();
    held.Resize(decoded.content.size());
    return decoded.ok() ? ContentHead::Of(decoded.content.span()) : ContentHead {};
}

ContentHead ScanPipeline::ReadWholeStored(const ArchiveEntry& e, Shared* mine, ReaderScratch& scratch)
{
    ScanMemoryBudget::Reservation held = budget_.Reserve(uint64_t(std::max(e.size, 0)), &scratch.pocket);
    bool complete = false;
    std::optional<ByteBuffer> stored = archive_.ReadStored(e, &complete);
    if (!stored) {
        Consume(e, EntryRead {.status = ContentStatus::Unreadable}, mine);
        return {};
    }
    Consume(e, {stored->span(), stored->span(), ContentStatus::Read, complete}, mine);
    return ContentHead::Of(stored->span());
}

void ScanPipeline::Consume(const ArchiveEntry& e, const EntryRead& read, const Shared* mine)
{
    if (!consumer_)
        return;
    EntryRead shown = read;
    shown.shared = mine != nullptr;
    consumer_->Consume(uint32_t(e.index), shown);
}

ScanPipeline::Shared* ScanPipeline::FindShared(const RecordKey& key, const ArchiveEntry& e, Shared*& mine)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = shared_.find(key);
    if (it != shared_.end())
        return &it->second;
    if (shared_.size() < kMaxSharedRecords) {
        try {
            mine = &shared_[key]; // nodes keep their address
            mine->first = uint32_t(e.index);
        } catch (const std::bad_alloc&) {
            mine = nullptr;
        }
    }
    return nullptr;
}

ContentHead ScanPipeline::WaitForShared(Shared& shared, const ArchiveEntry& e)
{
    // The thread decoding it publishes without waiting on anything that
    // this thread holds.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return shared.done; });
    const ContentHead head = shared.head;
    const uint32_t first = shared.first;
    lock.unlock();
    if (consumer_)
        consumer_->ConsumeRepeat(uint32_t(e.index), first);
    return head;
}

void ScanPipeline::Publish(Shared* mine, const ContentHead& head)
{
    if (!mine)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    mine->head = head;
    mine->done = true;
    changed_.notify_all();
}

void ScanPipeline::WaitForSlot(const Slot& slot, uint32_t index)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Set before the predicate is tested, while Process stores `filled` before it loads this flag.
    // With sequentially consistent order at least one side sees the other, so no wake-up is lost.
    // WaitForWindow pairs workersWaiting_ with next_ the same way.
    classifierWaiting_.store(true);
    changed_.wait(lock, [&] { return slot.filled.load() == index + 1; });
    classifierWaiting_.store(false);
}

void ScanPipeline::WaitForWindow(uint32_t index)
{
    std::unique_lock<std::mutex> lock(mutex_);
    workersWaiting_.fetch_add(1);
    changed_.wait(lock, [&] { return quit_.load() || index + kScanWakeStep < next_.load() + kScanWindow; });
    workersWaiting_.fetch_sub(1);
}

} // namespace vm
