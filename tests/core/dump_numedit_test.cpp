// The in-place editor's rules without a widget: the text shown per mode and
// range, reading texts back, which typed characters get in, and which keys
// leave the field with what action.

#include "dumpctrl/model/NumEditModel.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Each row goes through SetValue on a fresh model. The returned text, the stored text, the length
// limit and the initial value must then all agree with the row.
TEST(NumEdit, TextAndMaximumLengthPerMode)
{
    struct Case {
        const char* what;
        uint32_t value;
        NumEditMode mode;
        NumEditLimit limit;
        // These matter for NUMEDIT_RANGE only: the "byte hex" row passes 7 and 9, yet 0x41 is
        // still shown as "41".
        uint32_t low, high;
        std::u16string text;
        // Counts digits, not separators: the word in binary has a limit of 16 while its text with
        // the dash is 17 long.
        int maxLength;
        // The value after the limit was applied. One outside the range falls to the lower bound,
        // so 5 within 0x10..0x20 becomes 0x10, and 70000 as a word becomes 0, not 65535.
        uint32_t initial;
    };
    // The larger bound sets the digit count. 0x1233 needs four hex digits, so 0x30 is padded to
    // "0030"; 0x3FF needs ten bits, so 0x155 becomes 0101010101 and is split from the right into
    // "01-01010101". Decimal text is not padded: byte 65 stays "65" although three digits fit. A
    // range of 0 to 0 leaves no digits at all.
    const Case cases[] = {
        {"address of the fourth row", 0x30, NUMEDIT_HEX, NUMEDIT_RANGE, 0, 0x1233, u"0030", 4, 0x30},
        {"one item: no digits at all", 0, NUMEDIT_HEX, NUMEDIT_RANGE, 0, 0, u"", 0, 0},
        {"bounds in either order", 5, NUMEDIT_HEX, NUMEDIT_RANGE, 0x20, 0x10, u"10", 2, 0x10},
        {"byte hex", 0x41, NUMEDIT_HEX, NUMEDIT_BYTE, 7, 9, u"41", 2, 0x41},
        {"byte dec", 65, NUMEDIT_DEC, NUMEDIT_BYTE, 0, 0, u"65", 3, 65},
        {"byte dec zero", 0, NUMEDIT_DEC, NUMEDIT_BYTE, 0, 0, u"0", 3, 0},
        {"word dec out of range", 70000, NUMEDIT_DEC, NUMEDIT_WORD, 0, 0, u"0", 5, 0},
        {"dec beyond 31 bits shows the sign", 0xFFFFFFFF, NUMEDIT_DEC, NUMEDIT_RANGE, 0, 0xFFFFFFFF, u"-1", 10,
            0xFFFFFFFF},
        {"byte bin", 0x41, NUMEDIT_BIN, NUMEDIT_BYTE, 0, 0, u"01000001", 8, 0x41},
        {"word bin in groups of eight", 0x1234, NUMEDIT_BIN, NUMEDIT_WORD, 0, 0, u"00010010-00110100", 16, 0x1234},
        {"bin groups count from the right", 0x155, NUMEDIT_BIN, NUMEDIT_RANGE, 0, 0x3FF, u"01-01010101", 10, 0x155},
        {"short bin range", 3, NUMEDIT_BIN, NUMEDIT_RANGE, 0, 5, u"011", 3, 3},
        {"byte oct", 65, NUMEDIT_OCT, NUMEDIT_BYTE, 0, 0, u"101", 3, 65},
        {"word oct", 0xFFFF, NUMEDIT_OCT, NUMEDIT_WORD, 0, 0, u"177777", 6, 0xFFFF},
        {"char", 0x41, NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 0, u"A", 1, 0x41},
        {"char 0 shows a dot", 0, NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 0, u".", 1, 0},
        {"char 31 shows a dot", 31, NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 0, u".", 1, 31},
        {"char 32 is a space", 32, NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 0, u" ", 1, 32},
        {"word char", 0x263A, NUMEDIT_CHAR, NUMEDIT_WORD, 0, 0, u"\u263A", 1, 0x263A},
    };
    for (const Case& c : cases) {
        NumEditModel m;
        EXPECT_EQ(Narrow(m.SetValue(c.value, c.mode, c.limit, c.low, c.high)), Narrow(c.text)) << c.what;
        // Compares the UTF-16 text directly, which tells apart characters that Narrow would merge
        // into '?'.
        EXPECT_EQ(m.givenText(), c.text) << c.what;
        EXPECT_EQ(m.maxLength(), c.maxLength) << c.what;
        EXPECT_EQ(m.initialValue(), c.initial) << c.what;
        // The text just shown must count as unedited, even where the limit replaced the value, as
        // with 70000 shown as "0".
        EXPECT_FALSE(m.IsChanged(c.text)) << c.what;
    }

    // Typed letters turn upper case except in the character field.
    NumEditModel m;
    // Upper case is already on before the first SetValue.
    EXPECT_TRUE(m.upperCase());
    m.SetValue(0, NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 0);
    EXPECT_FALSE(m.upperCase());
    // The same model is used again, so SetValue has to turn the flag back on when leaving
    // character mode, not just clear it.
    m.SetValue(0, NUMEDIT_HEX, NUMEDIT_BYTE, 0, 0);
    EXPECT_TRUE(m.upperCase());
}

