// The preview's text view: an entry's bytes decoded as UTF-8 with Latin-1
// for what is not UTF-8, its line breaks, control characters and the cut at
// the size limit.

#include "preview/model/EntryText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

std::u16string Decode(const std::string& bytes, size_t max = kMaxEntryTextBytes)
{
    const std::vector<uint8_t> b(bytes.begin(), bytes.end());
    return DecodeEntryText(b, max).text;
}

TEST(EntryText, Utf8WithLatin1ForTheRest)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"ASCII", "greet=Welcome", u"greet=Welcome"},
        {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
        {"three-byte", "\xE6\x97\xA5", u"\u65E5"},
        {"four-byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"lone Latin-1 byte", "caf\xE9!", u"caf\u00E9!"},
        // Latin-1 bytes 0x80..0x9F are control characters, shown as U+FFFD.
        {"cut sequence at the end", "a\xE6\x97", u"a\u00E6\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\u00C0\u00AF"},
        {"encoded surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\u00F4\uFFFD\uFFFD\uFFFD"},
        {"byte order mark dropped", "\xEF\xBB\xBFok", u"ok"},
        {"line breaks", "a\r\nb\nc\rd\r\r\ne", u"a\nb\nc\nd\n\ne"},
        {"tab kept, controls shown", std::string("a\tb\0c\x1B", 6), u"a\tb\uFFFDc\uFFFD"},
        {"DEL and C1 as controls", "\x7F\xC2\x85", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.text) << c.what;
}

TEST(EntryText, LongEntriesAreCut)
{
    const std::vector<uint8_t> bytes(100, 'x');
    const EntryText whole = DecodeEntryText(bytes, 100);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.text.size(), 100u);
    const EntryText cut = DecodeEntryText(bytes, 40);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.text, std::u16string(40, u'x'));
    EXPECT_TRUE(DecodeEntryText({}, 40).text.empty());
}

// A run without line breaks (here zeros, shown as U+FFFD, and a character
// of two UTF-16 units) is broken into lines the text view can lay out.
TEST(EntryText, LongLinesAreBroken)
{
    std::vector<uint8_t> bytes(kMaxEntryTextLine * 2 + 10, 0);
    const std::u16string text = DecodeEntryText(bytes).text;
    EXPECT_EQ(text,
        std::u16string(kMaxEntryTextLine, u'\uFFFD') + u"\n" + std::u16string(kMaxEntryTextLine, u'\uFFFD') + u"\n"
            + std::u16string(10, u'\uFFFD'));

    // A pair is never split, and a real line break starts the count again.
    std::string pairs = std::string(kMaxEntryTextLine - 1, 'x') + "\xF0\x9F\x98\x80" + "y\n" + "z";
    const std::u16string broken = Decode(pairs);
    EXPECT_EQ(broken, std::u16string(kMaxEntryTextLine - 1, u'x') + u"\U0001F600\ny\nz");
}

} // namespace
} // namespace vm
