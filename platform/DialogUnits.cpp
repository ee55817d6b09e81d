/*
 * Measures a font to get the base units for dialog layouts.
 */
#include "platform/DialogUnits.h"

#include <QFontMetrics>

#include <algorithm>

namespace vm {

DialogBaseUnits DialogBaseUnitsFor(const QFont& font)
{
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average width, so adding 1 before halving rounds up: 390 gives 15,
    // then 16 / 2 = 8.
    return DialogBaseUnits {std::max(1, (letters / 26 + 1) / 2), std::max(1, fm.height())};
}

} // namespace vm