TEST(NumEdit, EveryShownValueReadsBack)
{
    // Whatever SetValue shows, Parse gives the value back: every byte in
    // every numeric mode, and words (the binary text then has a separator).
    for (NumEditMode mode : {NUMEDIT_DEC, NUMEDIT_HEX, NUMEDIT_BIN, NUMEDIT_OCT}) {
        for (uint32_t v = 0; v <= 0xFF; ++v) {
            NumEditModel m;
            const std::u16string text = m.SetValue(v, mode, NUMEDIT_BYTE, 0, 0);
            // Parse takes no mode and relies on the one given to SetValue, so SetValue must run
            // first. ASSERT ends the test at the first mismatch instead of reporting hundreds of
            // values.
            ASSERT_EQ(m.Parse(text), v) << mode << " " << Narrow(text);
        }
        // The step of 0x0101 visits 256 words and lands exactly on 0xFFFF. The counter has to be
        // wider than 16 bits, or it would wrap and the loop would not end.
        for (uint32_t v = 0; v <= 0xFFFF; v += 0x0101) {
            NumEditModel m;
            const std::u16string text = m.SetValue(v, mode, NUMEDIT_WORD, 0, 0);
            ASSERT_EQ(m.Parse(text), v) << mode << " " << Narrow(text);
        }
    }
    // Starts at 32 because lower codes are shown as a dot, which reads back as 0x2E and not as the
    // original value.
    for (uint32_t v = 32; v <= 0xFF; ++v) {
        NumEditModel m;
        ASSERT_EQ(m.Parse(m.SetValue(v, NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 0)), v);
    }
}

// Calls the free function with an explicit mode, so no model or earlier SetValue is involved.
TEST(NumEdit, ParsingLikeAnUnsignedConversion)
{
    struct Case {
        NumEditMode mode;
        std::u16string text;
        uint32_t value;
    };
    // Leading blanks and a sign are accepted, reading stops at the first unfit character, and too
    // large a number sticks at 0xFFFFFFFF. Hex takes no prefix: "0x10" stops at the x and gives 0.
    // In binary a dash has two roles: in front it negates modulo 2^32, so "-101" is 0xFFFFFFFB,
    // while a single one between digits is skipped. A second dash in a row ends the number, so
    // "1--1" is 1.
    const Case cases[] = {
        {NUMEDIT_DEC, u"", 0},
        {NUMEDIT_DEC, u"abc", 0},
        {NUMEDIT_DEC, u" \t42", 42},
        {NUMEDIT_DEC, u"+7", 7},
        {NUMEDIT_DEC, u"-1", 0xFFFFFFFF},
        {NUMEDIT_DEC, u"12x3", 12},
        {NUMEDIT_DEC, u"4294967295", 0xFFFFFFFF},
        {NUMEDIT_DEC, u"4294967296", 0xFFFFFFFF},
        {NUMEDIT_DEC, u"99999999999999999999999", 0xFFFFFFFF},
        {NUMEDIT_HEX, u"1a", 0x1A},
        {NUMEDIT_HEX, u"FFFFFFFF", 0xFFFFFFFF},
        {NUMEDIT_HEX, u"100000000", 0xFFFFFFFF},
        {NUMEDIT_HEX, u"0x10", 0},
        {NUMEDIT_HEX, u"12G4", 0x12},
        {NUMEDIT_BIN, u"101", 5},
        {NUMEDIT_BIN, u"00010010-00110100", 0x1234},
        {NUMEDIT_BIN, u"1-", 1},
        {NUMEDIT_BIN, u"1--1", 1},
        {NUMEDIT_BIN, u"-101", 0u - 5u},
        {NUMEDIT_BIN, u"12", 1},
        {NUMEDIT_OCT, u"777", 0777},
        {NUMEDIT_OCT, u"8", 0},
        {NUMEDIT_CHAR, u"", 0},
        {NUMEDIT_CHAR, u"A", 0x41},
        {NUMEDIT_CHAR, u"\u00E9", 0xE9},
        {NUMEDIT_CHAR, u"\u0141", 0x41}, // the low 8 bits only
        {NUMEDIT_CHAR, u"AB", 0x41},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumEditText(c.text, c.mode), c.value) << c.mode << " " << Narrow(c.text);
}

