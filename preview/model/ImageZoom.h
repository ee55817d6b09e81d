#pragma once
// The image view's zoom arithmetic: the zoom steps, the size of the zoomed
// image, the scale that fits a client area, the scroll offset that keeps the
// point under the pointer in place, and which image pixel a view point
// shows. Offsets and view points are in pixels of the zoomed image.

#include <optional>

namespace vm {

// 100 %: the image at its pixel size, as the view shows it by default.
constexpr double kActualSize = 1.0;

// The steps of Zoom In and Zoom Out, from 1/16 to 32 times. Enlarging steps
// are whole factors, so that every texel becomes a square of equal size.
double NextZoomIn(double scale);
double NextZoomOut(double scale);
double SmallestZoom();
double LargestZoom();

// The zoomed side of an image side: at least 1 for a non-empty image.
int ZoomedExtent(int size, double scale);

// The largest scale at which the whole image fits a client area of w x h
// without scroll bars: reduced by any factor, enlarged only by whole factors
// (at most the largest step). 100 % for an empty image or client area.
double FitZoom(int imageWidth, int imageHeight, int w, int h);

// The offset after a change of scale that keeps the image point under
// `anchor` (a view coordinate) under it; not yet clamped to the new range.
int AnchoredOffset(int offset, int anchor, double oldScale, double newScale);

// The image column (or row) that view coordinate `point` shows at `offset`,
// or nullopt outside the image.
std::optional<int> ImageCoordinate(int offset, int point, double scale, int imageSize);

// A scale in whole percent, rounded (100, 400, 13 for 1/8).
int ZoomPercent(double scale);

} // namespace vm
