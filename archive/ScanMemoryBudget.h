#pragma once
// How much entry memory the scan's threads may hold at once. Entries that fit
// share a fixed budget and run in parallel; an entry that does not fit (or a
// reservation that grows past what is left) waits until no other such entry is
// in flight and then runs beside the others. So the scan holds at most the
// budget plus one entry, whatever the number of threads.
//
// A thread that holds a reservation never waits for anything but this budget,
// and the one entry beyond it never waits at all, so every wait ends.
//
// A thread may keep a pocket: a little of the budget taken at a time, from
// which its small entries are served without a step shared with the other
// threads (on an archive of small entries those shared steps would cost more
// than the entries' reading). What pockets hold counts against the budget.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vm {

class ScanMemoryBudget {
public:
    // One thread's share of the budget for its small entries. Gives it back
    // when it goes, and whenever the thread has to wait.
    class Pocket {
    public:
        explicit Pocket(ScanMemoryBudget& budget)
            : budget_(budget)
        {
        }
        ~Pocket() { Empty(); }
        Pocket(const Pocket&) = delete;
        Pocket& operator=(const Pocket&) = delete;

    private:
        friend class ScanMemoryBudget;
        void Empty();
        ScanMemoryBudget& budget_;
        uint64_t free_ = 0;
    };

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
        Pocket* pocket_ = nullptr;
        uint64_t bytes_ = 0;
        bool beyond_ = false;
    };

    // `heldBack`, when given, is called each time a thread is about to wait
    // (tests learn from it that a reservation is held back); it must not
    // call this budget.
    explicit ScanMemoryBudget(uint64_t budgetBytes, std::function<void()> heldBack = {});
    ScanMemoryBudget(const ScanMemoryBudget&) = delete;
    ScanMemoryBudget& operator=(const ScanMemoryBudget&) = delete;

    // `pocket`, when given, is the calling thread's and outlives the result.
    Reservation Reserve(uint64_t bytes, Pocket* pocket = nullptr);
    uint64_t budgetBytes() const { return budget_; }

private:
    void Grow(Reservation& r, uint64_t bytes);
    void Shrink(Reservation& r, uint64_t bytes);
    // Adds `delta` to the shared bytes if they stay within the budget.
    [[nodiscard]] bool TryAddShared(uint64_t delta);
    void ReturnShared(uint64_t bytes);
    void WakeWaiters();

    const uint64_t budget_;
    // What a pocket takes at a time: a small part of the budget, so that the
    // pockets of many threads leave most of it to be shared.
    const uint64_t pocketStep_;
    const std::function<void()> heldBack_;
    // Bytes of the reservations within the budget and of the pockets.
    std::atomic<uint64_t> shared_ {0};
    std::atomic<uint32_t> waiting_ {0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool beyondHeld_ = false; // under mutex_
};

} // namespace vm
