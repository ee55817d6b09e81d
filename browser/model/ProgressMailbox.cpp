#include "browser/model/ProgressMailbox.h"

namespace vm {

// Every access is sequentially consistent: the scan writes the report and
// then tests the wake-up flag, the reader clears the flag and then takes the
// report; only a single total order of the four guarantees that a report is
// never left behind with no wake-up on its way.

bool ProgressMailbox::Put(uint32_t row)
{
    report_.store(kFresh | row);
    return !wakeupPending_.exchange(true);
}

bool ProgressMailbox::Finish()
{
    finished_.store(true);
    return !wakeupPending_.exchange(true);
}

std::optional<uint32_t> ProgressMailbox::Take()
{
    wakeupPending_.store(false);
    const uint64_t report = report_.fetch_and(~kFresh);
    if ((report & kFresh) == 0)
        return std::nullopt;
    return uint32_t(report);
}

bool ProgressMailbox::ScanFinished() const { return finished_.load(); }

bool ProgressMailbox::FinishedAndTaken() const { return finished_.load() && (report_.load() & kFresh) == 0; }

} // namespace vm
