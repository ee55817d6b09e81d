/*
 * Collects drawing in a pixmap that the destructor copies to the target.
 */
#include "platform/COffscreenDC.h"

namespace vm {

COffscreenDC::COffscreenDC(QPainter& target, const QRect& rect, const QColor& background)
    : target_(target)
    , rect_(rect)
    , pixmap_(rect.size().expandedTo(QSize(1, 1)))
{
    pixmap_.fill(background);
    painter_.begin(&pixmap_);
    painter_.translate(-rect_.topLeft());
}

COffscreenDC::~COffscreenDC()
{
    painter_.end();
    // An empty rect still gets a 1x1 pixmap to paint on, but nothing is copied.
    if (!rect_.isEmpty())
        target_.drawPixmap(rect_.topLeft(), pixmap_, QRect(QPoint(0, 0), rect_.size()));
}

} // namespace vm
