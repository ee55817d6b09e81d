#pragma once
// How much entry memory the scan's threads may hold at once. Entries that fit
// share a fixed budget and run in parallel; an entry that does not fit (or a
// reservation that grows past what is left) waits until no other such entry is
// in flight and then runs beside the others. So the scan holds at most the
// budget plus one entry, whatever the number of threads.
//
// A thread that holds a reservation never waits for anything but this budget,
// and the one entry beyond it never waits at all, so every wait ends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vm {

class ScanMemoryBudget {
public:
    // Bytes that one thread holds for the entry it is reading. Released
    // when it goes.
    class Reservation {
    public:
        Reservation() = default;
        ~Reservation() { Release(); }
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        // Grows (waiting when the budget has no room) or shrinks to `bytes`.
        void Resize(uint64_t bytes);
        void Release();
        uint64_t bytes() const { return bytes_; }
        // The one reservation beyond the budget.
        bool beyondBudget() const { return beyond_; }

    private:
        friend class ScanMemoryBudget;
        ScanMemoryBudget* budget_ = nullptr;
        uint64_t bytes_ = 0;
        bool beyond_ = false;
    };

    // `heldBack`, when given, is called each time a thread is about to wait
    // (tests learn from it that a reservation is held back).
    explicit ScanMemoryBudget(uint64_t budgetBytes, std::function<void()> heldBack = {});
    ScanMemoryBudget(const ScanMemoryBudget&) = delete;
    ScanMemoryBudget& operator=(const ScanMemoryBudget&) = delete;

    Reservation Reserve(uint64_t bytes);
    uint64_t budgetBytes() const { return budget_; }

private:
    void Grow(Reservation& r, uint64_t bytes);
    void Shrink(Reservation& r, uint64_t bytes);
    // Adds `delta` to the shared bytes if they stay within the budget.
    bool TryAddShared(uint64_t delta);
    void WakeWaiters();

    const uint64_t budget_;
    const std::function<void()> heldBack_;
    std::atomic<uint64_t> shared_ {0}; // bytes of the reservations within the budget
    std::atomic<uint32_t> waiting_ {0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool beyondHeld_ = false; // under mutex_
};

} // namespace vm
