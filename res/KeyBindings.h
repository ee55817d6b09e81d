#pragma once
// The shortcuts of the key table (res/KeyTable.h) as Qt key sequences, so
// that a window binds each key the help window lists from the same entry.

#include "res/KeyTable.h"

#include <QKeySequence>

namespace vm {

// The key sequence of the table's entry for `binding`; empty for None.
QKeySequence BoundKeySequence(KeyShortcut binding);

} // namespace vm
