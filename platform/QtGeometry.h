#pragma once
// The views' rectangle as Qt's, and back: a QRect names its last pixel where
// a ViewRect names the first one past it.

#include "common/ViewRect.h"

#include <QRect>

namespace vm {

inline QRect ToQRect(const ViewRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline ViewRect ToViewRect(const QRect& r) { return ViewRect::FromSize(r.x(), r.y(), r.width(), r.height()); }

} // namespace vm
