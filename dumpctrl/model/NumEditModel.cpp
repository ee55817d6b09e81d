/*
 * Converts a number to the text of an edit field and back, and maps keys to the actions by which
 * the field is left. SetValue has to run first: it stores the mode, range, maximum length and
 * shown text that Parse, InRange, IsChanged and AcceptsChar then judge by. Key mapping and parsing
 * are free functions without state, so their result depends on the arguments alone. Outside
 * character mode, the text SetValue returns parses back to the value it stored.
 */
#include "dumpctrl/model/NumEditModel.h"

#include <algorithm>

namespace vm {

namespace {

unsigned BaseOf(NumEditMode mode)
{
    switch (mode) {
    case NUMEDIT_HEX:
        return 16;
    case NUMEDIT_BIN:
        return 2;
    case NUMEDIT_OCT:
        return 8;
    // Decimal lands here. Character mode would too, but ParseNumEditText returns before asking for
    // its base.
    default:
        return 10;
    }
}

// Value of the digit `ch` in `base`, or -1 when it is none.
int DigitValue(char16_t ch, unsigned base)
{
    int d = -1;
    if (ch >= u'0' && ch <= u'9')
        d = ch - u'0';
    else if (ch >= u'A' && ch <= u'Z')
        d = ch - u'A' + 10;
    else if (ch >= u'a' && ch <= u'z')
        d = ch - u'a' + 10;
    // Letters map as far as 35, so this check is what limits them to the radix: "F" is 15 in base
    // 16 but -1 in base 10.
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

bool IsSpace(char16_t ch) { return ch == u' ' || (ch >= u'\t' && ch <= u'\r'); }

// `value` in `base` with at least `minDigits` digits; no digits at all for 0
// with a minimum of 0, as printf does with a precision of 0.
std::u16string Digits(uint32_t value, unsigned base, int minDigits)
{
    // Digits come out lowest first, so padding is appended and the reversal puts it in front: 0x1F
    // with a minimum of 4 goes "F1", "F100", "001F".
    std::u16string out;
    while (value != 0) {
        out.push_back(u"0123456789ABCDEF"[value % base]);
        value /= base;
    }
    while (static_cast<int>(out.size()) < minDigits)
        out.push_back(u'0');
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

int NumEditKeyAction(NumEditKey key, const NumEditKeyState& s)
{
    switch (key) {
    case NumEditKey::Tab:
        return s.shift ? NEA_PREV_COLUMN : NEA_NEXT_COLUMN;
    case NumEditKey::Enter:
        return NEA_COMMIT;
    case NumEditKey::Escape:
        return NEA_CANCEL;
    // Without Ctrl the letters must fall through to typing, since A, B and D are also hexadecimal
    // digits.
    case NumEditKey::LetterH:
        return s.ctrl ? NEA_TO_HEX : -1;
    case NumEditKey::LetterD:
        return s.ctrl ? NEA_TO_DEC : -1;
    case NumEditKey::LetterB:
        return s.ctrl ? NEA_TO_BIN : -1;
    case NumEditKey::LetterO:
        return s.ctrl ? NEA_TO_OCT : -1;
    case NumEditKey::LetterA:
        return s.ctrl ? NEA_TO_ASCII : -1;
    case NumEditKey::Up:
        return NEA_UP;
    case NumEditKey::Down:
        return NEA_DOWN;
    case NumEditKey::PageUp:
        return NEA_PAGE_UP;
    case NumEditKey::PageDown:
        return NEA_PAGE_DOWN;
    case NumEditKey::Left:
        // Leaves the field only from its start, so Left still moves the text
        // caret inside it.
        return (s.selStart == 0 && s.selEnd == 0) || s.ctrl ? NEA_PREV : -1;
    case NumEditKey::Right:
        // Mirror of Left: in a text of 4 characters a caret at 4 leaves the field, while a
        // selection from 0 to 4 does so only with Ctrl.
        return (s.selStart == s.selEnd && s.selStart >= s.textLength) || s.ctrl ? NEA_NEXT : -1;
    case NumEditKey::Home:
        return s.ctrl ? NEA_ROW_START : -1;
    case NumEditKey::End:
        return s.ctrl ? NEA_ROW_END : -1;
    case NumEditKey::Other:
        break;
    }
    return -1;
}

int NumEditDigits(uint32_t value, unsigned base)
{
    int n = 0;
    while (value != 0) {
        value /= base;
        ++n;
    }
    return n;
}

uint32_t ParseNumEditText(std::u16string_view text, NumEditMode mode)
{
    // No white space or sign is skipped here, so a single space reads as 0x20.
    if (mode == NUMEDIT_CHAR)
        return text.empty() ? 0 : (text[0] & 0xFF);

    const unsigned base = BaseOf(mode);
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint64_t value = 0;
    bool anyDigit = false;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) {
            // Binary texts group their digits by eight with "-".
            if (mode == NUMEDIT_BIN && text[i] == u'-' && anyDigit && i + 1 < text.size()
                && DigitValue(text[i + 1], base) >= 0)
                continue;
            break;
        }
        // Until a digit has been seen, "-" cannot be a group separator; "1-00000000" in binary
        // reads as 256.
        anyDigit = true;
        // The value is at most 0xFFFFFFFF before each step, so the product fits in 64 bits. After
        // an overflow it is frozen, as further digits could wrap it.
        if (!overflow) {
            value = value * base + static_cast<unsigned>(d);
            overflow = value > 0xFFFFFFFFu;
        }
    }
    // Saturation comes before the sign, so an overflowing negative text also gives 0xFFFFFFFF.
    if (overflow)
        return 0xFFFFFFFFu;
    const uint32_t v = static_cast<uint32_t>(value);
    return negative ? 0u - v : v;
}

std::u16string NumEditModel::SetValue(uint32_t value, NumEditMode mode, NumEditLimit limit, uint32_t low, uint32_t high)
{
    mode_ = mode;
    switch (limit) {
    case NUMEDIT_BYTE:
        minimum_ = 0;
        maximum_ = 0xFF;
        break;
    case NUMEDIT_WORD:
        minimum_ = 0;
        maximum_ = 0xFFFF;
        break;
    default:
        // The bounds may be passed in either order.
        minimum_ = std::min(low, high);
        maximum_ = std::max(low, high);
        break;
    }
    // A value outside the range becomes the minimum, even when it lies above the maximum: 300 with
    // the byte limit becomes 0.
    initial_ = InRange(value) ? value : minimum_;

    maxLength_ = 0;
    std::u16string text;
    switch (mode) {
    case NUMEDIT_DEC: {
        // Shown as a signed number; the sign reads back modulo 2^32.
        const int32_t s = static_cast<int32_t>(initial_);
        // Negating as unsigned also works for 0x80000000, which has no positive int32_t
        // counterpart; 0xFFFFFFFF shows as "-1".
        text = (s < 0 ? u"-" : u"") + Digits(s < 0 ? 0u - initial_ : initial_, 10, 1);
        maxLength_ = NumEditDigits(maximum_, 10);
        break;
    }
    case NUMEDIT_HEX:
        upperCase_ = true;
        maxLength_ = NumEditDigits(maximum_, 16);
        // Padded to the width of the maximum: 0x1F with a maximum of 0xFFFF shows as "001F".
        text = Digits(initial_, 16, maxLength_);
        break;
    case NUMEDIT_BIN: {
        maxLength_ = NumEditDigits(maximum_, 2);
        // The lowest maxLength bits, with "-" before every group of eight
        // counted from the least significant bit.
        for (int bit = 0; bit < maxLength_; ++bit) {
            // Separators are not counted in maxLength_: 0x0101 in a 16-bit range shows 17
            // characters, "00000001-00000001".
            if (bit > 0 && bit % 8 == 0)
                text.push_back(u'-');
            text.push_back((initial_ >> bit) & 1 ? u'1' : u'0');
        }
        std::reverse(text.begin(), text.end());
        break;
    }
    case NUMEDIT_OCT:
        text = Digits(initial_, 8, 1);
        maxLength_ = NumEditDigits(maximum_, 8);
        break;
    case NUMEDIT_CHAR:
        upperCase_ = false;
        maxLength_ = 1;
        // Codes up to 31 all show as ".", which parses as 0x2E, so only IsChanged can tell an
        // untouched field from a typed dot.
        text = initial_ <= 31 ? std::u16string(u".") : std::u16string(1, static_cast<char16_t>(initial_ & 0xFFFF));
        break;
    }
    // The comparison is by text, not value: "1F" typed over "001F" counts as changed.
    givenText_ = text;
    return text;
}

bool NumEditModel::AcceptsChar(char16_t ch, int textLength, bool selectionEmpty) const
{
    if (ch < 0x20)
        return true;
    if (textLength >= maxLength_ && selectionEmpty)
        return false;
    // Changes only the local copy used for the test below, not the caller's character.
    if (ch >= u'a' && ch <= u'f')
        ch = static_cast<char16_t>(ch - u'a' + u'A');
    switch (mode_) {
    case NUMEDIT_DEC:
        return ch >= u'0' && ch <= u'9';
    case NUMEDIT_HEX:
        return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F');
    case NUMEDIT_BIN:
        return ch == u'0' || ch == u'1';
    case NUMEDIT_OCT:
        return ch >= u'0' && ch <= u'7';
    case NUMEDIT_CHAR:
        return true;
    }
    return false;
}

} // namespace vm
