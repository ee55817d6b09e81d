#pragma once
// The newest scan report, handed from the scan thread to the interface
// thread without the scan ever waiting for the window: the scan overwrites
// the report and asks for a wake-up only when none is pending; the window
// takes whatever is newest when it is ready. Reports in between are not
// lost work: each one only says "the counters and this row moved on", and
// the newest report together with the counters says all of it.

#include <atomic>
#include <cstdint>
#include <optional>

namespace vm {

class ProgressMailbox {
public:
    // Scan thread. Records `row` as the newest report; true when the reader
    // must be woken (no wake-up is pending yet). Never blocks.
    bool Put(uint32_t row);

    // Scan thread, once, after its last Put: the scan is over. True when the
    // reader must be woken.
    bool Finish();

    // Reader. Takes the newest report, if one came since the last Take, and
    // re-arms the wake-up first, so a Put that races with it wakes the
    // reader again rather than being missed.
    std::optional<uint32_t> Take();

    // Reader: the scan has finished (its last report may still wait).
    bool ScanFinished() const;
    // Reader: the scan has finished and its last report was taken.
    bool FinishedAndTaken() const;

private:
    static constexpr uint64_t kFresh = uint64_t(1) << 32;
    // Low 32 bits: the newest row; bit 32: not taken yet.
    std::atomic<uint64_t> report_ {0};
    std::atomic<bool> wakeupPending_ {false};
    std::atomic<bool> finished_ {false};
};

} // namespace vm
