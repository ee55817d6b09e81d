#pragma once
// Off-screen drawing surface: everything is drawn into a pixmap that covers
// `rect` (in the target's coordinates) and copied to the target in one step
// when the object goes out of scope, so frequent repaints do not flicker.

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>

namespace vm {

class COffscreenDC {
public:
    // `target` must stay active for the lifetime of this object. The surface
    // starts filled with `background`.
    COffscreenDC(QPainter& target, const QRect& rect, const QColor& background);
    ~COffscreenDC();
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // Draws with the target's coordinates (the pixmap is translated by rect's
    // top-left corner).
    QPainter& painter() { return painter_; }
    const QRect& rect() const { return rect_; }

private:
    QPainter& target_;
    QRect rect_;
    QPixmap pixmap_;
    QPainter painter_;
};

} // namespace vm