TEST(NumEdit, RangeAndChangedText)
{
    NumEditModel m;
    m.SetValue(0x30, NUMEDIT_HEX, NUMEDIT_RANGE, 0, 0x1233);
    // Both bounds belong to the range; 0x1234 is the first value past it.
    EXPECT_TRUE(m.InRange(0));
    EXPECT_TRUE(m.InRange(0x1233));
    EXPECT_FALSE(m.InRange(0x1234));
    // Texts are compared, not values: a retyped equal value counts.
    EXPECT_FALSE(m.IsChanged(u"0030"));
    // "30" parses to the same 0x30, but the text shown was the padded "0030".
    EXPECT_TRUE(m.IsChanged(u"30"));
    EXPECT_TRUE(m.IsChanged(u"0031"));
}

TEST(NumEdit, TypedCharacters)
{
    struct Case {
        NumEditMode mode;
        NumEditLimit limit;
        // Upper bound for the NUMEDIT_RANGE rows, from which the permitted length follows; byte
        // and word rows leave it 0.
        uint32_t high;
        // Supplied by the caller, separators included, since the model never sees the current text
        // here.
        int textLength;
        bool selectionEmpty;
        char16_t ch;
        bool accepted;
    };
    // A character must fit the mode and also find room. Room means a length below the limit or a
    // selection to replace: with a limit of 4, a digit passes at length 3, fails at 4, and passes
    // at 4 with a selection. A complete binary word is 17 long against a limit of 16, so it takes
    // a digit only over a selection. The minus sign is refused in decimal even though the parser
    // understands it.
    const Case cases[] = {
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233, 0, true, u'a', true},
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233, 0, true, u'F', true},
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233, 0, true, u'g', false},
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233, 3, true, u'1', true},
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233, 4, true, u'1', false}, // a fifth digit
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233, 4, false, u'1', true}, // replaces the selection
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0x1233, 4, true, u'\b', true}, // editing keys always pass
        {NUMEDIT_HEX, NUMEDIT_RANGE, 0, 0, true, u'0', false},      // one item: nothing to type
        {NUMEDIT_DEC, NUMEDIT_BYTE, 0, 0, true, u'9', true},
        {NUMEDIT_DEC, NUMEDIT_BYTE, 0, 0, true, u'a', false},
        {NUMEDIT_DEC, NUMEDIT_BYTE, 0, 0, true, u'-', false},
        {NUMEDIT_BIN, NUMEDIT_BYTE, 0, 0, true, u'1', true},
        {NUMEDIT_BIN, NUMEDIT_BYTE, 0, 0, true, u'2', false},
        {NUMEDIT_BIN, NUMEDIT_WORD, 0, 17, false, u'0', true},
        {NUMEDIT_BIN, NUMEDIT_WORD, 0, 16, true, u'0', false},
        {NUMEDIT_OCT, NUMEDIT_BYTE, 0, 0, true, u'7', true},
        {NUMEDIT_OCT, NUMEDIT_BYTE, 0, 0, true, u'8', false},
        {NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 1, false, u'%', true},
        {NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 0, true, u'\u00E9', true},
        {NUMEDIT_CHAR, NUMEDIT_BYTE, 0, 1, true, u'x', false},
    };
    for (const Case& c : cases) {
        NumEditModel m;
        m.SetValue(0, c.mode, c.limit, 0, c.high);
        EXPECT_EQ(m.AcceptsChar(c.ch, c.textLength, c.selectionEmpty), c.accepted)
            << c.mode << " '" << static_cast<char>(c.ch) << "' length " << c.textLength;
    }
}

