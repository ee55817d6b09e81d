#pragma once
// The image view's arithmetic: which scroll bars a client area needs for an
// image, where they go and how far the view may scroll (where a scroll
// request leads is ScrolledPosition, shared with the hex dump).

#include "common/ScrollRequest.h"
#include "common/ViewRect.h"

#include <cstdint>
#include <optional>

namespace vm {

struct ScrollBarLayout {
    bool vertical = false;
    bool horizontal = false;
    // The part of the client area the image is drawn in.
    int viewWidth = 0;
    int viewHeight = 0;
    // Where each bar goes when it is shown, and the square between two
    // shown bars.
    ViewRect verticalBar;
    ViewRect horizontalBar;
    ViewRect corner;
};

// The bars for an image of iw x ih in a client area of w x h, where a
// vertical bar is sv wide and a horizontal one sh high. The first case that
// holds wins: no bars when the image fits; only a vertical bar when the
// image is too high and still fits across beside the bar; only a horizontal
// bar when it is too wide and fits in height above the bar; otherwise both.
ScrollBarLayout ChooseScrollBars(int w, int h, int iw, int ih, int sv, int sh);

// An offset kept within 0..max(0, imageSize - viewSize).
int ClampScrollOffset(int offset, int imageSize, int viewSize);

// The largest offset: the image's far edge at the view's far edge.
inline int MaxScrollOffset(int imageSize, int viewSize) { return imageSize > viewSize ? imageSize - viewSize : 0; }

// Where a window of frame size w x h goes beside its owner's frame `owner`
// within the screen's free area `screen`: to the right with a gap, else to
// the left, top edges level (moved up if it would reach below the screen).
// nullopt when it fits on neither side.
struct ViewPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ViewPoint&) const = default;
};
std::optional<ViewPoint> PlaceBeside(const ViewRect& owner, int w, int h, const ViewRect& screen, int gap);

} // namespace vm
