/*
 * Compares UTF-16 names without case by mapping each unit to a single upper-case unit and
 * comparing the results. The mapping works by code point ranges, so no locale takes part.
 */
#include "platform/registry/TextCodec.h"

namespace vm::unicode {
char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    if (c == 0xFF)
        return 0x178;
    // Latin Extended-A: upper/lower case pairs on even/odd code points, with
    // the two runs that pair odd/even instead.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // In these runs the capital is the odd code point: 0x13A folds to 0x139, while elsewhere
        // in the block 0x101 folds to 0x100.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper)
            return (c & 1) ? c : char16_t(c - 1);
        return (c & 1) ? char16_t(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return char16_t(c - 32);
    // Final sigma folds to the same capital that 0x3C3 reaches through the range above.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x430 && c <= 0x44F)
        return char16_t(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 80);
    return c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

} // namespace vm::unicode
