/*
 * Works out the unclamped target of a request first and clamps it once at the end, so the single
 * steps need no bounds checks.
 */
#include "common/ScrollRequest.h"

#include <algorithm>
#include <cstdint>

namespace vm {

std::optional<int> ScrolledPosition(ScrollRequest request, int position, int rangeMin, int rangeMax, int pageSize,
    std::optional<int> trackPosition)
{
    // 64 bits, because a step near the ends of int would overflow: 2147483647 plus a page of 10 is
    // held exactly, then clamped.
    int64_t next = position;
    switch (request) {
    case ScrollRequest::LineBack:
        next = int64_t(position) - 1;
        break;
    case ScrollRequest::LineForward:
        next = int64_t(position) + 1;
        break;
    case ScrollRequest::PageBack:
        next = int64_t(position) - pageSize;
        break;
    case ScrollRequest::PageForward:
        next = int64_t(position) + pageSize;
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
    case ScrollRequest::EndScroll:
        break;
    }
    // std::clamp requires a low bound not above the high one; 0..-1 becomes 0..0.
    if (rangeMax < rangeMin)
        rangeMax = rangeMin;
    return int(std::clamp<int64_t>(next, rangeMin, rangeMax));
}

} // namespace vm
