#pragma once
// The rules of the main window's keys that move between the find bar and
// the list, and of Esc; the keys themselves are the key table's
// (res/KeyTable.h), which the help window lists.

namespace vm {

// What Esc does in the main window, wherever the focus is in it: with the
// find bar shown it clears the bar, or hides it when it is clear already;
// only with the bar hidden does it end the window, as the dialog's Cancel.
enum class EscapeAction { ClearFindBar, HideFindBar, EndWindow };
EscapeAction EscapeInMainWindow(bool findBarShown, bool findBarClear);

// The keys that move the focus between the find bar's field and the list.
enum class NavigationKey { Enter, Down, Up, Other };
// In the find bar's field: Enter or Down moves to the first result row.
bool FieldKeyMovesToResults(NavigationKey key);
// In the list: Up on its first row returns to the field of the shown bar.
bool ListKeyReturnsToField(NavigationKey key, int currentRow, bool findBarShown);

} // namespace vm
