#include "dumpctrl/model/DumpPaintQueue.h"

namespace vm {

void DumpPaintQueue::InvalidateAll()
{
    fullPending_ = true;
    pending_.clear();
}

DumpPaintQueue::Added DumpPaintQueue::Add(const DumpPartialPaint& paint)
{
    if (fullPending_)
        return Added::Dropped;
    if (pending_.size() >= kMaxPending) {
        InvalidateAll();
        return Added::FullPaint;
    }
    // Header values drawn twice in a row: the later ones cover the same band.
    if (paint.kind == DumpPartialPaint::Kind::HeaderValues && !pending_.empty()
        && pending_.back().kind == DumpPartialPaint::Kind::HeaderValues)
        pending_.back() = paint;
    else
        pending_.push_back(paint);
    return Added::Queued;
}

void DumpPaintQueue::Painted()
{
    fullPending_ = false;
    pending_.clear();
}

} // namespace vm
