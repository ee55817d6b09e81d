/*
 * Checks two independent timestamps, a missing one being due at once; it records nothing, so the
 * caller must report each refresh to restart its interval.
 */
#include "browser/model/FindBarRefresh.h"

namespace vm {

bool FindBarRefresh::IsDue(const std::optional<Clock::time_point>& last, Clock::time_point now)
{
    return !last || now - *last >= kInterval;
}

FindBarRefresh::Due FindBarRefresh::OnScanReport(Clock::time_point now, bool barShown, bool kindListOpen,
    bool filtersByKind) const
{
    Due due;
    due.kinds = barShown && !kindListOpen && IsDue(kinds_, now);
    due.filter = barShown && filtersByKind && IsDue(filter_, now);
    return due;
}

} // namespace vm
