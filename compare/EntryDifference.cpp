/*
 * Gives the fixed text for each kind of change and content state; the views refer to string
 * literals, so they stay valid as long as the program runs.
 */
#include "compare/EntryDifference.h"

namespace vm {

std::string_view EntryChangeName(EntryChange change)
{
    switch (change) {
    case EntryChange::Same:
        return "same";
    case EntryChange::Added:
        return "added";
    case EntryChange::Removed:
        return "removed";
    case EntryChange::Changed:
        return "changed";
    case EntryChange::Unreadable:
        return "unreadable";
    }
    // Reached only by a value that is none of the cases above, such as one cast from an integer.
    return "";
}

std::string_view ContentStateName(ContentState state)
{
    switch (state) {
    case ContentState::Present:
        return "present";
    case ContentState::None:
        return "none";
    case ContentState::Unreadable:
        return "unreadable";
    case ContentState::CutShort:
        return "cutShort";
    case ContentState::Undecodable:
        return "undecodable";
    }
    return "";
}

} // namespace vm
