#pragma once
// What the dump control draws straight on the window between two full
// paints (the header band's values for an item, a frame around a cell in the
// hot frame's colour or, to erase it, in the background's), and when one full
// paint takes the place of what is queued.

#include "common/ViewRect.h"
#include "dumpctrl/model/DumpColors.h"

#include <cstddef>
#include <vector>

namespace vm {

struct DumpPartialPaint {
    enum class Kind { HeaderValues, Frame };
    Kind kind = Kind::Frame;
    int item = 0;                            // HeaderValues: the item whose values are drawn
    ViewRect rect {};                        // what it covers, in client coordinates
    DumpColor color = DumpColor::Background; // Frame: its colour
};

class DumpPaintQueue {
public:
    // More partial paints than this between two paints: one full paint is
    // cheaper.
    static constexpr size_t kMaxPending = 64;

    enum class Added {
        Queued,    // the widget schedules an update of the paint's rectangle
        Dropped,   // a full paint is pending, which draws the state anyway
        FullPaint, // too many: the queue now waits for a full paint, which the widget schedules
    };

    // The next paint draws everything; nothing queued is needed any more.
    void InvalidateAll();
    Added Add(const DumpPartialPaint& paint);
    // A paint has been made (full or partial): nothing is pending.
    void Painted();

    bool FullPending() const { return fullPending_; }
    const std::vector<DumpPartialPaint>& Pending() const { return pending_; }

private:
    bool fullPending_ = true; // a new control has never been painted
    std::vector<DumpPartialPaint> pending_;
};

} // namespace vm
