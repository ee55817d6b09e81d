#pragma once
// What a scroll bar, a key or the wheel asks a view to do, and the position
// that leads to: one vocabulary for the hex dump (which scrolls by rows) and
// the image view (which scrolls by pixels).

#include <optional>

namespace vm {

// The values are those of the classic scroll bar notification codes.
enum class ScrollRequest : int {
    LineBack = 0,    // a line up or left
    LineForward = 1, // a line down or right
    PageBack = 2,
    PageForward = 3,
    ThumbPosition = 4, // the thumb was released
    ThumbTrack = 5,    // the thumb is being dragged
    ToStart = 6,       // the top or left end
    ToEnd = 7,         // the bottom or right end
    EndScroll = 8,
};

// A scroll bar as the view last set it up, in the view's units.
struct ScrollBarState {
    int position = 0;
    int minimum = 0;
    int maximum = 0;
    int trackPosition = 0; // where the thumb is while it is dragged
};

// The position a request leads to, clamped into rangeMin..rangeMax (a range
// whose maximum lies below its minimum is the minimum alone): a line is one
// unit, a page `pageSize` units, the thumb its track position. Thumb release
// and the end of scrolling keep the position. nullopt when a thumb track
// position is needed but could not be read (the request is dropped).
std::optional<int> ScrolledPosition(ScrollRequest request, int position, int rangeMin, int rangeMax, int pageSize,
    std::optional<int> trackPosition = std::nullopt);

} // namespace vm
