#pragma once
// The rectangle of the views' arithmetic (the hex dump and the image view):
// pixels of a client area, left and top inclusive, right and bottom
// exclusive, so that an empty rectangle has no pixel and widths add up.

namespace vm {

struct ViewRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // The rectangle of w x h pixels whose top-left pixel is (x, y).
    static constexpr ViewRect FromSize(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool operator==(const ViewRect&) const = default;
};

} // namespace vm
