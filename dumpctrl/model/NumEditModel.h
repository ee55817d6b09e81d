#pragma once
// State machine of the in-place value editor, without any widget: the mode
// and range, the text shown for a value, reading a text back as a number,
// which typed characters are accepted and which keys leave the field with
// what action. CNumEdit routes its events here; tests drive it directly.

#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

// Radix of the field.
enum NumEditMode : int {
    NUMEDIT_DEC = 0,
    NUMEDIT_HEX = 1,
    NUMEDIT_BIN = 2,
    NUMEDIT_OCT = 3,
    NUMEDIT_CHAR = 4,
};

// How the accepted range is chosen.
enum NumEditLimit : int {
    NUMEDIT_RANGE = 0, // explicit bounds
    NUMEDIT_BYTE = 1,  // 0..255
    NUMEDIT_WORD = 2,  // 0..65535
};

// What the editor asks its owner to do. 2 and 3 are not used.
enum NumEditAction : int {
    NEA_CANCEL = 0,
    NEA_COMMIT = 1,
    NEA_ROW_START = 4,
    NEA_ROW_END = 5,
    NEA_PREV = 6,
    NEA_NEXT = 7,
    NEA_UP = 8,
    NEA_DOWN = 9,
    NEA_NEXT_COLUMN = 10,
    NEA_PREV_COLUMN = 11,
    NEA_PAGE_UP = 12,
    NEA_PAGE_DOWN = 13,
    NEA_TO_HEX = 14,
    NEA_TO_DEC = 15,
    NEA_TO_BIN = 16,
    NEA_TO_OCT = 17,
    NEA_TO_ASCII = 18,
};

// Notification codes; each follows from the action.
enum : uint32_t {
    NEN_CANCEL = 1126,
    NEN_COMMIT = 1127,
    NEN_MOVE = 1128,
    NEN_SWITCH = 1129,
};

// 0 cancels, 1 commits, 2..13 move, 14 and above switch the radix.
constexpr uint32_t NumEditCodeFor(int action)
{
    if (action <= NEA_CANCEL)
        return NEN_CANCEL;
    if (action == NEA_COMMIT)
        return NEN_COMMIT;
    if (action < NEA_TO_HEX)
        return NEN_MOVE;
    return NEN_SWITCH;
}

// Keys the editor looks at; letters only count with Ctrl held.
enum class NumEditKey {
    Other,
    Tab,
    Enter,
    Escape,
    Up,
    Down,
    PageUp,
    PageDown,
    Left,
    Right,
    Home,
    End,
    LetterH,
    LetterD,
    LetterB,
    LetterO,
    LetterA,
};

// The field at the moment a key arrives.
struct NumEditKeyState {
    bool ctrl = false;
    bool shift = false;
    int selStart = 0; // text selection; equal to selEnd (the text caret) when nothing is selected
    int selEnd = 0;
    int textLength = 0;
};

// The action a key asks for, or -1 when the key is left to normal editing.
// Tab, Enter, Esc and Ctrl+H/D/B/O/A always have an action; the arrows and
// page keys have one always (Up, Down, Page Up, Page Down) or at the edges
// of the text or with Ctrl (Left, Right), Home and End only with Ctrl.
int NumEditKeyAction(NumEditKey key, const NumEditKeyState& state);

// Digits `value` needs in `base` (0 for the value 0).
int NumEditDigits(uint32_t value, unsigned base);

// Reads `text` as the field of `mode` does: leading white space, an optional
// sign ("-" negates modulo 2^32), then the digits of the radix up to the first
// other character; no digits read as 0 and a number beyond 32 bits as
// 0xFFFFFFFF. In binary a "-" between two digits is a group separator and is
// skipped, so a grouped text reads back to the value it shows. A character
// field reads the low 8 bits of its first character (0 when empty).
uint32_t ParseNumEditText(std::u16string_view text, NumEditMode mode);

class NumEditModel {
public:
    // Chooses mode and range, moves `value` into the range and returns the
    // text that shows it (which IsChanged compares against).
    std::u16string SetValue(uint32_t value, NumEditMode mode, NumEditLimit limit, uint32_t low, uint32_t high);

    // The value of `text` in the current mode.
    uint32_t Parse(std::u16string_view text) const { return ParseNumEditText(text, mode_); }
    bool InRange(uint32_t value) const { return minimum_ <= value && value <= maximum_; }
    // Whether a key's `action` reaches the owner while the field holds
    // `value`: out of range, every key but Esc is swallowed.
    bool Sends(int action, uint32_t value) const { return action == NEA_CANCEL || InRange(value); }
    // Whether `text` differs from the text SetValue put into the field.
    bool IsChanged(std::u16string_view text) const { return text != givenText_; }

    // Whether the typed character `ch` reaches the field: control characters
    // always do (editing keys); others only while the text is shorter than
    // the maximum length or a selection will be replaced, and only when they
    // are digits of the radix ("a".."f" count as hexadecimal digits).
    bool AcceptsChar(char16_t ch, int textLength, bool selectionEmpty) const;

    NumEditMode mode() const { return mode_; }
    uint32_t minimum() const { return minimum_; }
    uint32_t maximum() const { return maximum_; }
    uint32_t initialValue() const { return initial_; }
    int maxLength() const { return maxLength_; }
    const std::u16string& givenText() const { return givenText_; }
    // Typed letters become upper case (every mode but the character field).
    bool upperCase() const { return upperCase_; }

private:
    NumEditMode mode_ = NUMEDIT_DEC;
    uint32_t minimum_ = 0;
    uint32_t maximum_ = 0;
    uint32_t initial_ = 0;
    int maxLength_ = 0;
    std::u16string givenText_;
    bool upperCase_ = true;
};

} // namespace vm
