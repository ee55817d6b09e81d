#pragma once
// The program icon, drawn in code at the sizes window systems ask for.

#include <QIcon>
#include <QPixmap>

namespace vm {

QPixmap ProgramIconPixmap(int size);
QIcon ProgramIcon();

} // namespace vm
