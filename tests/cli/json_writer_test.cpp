// The JSON writer against hostile text, and the strict reader the tests and
// the fuzz target judge it by.

#include "cli/JsonWriter.h"
#include "tests/support/JsonChecker.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_view_literals;
using vm::cli::JsonWriter;
using vm::test::IsValidUtf8;
using vm::test::ParseJsonStrict;

namespace {

// Wraps the text as the only element of an array, so a test can parse the document and find the
// decoded string at items[0].
std::string StringDocument(std::string_view text)
{
    std::string out;
    // The writer is a temporary that fills the caller's string by reference; it is gone by the end
    // of this statement, before the string is returned.
    JsonWriter(out).BeginArray().String(text).EndArray();
    return out;
}

} // namespace

// A reader that let loose JSON through would make every other check here
// worthless: each of these must be refused.
TEST(JsonChecker, RefusesWhatStrictJsonDoesNotAllow)
{
    // The views need the sv suffix because it keeps the full length: "[1]\0" holds four characters
    // here, while a plain C string would stop at the NUL and leave the valid "[1]".
    const std::string_view bad[] = {
        ""sv,
        "[1,]"sv,
        "{\"a\":1,}"sv,
        "[1 2]"sv,
        "{\"a\" 1}"sv,
        "{a:1}"sv,
        "['a']"sv,
        "[01]"sv,
        "[-]"sv,
        "[1.]"sv,
        "[.5]"sv,
        "[1e]"sv,
        "[+1]"sv,
        "[NaN]"sv,
        "[Infinity]"sv,
        "[tru]"sv,
        "[null"sv,
        "[1] [2]"sv,
        "[1] x"sv,
        "[1]\0"sv,
        "{\"a\":1,\"a\":2}"sv,
        "[\"a\x01\"]"sv,
        "[\"tab\there\"]"sv,
        "[\"\\x41\"]"sv,
        "[\"\\u12\"]"sv,
        "[\"\\ud800\"]"sv,
        "[\"\\udc00\"]"sv,
        "[\"\\ud800\\u0041\"]"sv,
        "[\"\xff\"]"sv,
        "[\"\xc0\x80\"]"sv,
        "[\"\xed\xa0\x80\"]"sv,
        "[\"\xf4\x90\x80\x80\"]"sv,
        "[\"\xe2\x82\"]"sv,
        "[\"unterminated]"sv,
        "// comment\n[]"sv,
    };
    for (std::string_view text : bad)
        EXPECT_FALSE(ParseJsonStrict(text)) << text;
    // The 300 brackets balance, so depth is the only reason to refuse this text. The exact limit
    // is not pinned, only that 300 levels exceed it.
    EXPECT_FALSE(ParseJsonStrict(std::string(300, '[') + std::string(300, ']'))) << "nesting without bound";

    // Strictness must not go too far either: outer whitespace, -0, signed exponents, a paired
    // surrogate escape, raw multibyte UTF-8 and a bare number at the top level all have to pass.
    const char* good[] = {"[]", "{}", " [1, -0, 0.5e+3, 1E-2, true, false, null] ", "{\"a\": {\"b\": []}}",
        "[\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u0041 \\ud83d\\ude00 \xc3\xa9 \xf0\x9f\x98\x80\"]", "7"};
    for (const char* text : good) {
        std::string error;
        EXPECT_TRUE(ParseJsonStrict(text, &error)) << text << ": " << error;
    }
    auto decoded = ParseJsonStrict("[\"\\u00e9\\ud83d\\ude00\"]");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->items[0].text, "\xc3\xa9\xf0\x9f\x98\x80");
}

