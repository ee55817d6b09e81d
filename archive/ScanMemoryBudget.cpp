#include "archive/ScanMemoryBudget.h"

#include <utility>

namespace vm {

ScanMemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr))
    , bytes_(std::exchange(other.bytes_, 0))
    , beyond_(std::exchange(other.beyond_, false))
{
}

ScanMemoryBudget::Reservation& ScanMemoryBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        Release();
        budget_ = std::exchange(other.budget_, nullptr);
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
    bytes_ = 0;
    beyond_ = false;
}

ScanMemoryBudget::ScanMemoryBudget(uint64_t budgetBytes, std::function<void()> heldBack)
    : budget_(budgetBytes)
    , heldBack_(std::move(heldBack))
{
}

ScanMemoryBudget::Reservation ScanMemoryBudget::Reserve(uint64_t bytes)
{
    Reservation r;
    r.budget_ = this;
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

void ScanMemoryBudget::Grow(Reservation& r, uint64_t bytes)
{
    if (r.beyond_) {
        r.bytes_ = bytes;
        return;
    }
    const uint64_t delta = bytes - r.bytes_;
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
    if (!r.beyond_) {
        shared_.fetch_sub(r.bytes_ - bytes);
        WakeWaiters();
    }
    r.bytes_ = bytes;
}

void ScanMemoryBudget::WakeWaiters()
{
    // A waiter counts itself before it looks at the shared bytes, so either
    // it sees what was just released or this sees it waiting.
    if (waiting_.load() == 0)
        return;
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
}

} // namespace vm
