#pragma once
// The program icon, drawn in code at the sizes window systems ask for.

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace vm {

// Draws the icon into the square (0, 0, size, size) of any paint device: a
// pixmap for the window, an image or an SVG file for the installed icons.
void PaintProgramIcon(QPainter& painter, int size);

QPixmap ProgramIconPixmap(int size);
QIcon ProgramIcon();

} // namespace vm