// Malformed input is replaced byte by byte, not sequence by sequence: the cut "\xe2\x82" yields
// two replacement characters and the encoded surrogate three.
TEST(JsonWriter, EveryStringReadsBackAsWrittenOrWithReplacementCharacters)
{
    struct Case {
        std::string text;
        std::string expected; // what a reader decodes
    };
    const std::string fffd = "\xef\xbf\xbd";
    std::vector<Case> cases = {
        {"plain", "plain"},
        {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
        {std::string("nul \0 bell \a esc \x1b del \x7f"sv), std::string("nul \0 bell \a esc \x1b del \x7f"sv)},
        {"\b\f\n\r\t", "\b\f\n\r\t"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80"},
        {"Latin-1 \xe9t\xe9", "Latin-1 " + fffd + "t" + fffd},
        {"overlong \xc0\x80", "overlong " + fffd + fffd},
        {"surrogate \xed\xa0\x80", "surrogate " + fffd + fffd + fffd},
        {"beyond \xf4\x90\x80\x80", "beyond " + fffd + fffd + fffd + fffd},
        {"cut \xe2\x82", "cut " + fffd + fffd},
        {"lone \x80 continuation", "lone " + fffd + " continuation"},
        {"\xff\xfe", fffd + fffd},
        {"", ""},
    };
    // Every single byte on its own.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, char(b));
        // In UTF-8 a byte below 0x80 is a whole character, while 0x80 to 0xff cannot stand alone,
        // so the upper half must all be replaced.
        cases.push_back({one, b < 0x80 ? one : fffd});
    }
    for (const Case& c : cases) {
        const std::string doc = StringDocument(c.text);
        std::string error;
        auto value = ParseJsonStrict(doc, &error);
        // These two checks assert rather than expect, since items[0] is read right after them.
        ASSERT_TRUE(value) << doc << ": " << error;
        ASSERT_EQ(value->items.size(), 1u);
        EXPECT_EQ(value->items[0].text, c.expected) << doc;
        // Text is changed exactly when it is not valid UTF-8, which holds the validator and the
        // writer to the same definition.
        EXPECT_EQ(IsValidUtf8(c.text), c.text == c.expected) << doc;
    }
}

TEST(JsonWriter, NestsAndSeparatesValuesWithTheOuterLevelOnePerLine)
{
    std::string out;
    JsonWriter json(out);
    json.BeginObject();
    // The minimum is spelled as a subtraction because 9223372036854775808 does not fit a long long
    // literal before the minus sign applies.
    json.Key("a").Int(-9223372036854775807LL - 1);
    json.Key("b").UInt(18446744073709551615ULL);
    json.Key("c").BeginArray().EndArray();
    json.Key("d").BeginObject().Key("x").Null().Key("y\n").BeginArray().Int(1).String("s").EndArray().EndObject();
    json.Key("e").BeginObject().EndObject();
    // Every inner container is closed by now, so only the open outer object keeps the document
    // incomplete.
    EXPECT_FALSE(json.Complete());
    json.EndObject();
    EXPECT_TRUE(json.Complete());
    EXPECT_EQ(out,
        "{\n"
        "  \"a\": -9223372036854775808,\n"
        "  \"b\": 18446744073709551615,\n"
        "  \"c\": [],\n"
        "  \"d\": {\"x\": null, \"y\\n\": [1, \"s\"]},\n"
        "  \"e\": {}\n"
        "}\n");
    EXPECT_TRUE(ParseJsonStrict(out));

    std::string empty;
    JsonWriter(empty).BeginArray().EndArray();
    EXPECT_EQ(empty, "[]\n");

    // An inner array with one element per line, indented by its depth.
    std::string lines;
    JsonWriter list(lines);
    // The layout is asked for per array: elements of "items" sit two levels deep and get four
    // spaces, while the containers inside it stay on one line.
    list.BeginObject().Key("n").Int(2).Key("items").BeginArray(vm::cli::JsonLayout::OnePerLine);
    list.BeginObject().Key("x").Int(1).EndObject().BeginArray().Int(2).Int(3).EndArray();
    // An empty array stays "[]" even when one element per line is requested.
    list.EndArray().Key("none").BeginArray(vm::cli::JsonLayout::OnePerLine).EndArray().EndObject();
    EXPECT_EQ(lines,
        "{\n"
        "  \"n\": 2,\n"
        "  \"items\": [\n"
        "    {\"x\": 1},\n"
        "    [2, 3]\n"
        "  ],\n"
        "  \"none\": []\n"
        "}\n");
    EXPECT_TRUE(ParseJsonStrict(lines));
}