TEST(NumEdit, KeysThatLeaveTheField)
{
    struct Case {
        NumEditKey key;
        bool ctrl, shift;
        int selStart, selEnd, textLength;
        // An int and not an action type, because -1 stands for a key that stays in the field.
        int action;
    };
    // Plain Left and Right leave only when nothing is selected and the caret is at that edge; with
    // Ctrl they leave from anywhere. In an empty field position 0 is also the end, so Right leaves
    // at once. Home, End and the mode letters need Ctrl, while Enter commits even with the whole
    // text selected.
    const Case cases[] = {
        {NumEditKey::Tab, false, false, 1, 1, 2, NEA_NEXT_COLUMN},
        {NumEditKey::Tab, false, true, 1, 1, 2, NEA_PREV_COLUMN},
        {NumEditKey::Enter, false, false, 0, 2, 2, NEA_COMMIT},
        {NumEditKey::Escape, false, false, 0, 0, 2, NEA_CANCEL},
        {NumEditKey::LetterH, true, false, 0, 0, 2, NEA_TO_HEX},
        {NumEditKey::LetterD, true, false, 0, 0, 2, NEA_TO_DEC},
        {NumEditKey::LetterB, true, false, 0, 0, 2, NEA_TO_BIN},
        {NumEditKey::LetterO, true, false, 0, 0, 2, NEA_TO_OCT},
        {NumEditKey::LetterA, true, false, 0, 0, 2, NEA_TO_ASCII},
        {NumEditKey::LetterA, false, false, 0, 0, 2, -1}, // typing "a"
        {NumEditKey::Up, false, false, 1, 1, 2, NEA_UP},
        {NumEditKey::Down, false, false, 1, 1, 2, NEA_DOWN},
        {NumEditKey::PageUp, false, false, 1, 1, 2, NEA_PAGE_UP},
        {NumEditKey::PageDown, false, false, 1, 1, 2, NEA_PAGE_DOWN},
        {NumEditKey::Left, false, false, 0, 0, 2, NEA_PREV}, // text caret at the start
        {NumEditKey::Left, false, false, 0, 2, 2, -1},       // a selection: only the text caret moves
        {NumEditKey::Left, false, false, 1, 1, 2, -1},
        {NumEditKey::Left, true, false, 1, 1, 2, NEA_PREV},
        {NumEditKey::Right, false, false, 2, 2, 2, NEA_NEXT}, // at the end
        {NumEditKey::Right, false, false, 1, 1, 2, -1},
        {NumEditKey::Right, false, false, 0, 2, 2, -1},
        {NumEditKey::Right, true, false, 0, 0, 2, NEA_NEXT},
        {NumEditKey::Right, false, false, 0, 0, 0, NEA_NEXT}, // empty field
        {NumEditKey::Home, false, false, 1, 1, 2, -1},
        {NumEditKey::Home, true, false, 1, 1, 2, NEA_ROW_START},
        {NumEditKey::End, false, false, 1, 1, 2, -1},
        {NumEditKey::End, true, false, 1, 1, 2, NEA_ROW_END},
        {NumEditKey::Other, true, false, 0, 0, 2, -1},
    };
    for (const Case& c : cases) {
        // Filled by position: the two flags and the three numbers must follow the member order of
        // NumEditKeyState, as swapping two of the same type would still compile.
        const NumEditKeyState state {c.ctrl, c.shift, c.selStart, c.selEnd, c.textLength};
        EXPECT_EQ(NumEditKeyAction(c.key, state), c.action)
            << static_cast<int>(c.key) << " ctrl " << c.ctrl << " sel " << c.selStart << "-" << c.selEnd;
    }

    // The notification code follows from the action.
    EXPECT_EQ(NumEditCodeFor(NEA_CANCEL), NEN_CANCEL);
    EXPECT_EQ(NumEditCodeFor(NEA_COMMIT), NEN_COMMIT);
    // Walks the numeric values between the two constants, so every action placed between them must
    // be a move. Reordering the constants changes what is covered.
    for (int action = NEA_ROW_START; action <= NEA_PAGE_DOWN; ++action)
        EXPECT_EQ(NumEditCodeFor(action), NEN_MOVE) << action;
    // The same holds for the mode switches, with NEA_TO_HEX as the lowest and NEA_TO_ASCII as the
    // highest.
    for (int action = NEA_TO_HEX; action <= NEA_TO_ASCII; ++action)
        EXPECT_EQ(NumEditCodeFor(action), NEN_SWITCH) << action;
}

} // namespace
} // namespace vm
