/*
 * Integer geometry for the image view: which scroll bars appear and where, how far a request
 * scrolls, and where a second window fits beside its owner. The functions keep no state;
 * everything they need comes in as arguments, and positions are worked out in 64 bits where a sum
 * could pass the range of int.
 */
#include "preview/model/ImageViewLayout.h"

#include <algorithm>

namespace vm {

ScrollBarLayout ChooseScrollBars(int w, int h, int iw, int ih, int sv, int sh)
{
    ScrollBarLayout l;
    // Sums in 64 bits: image sizes come from the texture header.
    const int64_t W = w, H = h, IW = iw, IH = ih;
    if (IH <= H && IW <= W) {
        // no bars
    } else if (IH > H && IW + sv <= W) {
        l.vertical = true;
    } else if (IW > W && IH + sh <= H) {
        l.horizontal = true;
    } else {
        // A bar takes room from the other direction. With a 100 x 100 view and bars of 10, a 95 x
        // 200 image needs the vertical bar, which leaves a width of 90, so the horizontal one is
        // needed as well.
        l.vertical = true;
        l.horizontal = true;
    }
    l.viewWidth = std::max(0, l.vertical ? w - sv : w);
    l.viewHeight = std::max(0, l.horizontal ? h - sh : h);
    // Both rectangles are filled in even for a bar that is not shown, so the flags decide whether
    // they apply.
    l.verticalBar = {w - sv, 0, sv, l.horizontal ? h - sh : h};
    l.horizontalBar = {0, h - sh, l.vertical ? w - sv : w, sh};
    if (l.vertical && l.horizontal)
        l.corner = {w - sv, h - sh, sv, sh};
    return l;
}

int ClampScrollOffset(int offset, int imageSize, int viewSize)
{
    return std::clamp(offset, 0, MaxScrollOffset(imageSize, viewSize));
}

std::optional<int> ScrolledPosition(ScrollRequest request, int position, int rangeMin, int rangeMax, int viewSize,
    std::optional<int> trackPosition)
{
    int64_t next = position;
    switch (request) {
    case ScrollRequest::LineBack:
        next = int64_t(position) - 1;
        break;
    case ScrollRequest::LineForward:
        next = int64_t(position) + 1;
        break;
    case ScrollRequest::PageBack:
        next = int64_t(position) - viewSize;
        break;
    case ScrollRequest::PageForward:
        next = int64_t(position) + viewSize;
        break;
    case ScrollRequest::ThumbTrack:
        if (!trackPosition)
            return std::nullopt;
        next = *trackPosition;
        break;
    case ScrollRequest::ToStart:
        next = rangeMin;
        break;
    case ScrollRequest::ToEnd:
        next = rangeMax;
        break;
    case ScrollRequest::ThumbPosition:
    // The position stays as it was but still goes through the clamp below, which pulls it in if
    // the range has shrunk.
    case ScrollRequest::EndScroll:
        break;
    }
    // std::clamp needs ordered bounds; an inverted range collapses to rangeMin.
    if (rangeMax < rangeMin)
        rangeMax = rangeMin;
    // Paging forward by 50 from 90 in a range of 0 to 100 gives 140, cut to 100.
    return int(std::clamp<int64_t>(next, rangeMin, rangeMax));
}

std::optional<ViewPoint> PlaceBeside(const ViewRect& owner, int w, int h, const ViewRect& screen, int gap)
{
    const int64_t right = int64_t(owner.x) + owner.width + gap;
    const int64_t left = int64_t(owner.x) - gap - w;
    int64_t x;
    if (right + w <= int64_t(screen.x) + screen.width)
        x = right;
    else if (left >= screen.x)
        x = left;
    else
        return std::nullopt;
    // Never above the screen's top, so a window taller than the screen is aligned there. With a
    // screen 1000 high from 0, a height of 300 and an owner at 900, y becomes 700.
    const int64_t lowest = std::max<int64_t>(screen.y, int64_t(screen.y) + screen.height - h);
    const int64_t y = std::clamp<int64_t>(owner.y, screen.y, lowest);
    return ViewPoint {int(x), int(y)};
}

} // namespace vm
