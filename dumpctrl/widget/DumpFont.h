#pragma once
// The hex dump's font: "Courier" 8 pt where it resolves to a fixed-pitch face,
// else the first fixed-pitch face among the usual monospaced families, the
// system's fixed font and every family the system has. The dump lays out
// its cells by the average character width, so a face only counts when
// every character it shows advances by exactly that width.

#include <QFont>
#include <QString>

namespace vm {

// Whether the digits, letters, punctuation and the space of `font` all
// advance by its average character width.
bool LaysOutAsFixedPitch(const QFont& font);

// The first family of that list whose 8 pt face lays out as fixed pitch
// (chosen once per program run); "Courier" when none does.
QString FixedPitchFamily();

// The dump's default font: that family, 8 pt.
QFont DumpDefaultFont();

} // namespace vm
