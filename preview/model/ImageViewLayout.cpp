/*
 * Works out scroll bars, scroll limits and the place of a window beside its owner from plain
 * numbers, keeping no state.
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
        // Each bar takes room from the other axis: in 100 x 100 with bars of 17, an image of 90 x
        // 200 needs a vertical bar, which leaves only 83 across, so both appear.
        l.vertical = true;
        l.horizontal = true;
    }
    l.viewWidth = std::max(0, l.vertical ? w - sv : w);
    l.viewHeight = std::max(0, l.horizontal ? h - sh : h);
    l.verticalBar = ViewRect::FromSize(w - sv, 0, sv, l.horizontal ? h - sh : h);
    l.horizontalBar = ViewRect::FromSize(0, h - sh, l.vertical ? w - sv : w, sh);
    if (l.vertical && l.horizontal)
        l.corner = ViewRect::FromSize(w - sv, h - sh, sv, sh);
    return l;
}

int ClampScrollOffset(int offset, int imageSize, int viewSize)
{
    return std::clamp(offset, 0, MaxScrollOffset(imageSize, viewSize));
}

std::optional<ViewPoint> PlaceBeside(const ViewRect& owner, int w, int h, const ViewRect& screen, int gap)
{
    const int64_t right = int64_t(owner.right) + gap;
    const int64_t left = int64_t(owner.left) - gap - w;
    int64_t x;
    if (right + w <= int64_t(screen.right))
        x = right;
    else if (left >= screen.left)
        x = left;
    else
        return std::nullopt;
    // For a window taller than the screen, bottom - h lies above the top; taking the maximum keeps
    // the clamp's bounds in order and puts the window at the screen's top.
    const int64_t lowest = std::max<int64_t>(screen.top, int64_t(screen.bottom) - h);
    const int64_t y = std::clamp<int64_t>(owner.top, screen.top, lowest);
    return ViewPoint {int(x), int(y)};
}

} // namespace vm
