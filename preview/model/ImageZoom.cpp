/*
 * Stateless arithmetic between image pixels and zoomed pixels, with one ascending table of scales
 * behind the stepping and the limits. ZoomedExtent gives the rounded size that ImageCoordinate
 * tests a point against, so both agree on where the image ends.
 */
#include "preview/model/ImageZoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vm {
namespace {

// Keep this ascending: both searches return their first match, and the two ends serve as limits.
constexpr std::array<double, 21> kSteps = {1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1,
    2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};

// Scales that differ by less than this are the same step (fit scales are
// quotients and may land a hair beside one).
constexpr double kSameStep = 1e-9;

} // namespace

double NextZoomIn(double scale)
{
    // A fit scale of 0.4 lies between steps and leads to 1/2; at 32 nothing is larger, so 32
    // stays.
    for (double step : kSteps)
        if (step > scale + kSameStep)
            return step;
    return kSteps.back();
}

double NextZoomOut(double scale)
{
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
        if (*it < scale - kSameStep)
            return *it;
    return kSteps.front();
}

double SmallestZoom() { return kSteps.front(); }
double LargestZoom() { return kSteps.back(); }

int ZoomedExtent(int size, double scale)
{
    if (size <= 0)
        return 0;
    const double zoomed = std::round(double(size) * scale);
    return int(std::clamp(zoomed, 1.0, double(INT32_MAX)));
}

double FitZoom(int imageWidth, int imageHeight, int w, int h)
{
    if (imageWidth <= 0 || imageHeight <= 0 || w <= 0 || h <= 0)
        return kActualSize;
    const double fit = std::min(double(w) / imageWidth, double(h) / imageHeight);
    // An image of 100 x 50 in 350 x 400 has a fit of 3.5, floored to 3.
    if (fit >= 1)
        return std::min(std::floor(fit), LargestZoom());
    // Never so small that the image vanishes.
    return std::max(fit, 1.0 / std::max(imageWidth, imageHeight));
}

int AnchoredOffset(int offset, int anchor, double oldScale, double newScale)
{
    const double imagePoint = (double(offset) + anchor) / oldScale;
    // Offset 100 and anchor 50 going from scale 1 to 2: image point 150, new offset 300 - 50 =
    // 250.
    const double moved = std::round(imagePoint * newScale - anchor);
    return int(std::clamp(moved, double(INT32_MIN), double(INT32_MAX)));
}

std::optional<int> ImageCoordinate(int offset, int point, double scale, int imageSize)
{
    if (point < 0)
        return std::nullopt;
    const double zoomed = double(offset) + point;
    if (zoomed >= ZoomedExtent(imageSize, scale))
        return std::nullopt;
    // Floor rather than truncation: offset -1 with point 0 at scale 2 gives -0.5, hence -1, which
    // is rejected instead of passing as pixel 0.
    const int coordinate = int(std::floor(zoomed / scale));
    if (coordinate < 0 || coordinate >= imageSize)
        return std::nullopt;
    return coordinate;
}

int ZoomPercent(double scale) { return int(std::lround(scale * 100)); }

} // namespace vm
