#pragma once
// How often the open find bar follows the scan: the kinds it offers and a
// kind filter pick up the entries classified since, each at most every
// kInterval, so that a fast scan does not rebuild them for every frame.
// Times are given by the caller.

#include <chrono>
#include <optional>

namespace vm {

class FindBarRefresh {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval {250};

    struct Due {
        bool kinds = false;
        bool filter = false;
    };
    // What a scan report brings up to date now: the kinds while the bar is
    // shown, but not while its kind list is open under the user; the filter
    // while the bar filters by kind.
    Due OnScanReport(Clock::time_point now, bool barShown, bool kindListOpen, bool filtersByKind) const;

    // Each refresh, whatever asked for it, starts its interval again.
    void KindsRefreshed(Clock::time_point now) { kinds_ = now; }
    void FilterRefreshed(Clock::time_point now) { filter_ = now; }

private:
    static bool IsDue(const std::optional<Clock::time_point>& last, Clock::time_point now);

    std::optional<Clock::time_point> kinds_;
    std::optional<Clock::time_point> filter_;
};

} // namespace vm
