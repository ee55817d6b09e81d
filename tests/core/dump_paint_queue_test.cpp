// What the dump draws between two full paints: queued only after a full
// paint, header values drawn twice in a row coalesced, and a full paint in
// place of too many updates.

#include "dumpctrl/model/DumpPaintQueue.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using Kind = DumpPartialPaint::Kind;

TEST(DumpPaintQueue, PartialPaintsBetweenFullPaints)
{
    DumpPaintQueue q;
    const DumpPartialPaint header {Kind::HeaderValues, 5, {0, 0, 100, 20}};
    const DumpPartialPaint frame {Kind::Frame, 0, {10, 30, 40, 43}, DumpColor::HotFrame};

    // Nothing queues before the first paint, which draws the state anyway.
    EXPECT_TRUE(q.FullPending());
    EXPECT_EQ(q.Add(frame), DumpPaintQueue::Added::Dropped);
    EXPECT_TRUE(q.Pending().empty());
    q.Painted();

    // In order; the band's values drawn again replace the ones just queued.
    EXPECT_EQ(q.Add(header), DumpPaintQueue::Added::Queued);
    DumpPartialPaint later = header;
    later.item = 9;
    EXPECT_EQ(q.Add(later), DumpPaintQueue::Added::Queued);
    EXPECT_EQ(q.Add(frame), DumpPaintQueue::Added::Queued);
    EXPECT_EQ(q.Add(header), DumpPaintQueue::Added::Queued);
    ASSERT_EQ(q.Pending().size(), 3u);
    EXPECT_EQ(q.Pending()[0].item, 9);
    EXPECT_EQ(q.Pending()[1].kind, Kind::Frame);
    EXPECT_EQ(q.Pending()[2].item, 5);
    q.Painted();
    EXPECT_TRUE(q.Pending().empty());
    EXPECT_FALSE(q.FullPending());

    // Too many updates between two paints: one full paint instead.
    for (size_t i = 0; i < DumpPaintQueue::kMaxPending; ++i)
        ASSERT_EQ(q.Add(frame), DumpPaintQueue::Added::Queued);
    EXPECT_EQ(q.Add(frame), DumpPaintQueue::Added::FullPaint);
    EXPECT_TRUE(q.FullPending());
    EXPECT_TRUE(q.Pending().empty());
    EXPECT_EQ(q.Add(header), DumpPaintQueue::Added::Dropped);

    // A full invalidation drops what is queued.
    q.Painted();
    q.Add(frame);
    q.InvalidateAll();
    EXPECT_TRUE(q.FullPending());
    EXPECT_TRUE(q.Pending().empty());
}

} // namespace
} // namespace vm
