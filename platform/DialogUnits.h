#pragma once
// Dialog templates are laid out in dialog units: a quarter of the dialog
// font's average character width horizontally, an eighth of its height
// vertically.

#include <QFont>
#include <QRect>

namespace vm {

struct DialogBaseUnits {
    int cx = 1; // average character width, pixels
    int cy = 1; // character height, pixels
};

// The average width is that of the 52 Latin letters, rounded.
DialogBaseUnits DialogBaseUnitsFor(const QFont& font);

inline QRect MapDialogRect(const QRect& units, DialogBaseUnits base)
{
    return QRect(units.x() * base.cx / 4, units.y() * base.cy / 8, units.width() * base.cx / 4,
        units.height() * base.cy / 8);
}

inline QSize MapDialogSize(const QSize& units, DialogBaseUnits base)
{
    return QSize(units.width() * base.cx / 4, units.height() * base.cy / 8);
}

} // namespace vm
