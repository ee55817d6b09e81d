/*
 * Decides from plain state alone what Esc, Enter, Down and Up do, leaving the caller to act on the
 * answer.
 */
#include "browser/model/MainWindowKeys.h"

namespace vm {

EscapeAction EscapeInMainWindow(bool findBarShown, bool findBarClear)
{
    if (!findBarShown)
        return EscapeAction::EndWindow;
    return findBarClear ? EscapeAction::HideFindBar : EscapeAction::ClearFindBar;
}

bool FieldKeyMovesToResults(NavigationKey key) { return key == NavigationKey::Enter || key == NavigationKey::Down; }

bool ListKeyReturnsToField(NavigationKey key, int currentRow, bool findBarShown)
{
    // A negative row passes as well as row 0.
    return findBarShown && key == NavigationKey::Up && currentRow <= 0;
}

} // namespace vm
