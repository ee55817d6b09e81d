// Line splitting, text flags and background-file test of the status label.

#include "browser/model/LabelLayout.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

// Every character is 10 pixels wide.
int TenPerChar(std::u16string_view s) { return int(s.size()) * 10; }

std::vector<std::u16string> Split(std::u16string_view text, int width)
{
    return SplitLabelLines(text, width, true, TenPerChar);
}

using Lines = std::vector<std::u16string>;

} // namespace

TEST(LabelLayout, SplitsAsTheLabelDraws)
{
    struct Case {
        const char* what;
        std::u16string text;
        int width;
        Lines lines;
    };
    // At width 100 the first ten characters, "hello worl", fit; the last blank among them is at
    // index 5, so "hello" is the line, that blank goes, and "world foo" (90) fits whole. At width
    // 40 "abc " fills the line exactly and keeps its blank. A width too small for any character
    // still takes one per line, so the split always moves on.
    const Case cases[] = {
        {"CR LF ends a line", u"A\r\nB", 1000, {u"A", u"B"}},
        {"LF CR ends a line too", u"A\n\rB", 1000, {u"A", u"B"}},
        {"a lone LF stays in the line", u"A\nB", 1000, {u"A\nB"}},
        {"a repeated CR stays in the line", u"A\r\rB", 1000, {u"A\r\rB"}},
        {"break at the last blank that fits, blank dropped", u"hello world foo", 100, {u"hello", u"world foo"}},
        {"a fitting part ending in a blank is kept whole", u"abc defgh", 40, {u"abc ", u"defg", u"h"}},
        {"a long word breaks between characters", u"abcdefghij", 30, {u"abc", u"def", u"ghi", u"j"}},
        {"nothing fits: one character per line", u"abc", 5, {u"a", u"b", u"c"}},
        {"nothing fits at a negative width either", u"ab", -10, {u"a", u"b"}},
        {"the text fits", u"short", 50, {u"short"}},
        {"empty text has no lines", u"", 50, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text, c.width), c.lines) << c.what;
}

TEST(LabelLayout, WithoutWordWrapTheTextIsOneLine)
{
    // With word wrap off neither the CR LF nor the width of 10 breaks the text.
    EXPECT_EQ(SplitLabelLines(u"A\r\nB and a long tail", 10, false, TenPerChar), Lines {u"A\r\nB and a long tail"});
}

TEST(LabelLayout, StatusLineInANarrowLabelShowsItsFirstWordsFirst)
{
    const std::u16string status = u"Files read: 10 (50.00%) | Textures: 4 | Text: 1";
    const auto lines = Split(status, 250);
    // The test stops here if no break took place, before lines[0] is read from a possibly empty
    // result.
    ASSERT_GE(lines.size(), 2u);
    // "...(50.00%) |" fills 250 pixels exactly; the blank after it does not
    // fit, and the break goes to the last blank inside the part that fits.
    EXPECT_EQ(lines[0], u"Files read: 10 (50.00%)");
    // Putting one blank between the lines restores the text only if each break took away exactly
    // one.
    std::u16string joined;
    for (const auto& l : lines)
        joined += (joined.empty() ? u"" : u" ") + l;
    EXPECT_EQ(joined, status); // only the blanks at the breaks are dropped
}

TEST(LabelLayout, FlagsFollowTheTemplateStyle)
{
    // The main window's status label: word ellipsis style, static type 0xC.
    auto f = LabelTextFlagsFor(kStaticWordEllipsis | 0xC, u"text");
    EXPECT_EQ(f.align, LabelAlign::Left);
    EXPECT_TRUE(f.wordEllipsis && f.endEllipsis && f.pathEllipsis);
    EXPECT_FALSE(f.noPrefix || f.expandTabs || f.centerVertically);

    f = LabelTextFlagsFor(kStaticRight | kStaticCenter | kStaticNoPrefix | kStaticCenterImage, u"a\tb");
    EXPECT_EQ(f.align, LabelAlign::Right); // right wins over centre
    EXPECT_TRUE(f.noPrefix && f.expandTabs && f.centerVertically);
    EXPECT_FALSE(f.wordEllipsis || f.endEllipsis || f.pathEllipsis);

    f = LabelTextFlagsFor(kStaticCenter | kStaticEndEllipsis, u"");
    EXPECT_EQ(f.align, LabelAlign::Center);
    // End ellipsis brings the word flag with it but not the path flag, while the word ellipsis
    // style above sets all three.
    EXPECT_TRUE(f.wordEllipsis && f.endEllipsis);
    EXPECT_FALSE(f.pathEllipsis);
}

TEST(LabelLayout, FirstLineTop)
{
    EXPECT_EQ(LabelFirstLineTop(0, 20, 1, 13, false), 0);
    // One line of 13 in a height of 20 leaves 7, and half of that is cut to 3. Three lines take 39
    // in a height of 10: -29 / 2 gives -14, where rounding down would give -15.
    EXPECT_EQ(LabelFirstLineTop(0, 20, 1, 13, true), 3);
    EXPECT_EQ(LabelFirstLineTop(0, 10, 3, 13, true), -14); // overflowing block: truncated toward zero
}

TEST(LabelLayout, BitmapFileNames)
{
    // Only the end of the path counts, in any letter case, and the dot belongs to it: "bmp" alone
    // fails, and so does a file in a directory named x.bmp.
    const std::pair<std::u16string, bool> cases[] = {
        {u"/tmp/back.bmp", true},
        {u"/tmp/back.BMP", true},
        {u"C:\\x\\a.b.Bmp", true},
        {u"/tmp/back.png", false},
        {u"/tmp/back.bmpx", false},
        {u"/tmp/x.bmp/file", false},
        {u"bmp", false},
        {u"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(IsBitmapFileName(path), expected);
}
