#include "archive/ScanMemoryBudget.h"

#include <algorithm>
#include <utility>

namespace vm {

namespace {

// A pocket takes 1 MiB of the budget at a time, or a 64th of a small budget.
constexpr uint64_t kPocketStep = uint64_t(1) << 20;
constexpr uint64_t kPocketShare = 64;

} // namespace

void ScanMemoryBudget::Pocket::Empty()
{
    if (free_ > 0)
        budget_.ReturnShared(std::exchange(free_, 0));
}

ScanMemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr))
    , pocket_(std::exchange(other.pocket_, nullptr))
    , bytes_(std::exchange(other.bytes_, 0))
    , beyond_(std::exchange(other.beyond_, false))
{
}

ScanMemoryBudget::Reservation& ScanMemoryBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        Release();
        budget_ = std::exchange(other.budget_, nullptr);
        pocket_ = std::exchange(other.pocket_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        beyond_ = std::exchange(other.beyond_, false);
    }
    return *this;
}

void ScanMemoryBudget::Reservation::Resize(uint64_t bytes)
{
    if (!budget_ || bytes == bytes_)
        return;
    if (bytes > bytes_)
        budget_->Grow(*this, bytes);
    else
        budget_->Shrink(*this, bytes);
}

void ScanMemoryBudget::Reservation::Release()
{
    if (!budget_)
        return;
    if (beyond_) {
        {
            std::lock_guard<std::mutex> lock(budget_->mutex_);
            budget_->beyondHeld_ = false;
        }
        budget_->changed_.notify_all();
    } else {
        budget_->Shrink(*this, 0);
    }
    budget_ = nullptr;
    pocket_ = nullptr;
    bytes_ = 0;
    beyond_ = false;
}

ScanMemoryBudget::ScanMemoryBudget(uint64_t budgetBytes, std::function<void()> heldBack)
    : budget_(budgetBytes)
    , pocketStep_(std::min(kPocketStep, budgetBytes / kPocketShare))
    , heldBack_(std::move(heldBack))
{
}

ScanMemoryBudget::Reservation ScanMemoryBudget::Reserve(uint64_t bytes, Pocket* pocket)
{
    Reservation r;
    r.budget_ = this;
    r.pocket_ = pocket;
    r.Resize(bytes);
    return r;
}

bool ScanMemoryBudget::TryAddShared(uint64_t delta)
{
    uint64_t now = shared_.load();
    do {
        if (delta > budget_ || now > budget_ - delta)
            return false;
    } while (!shared_.compare_exchange_weak(now, now + delta));
    return true;
}

void ScanMemoryBudget::ReturnShared(uint64_t bytes)
{
    shared_.fetch_sub(bytes);
    WakeWaiters();
}

void ScanMemoryBudget::Grow(Reservation& r, uint64_t bytes)
{
    if (r.beyond_) {
        r.bytes_ = bytes;
        return;
    }
    const uint64_t delta = bytes - r.bytes_;
    if (Pocket* pocket = r.pocket_) {
        // From the pocket, filled up by a step when that is enough.
        if (delta > pocket->free_ && delta - pocket->free_ <= pocketStep_ && TryAddShared(pocketStep_))
            pocket->free_ += pocketStep_;
        if (delta <= pocket->free_) {
            pocket->free_ -= delta;
            r.bytes_ = bytes;
            return;
        }
        // A thread that may have to wait holds no more than its entry.
        pocket->Empty();
    }
    if (TryAddShared(delta)) {
        r.bytes_ = bytes;
        return;
    }
    // No room: wait for room, or for the place beyond the budget. The bytes
    // this reservation holds already stay counted while it waits.
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.fetch_add(1);
    for (;;) {
        if (TryAddShared(delta)) {
            r.bytes_ = bytes;
            break;
        }
        if (!beyondHeld_) {
            beyondHeld_ = true;
            shared_.fetch_sub(r.bytes_);
            r.bytes_ = bytes;
            r.beyond_ = true;
            // What it held within the budget is free for others now.
            changed_.notify_all();
            break;
        }
        if (heldBack_)
            heldBack_();
        changed_.wait(lock);
    }
    waiting_.fetch_sub(1);
}

void ScanMemoryBudget::Shrink(Reservation& r, uint64_t bytes)
{
    const uint64_t freed = r.bytes_ - bytes;
    r.bytes_ = bytes;
    if (r.beyond_)
        return;
    if (Pocket* pocket = r.pocket_) {
        // Back into the pocket, which keeps at most two steps.
        pocket->free_ += freed;
        if (pocket->free_ > 2 * pocketStep_) {
            const uint64_t keep = pocketStep_;
            ReturnShared(pocket->free_ - keep);
            pocket->free_ = keep;
        }
        return;
    }
    ReturnShared(freed);
}

void ScanMemoryBudget::WakeWaiters()
{
    // A waiter counts itself before it looks at the shared bytes, so either
    // it sees what was just released or this sees it waiting.
    if (waiting_.load() == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    changed_.notify_all();
}

} // namespace vm
