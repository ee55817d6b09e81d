// Find, copy and range selection in the dump's model: the typed patterns
// as bytes (and their errors), the search in both directions with wrapping
// (against a plain search on random and adversarial data, and piece by
// piece with a way to give it up),
// a match selected and scrolled into view (bytes and 16-bit items), the
// clipboard texts, and Shift-extended selections.

#include "dumpctrl/model/DumpCopy.h"
#include "dumpctrl/model/DumpFind.h"
#include "dumpctrl/model/DumpModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

namespace vm {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

TEST(DumpFind, HexPatterns)
{
    struct Case {
        std::u16string text;
        std::vector<uint8_t> bytes;
        bool error;
    };
    const Case cases[] = {
        {u"3B 3D", Bytes({0x3B, 0x3D}), false}, {u"3b3d0a", Bytes({0x3B, 0x3D, 0x0A}), false},
        {u"  0x3B\t0X3d\r\n", Bytes({0x3B, 0x3D}), false}, {u"A 0 ff", Bytes({0x0A, 0x00, 0xFF}), false},
        {u"", {}, false}, {u"   ", {}, false}, {u"3B3", {}, true}, // half a byte
        {u"3G", {}, true},                                         // not a digit
        {u"3B,3D", {}, true},                                      // only white space separates
        {u"0x", {}, true}, {u"\u0663", {}, true},                  // an Arabic-Indic three is no hex digit
    };
    for (const Case& c : cases) {
        const FindPattern p = ParseHexPattern(c.text);
        EXPECT_EQ(!p.error.empty(), c.error) << std::string(c.text.begin(), c.text.end());
        if (!c.error) {
            EXPECT_EQ(p.bytes, c.bytes) << std::string(c.text.begin(), c.text.end());
        }
    }
    EXPECT_EQ(ParseHexPattern(u"3G").error, "'G' is not a hexadecimal digit.");
    EXPECT_EQ(ParseHexPattern(std::u16string(kMaxFindPatternBytes * 2, u'A')).bytes.size(), kMaxFindPatternBytes);
    EXPECT_FALSE(ParseHexPattern(std::u16string(kMaxFindPatternBytes * 2 + 2, u'A')).error.empty());

    EXPECT_EQ(TextPattern(u"Tide").bytes, Bytes({'T', 'i', 'd', 'e'}));
    EXPECT_EQ(TextPattern(u"\u00E9").bytes, Bytes({0xC3, 0xA9})); // UTF-8
    EXPECT_FALSE(TextPattern(u"").ok());
}

TEST(DumpFind, SearchesBothWaysAndWraps)
{
    // Matches of "AB" at 2, 5 and 9 (the pattern overlaps itself nowhere).
    const std::vector<uint8_t> data = Bytes({0, 0, 'A', 'B', 0, 'A', 'B', 'A', 0, 'A', 'B', 0});
    const std::vector<uint8_t> ab = Bytes({'A', 'B'});
    struct Case {
        int64_t from;
        bool forward;
        int64_t at;
        bool wrapped;
    };
    const Case cases[] = {
        {0, true, 2, false},
        {2, true, 2, false},
        {3, true, 5, false},
        {9, true, 9, false},
        {10, true, 2, true},
        {-5, true, 2, false},
        {99, true, 2, true},
        {11, false, 9, false},
        {9, false, 9, false},
        {8, false, 5, false},
        {1, false, 9, true},
        {-1, false, 9, true},
        {99, false, 9, false},
    };
    for (const Case& c : cases) {
        const std::optional<FindHit> hit = FindBytes(data, ab, c.from, c.forward);
        ASSERT_TRUE(hit) << c.from << " " << c.forward;
        EXPECT_EQ(hit->offset, c.at) << c.from << " " << c.forward;
        EXPECT_EQ(hit->wrapped, c.wrapped) << c.from << " " << c.forward;
    }
    // Overlapping matches of "AA" in "AAAA": 0, 1, 2.
    const std::vector<uint8_t> aaaa = Bytes({'A', 'A', 'A', 'A'});
    EXPECT_EQ(FindBytes(aaaa, Bytes({'A', 'A'}), 1, true)->offset, 1);
    EXPECT_EQ(FindBytes(aaaa, Bytes({'A', 'A'}), 3, false)->offset, 2);
    // A match at the very end; none at all; a pattern longer than the data.
    EXPECT_EQ(FindBytes(data, Bytes({'B', 0}), 0, false)->offset, 10);
    EXPECT_FALSE(FindBytes(data, Bytes({'C'}), 0, true));
    EXPECT_FALSE(FindBytes(ab, data, 0, true));
    EXPECT_FALSE(FindBytes(data, {}, 0, true));
}

// The plain search the real one must agree with: every start in turn.
std::optional<FindHit> PlainFind(const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern, int64_t from,
    bool forward)
{
    const int64_t n = int64_t(data.size());
    const int64_t m = int64_t(pattern.size());
    auto at = [&](int64_t s) {
        return s >= 0 && s + m <= n && std::equal(pattern.begin(), pattern.end(), data.begin() + s);
    };
    if (m == 0)
        return std::nullopt;
    if (forward) {
        for (int64_t s = std::max<int64_t>(from, 0); s + m <= n; ++s)
            if (at(s))
                return FindHit {s, false};
        for (int64_t s = 0; s < std::min(from, n); ++s)
            if (at(s))
                return FindHit {s, true};
    } else {
        for (int64_t s = std::min(from, n - m); s >= 0; --s)
            if (at(s))
                return FindHit {s, false};
        for (int64_t s = n - m; s > std::max<int64_t>(from, -1); --s)
            if (at(s))
                return FindHit {s, true};
    }
    return std::nullopt;
}

std::string Describe(const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern, int64_t from, bool forward)
{
    auto text = [](const std::vector<uint8_t>& v) {
        std::string t;
        for (uint8_t b : v)
            t += b >= 0x20 && b < 0x7F ? char(b) : '.';
        return t.size() > 80 ? t.substr(0, 80) + "..." : t;
    };
    return "data \"" + text(data) + "\" (" + std::to_string(data.size()) + ") pattern \"" + text(pattern) + "\" from "
        + std::to_string(from) + (forward ? " forward" : " backward");
}

void ExpectSameAsPlain(const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern, int64_t from,
    bool forward)
{
    const std::optional<FindHit> want = PlainFind(data, pattern, from, forward);
    const std::optional<FindHit> got = FindBytes(data, pattern, from, forward);
    ASSERT_EQ(got.has_value(), want.has_value()) << Describe(data, pattern, from, forward);
    if (want) {
        ASSERT_EQ(got->offset, want->offset) << Describe(data, pattern, from, forward);
        ASSERT_EQ(got->wrapped, want->wrapped) << Describe(data, pattern, from, forward);
    }
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Repeat(const std::string& unit, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += unit;
    return Text(s);
}

TEST(DumpFind, AgreesWithAPlainSearchOnRandomData)
{
    // Small alphabets make repeats, overlaps and near misses common.
    std::mt19937 rng(7);
    for (int alphabet : {2, 3, 4, 256}) {
        for (int round = 0; round < 1500; ++round) {
            std::vector<uint8_t> data(rng() % 200);
            for (uint8_t& b : data)
                b = uint8_t('a' + int(rng() % unsigned(alphabet)));
            // Longer patterns where bytes are rare, so that the byte under
            // a pattern's end moves it far.
            std::vector<uint8_t> pattern(1 + rng() % (alphabet == 256 ? 40 : 9));
            for (uint8_t& b : pattern)
                b = uint8_t('a' + int(rng() % unsigned(alphabet)));
            // Often a piece of the data itself, so that there are matches.
            if (round % 2 == 0 && data.size() >= pattern.size()) {
                const size_t at = rng() % (data.size() - pattern.size() + 1);
                std::copy_n(data.begin() + ptrdiff_t(at), pattern.size(), pattern.begin());
            }
            const int64_t n = int64_t(data.size());
            for (int64_t from : {int64_t(-3), int64_t(0), n > 0 ? int64_t(rng() % uint64_t(n)) : 0, n - 1, n, n + 4})
                for (bool forward : {true, false})
                    ExpectSameAsPlain(data, pattern, from, forward);
        }
    }
}

TEST(DumpFind, AgreesWithAPlainSearchOnPeriodicAndAdversarialData)
{
    struct Case {
        std::vector<uint8_t> data;
        std::vector<uint8_t> pattern;
    };
    std::vector<uint8_t> aThenB = Repeat("a", 3000);
    aThenB.push_back('b');
    std::vector<uint8_t> bThenA = Text("b");
    const std::vector<uint8_t> run = Repeat("a", 300);
    bThenA.insert(bThenA.end(), run.begin(), run.end());
    std::vector<uint8_t> runThenB = run;
    runThenB.push_back('b');
    const Case cases[] = {
        {Repeat("a", 3000), bThenA},              // the worst case of a plain search: no match
        {aThenB, runThenB},                       // one match, at the very end
        {Repeat("a", 3000), run},                 // a match at every start
        {Repeat("ab", 1500), Repeat("ab", 40)},   // period 2
        {Repeat("aab", 1000), Text("aabaabaab")}, // period 3
        {Repeat("aab", 1000), Text("abaabaabb")}, // a near miss everywhere
        {Repeat("abcabd", 500), Text("abcabdabcabc")},
        {Text("xyz"), Text("xyz")},                  // the pattern is the data
        {Text("xyz"), Text("xyzw")},                 // longer than the data
        {Text("needle at the start"), Text("need")}, // at the first byte
        {Text("at the end: needle"), Text("dle")},   // at the last byte
        {Text("Tide tide TIDE"), Text("tide")},      // case as typed: only the exact bytes
        {Text("Tide tide TIDE"), Text("TIDE")},
        {Text("Tide"), Text("TIDE")},
    };
    for (const Case& c : cases) {
        const int64_t n = int64_t(c.data.size());
        for (int64_t from : {int64_t(0), int64_t(1), n / 2, n - int64_t(c.pattern.size()), n - 1, n})
            for (bool forward : {true, false})
                ExpectSameAsPlain(c.data, c.pattern, from, forward);
    }
    EXPECT_FALSE(FindBytes(Text("Tide"), TextPattern(u"TIDE").bytes, 0, true));
    EXPECT_EQ(FindBytes(Text("Tide tide"), TextPattern(u"tide").bytes, 0, true)->offset, 5);
}

TEST(DumpFind, LongSearchesGoPieceByPieceAndCanBeGivenUp)
{
    // Three pieces and a bit; matches that straddle the borders of pieces,
    // and one in the last byte.
    const int64_t n = 3 * kFindPieceStarts + 100;
    std::vector<uint8_t> data(size_t(n), 'a');
    const std::vector<uint8_t> pattern = Text("bcd");
    for (int64_t at : {kFindPieceStarts - 1, 2 * kFindPieceStarts - 2})
        std::copy(pattern.begin(), pattern.end(), data.begin() + at);
    data[size_t(n - 1)] = 'z';

    struct Case {
        int64_t from;
        bool forward;
        int64_t at;
        bool wrapped;
    };
    const Case cases[] = {
        {0, true, kFindPieceStarts - 1, false},
        {kFindPieceStarts, true, 2 * kFindPieceStarts - 2, false},
        {2 * kFindPieceStarts, true, kFindPieceStarts - 1, true},
        {n, false, 2 * kFindPieceStarts - 2, false},
        {2 * kFindPieceStarts - 3, false, kFindPieceStarts - 1, false},
        {kFindPieceStarts - 2, false, 2 * kFindPieceStarts - 2, true},
    };
    for (const Case& c : cases) {
        int pieces = 0;
        const FindOutcome r = FindBytes(data, pattern, c.from, c.forward, {.beforePiece = [&] { ++pieces; }});
        ASSERT_TRUE(r.hit) << c.from;
        EXPECT_EQ(r.hit->offset, c.at) << c.from;
        EXPECT_EQ(r.hit->wrapped, c.wrapped) << c.from;
        EXPECT_GE(pieces, 1);
    }
    EXPECT_EQ(FindBytes(data, Text("z"), 0, true)->offset, n - 1);
    EXPECT_EQ(FindBytes(data, Text("az"), n, false)->offset, n - 2);

    // Given up before the second piece: no hit, though one lies beyond.
    std::atomic<bool> cancel {false};
    int pieces = 0;
    const FindOutcome r = FindBytes(data, Text("z"), 0, true, {.cancel = &cancel, .beforePiece = [&] {
                                                                   if (++pieces == 2)
                                                                       cancel.store(true);
                                                               }});
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(pieces, 2);
}

TEST(DumpFind, MatchesAreSelectedAndScrolledIntoView)
{
    std::vector<uint8_t> data(1000, 0);
    const std::vector<uint8_t> pattern = Bytes({0x3B, 0x3D});
    for (int at : {100, 501, 900}) {
        data[size_t(at)] = 0x3B;
        data[size_t(at) + 1] = 0x3D;
    }
    DumpModel m;
    m.SetData(data.data(), 1000);
    m.geometry.itemsPerRow = 16;
    m.geometry.itemsPerPage = 160;

    EXPECT_EQ(m.Find(pattern, FindFrom::Caret)->offset, 100);
    EXPECT_EQ(m.selection.start, 100);
    EXPECT_EQ(m.selection.end, 101);
    EXPECT_EQ(m.view.topItem, 0);
    // Searching again from the caret stays; the next match is after it.
    EXPECT_EQ(m.Find(pattern, FindFrom::Caret)->offset, 100);
    EXPECT_EQ(m.Find(pattern, FindFrom::Next)->offset, 501);
    EXPECT_EQ(m.view.topItem, 496 + 16 - 160);
    EXPECT_EQ(m.Find(pattern, FindFrom::Next)->offset, 900);
    const std::optional<FindHit> wrapped = m.Find(pattern, FindFrom::Next);
    EXPECT_EQ(wrapped->offset, 100);
    EXPECT_TRUE(wrapped->wrapped);
    EXPECT_EQ(m.view.topItem, 96);
    EXPECT_EQ(m.Find(pattern, FindFrom::Previous)->offset, 900);
    EXPECT_EQ(m.Find(pattern, FindFrom::Previous)->offset, 501);

    // After the caret moved, Next starts at the caret.
    m.ApplyMove(700);
    EXPECT_EQ(m.Find(pattern, FindFrom::Next)->offset, 900);
    m.ApplyMove(700);
    EXPECT_EQ(m.Find(pattern, FindFrom::Previous)->offset, 501);

    // 16-bit items: a match at an odd byte selects the two items it touches,
    // and Next goes on after it, not back to it.
    m.SetDumpStyle(m.GetDumpStyle() | DUMP_WORDS);
    m.geometry.itemsPerRow = 8;
    EXPECT_EQ(m.Find(pattern, FindFrom::Caret)->offset, 100);
    EXPECT_EQ(m.Find(pattern, FindFrom::Next)->offset, 501);
    EXPECT_EQ(m.selection.start, 250);
    EXPECT_EQ(m.selection.end, 251);
    EXPECT_EQ(m.Find(pattern, FindFrom::Next)->offset, 900);
    EXPECT_FALSE(m.Find(Bytes({7}), FindFrom::Next));
    EXPECT_EQ(m.selection.start, 450); // a failed search leaves the selection
}

TEST(DumpCopy, HexAndCharacterTexts)
{
    const std::vector<uint8_t> data = Bytes({0x3B, 0x3D, 0x0A, '~', 0x7F, 0x00, '\t', '\r', 0xE9, 0x41});
    EXPECT_EQ(CopyHexText(data, 0, 0, 2), "3B 3D 0A");
    EXPECT_EQ(CopyHexText(data, 0, 8, 99), "E9 41"); // cut at the end
    EXPECT_EQ(CopyHexText(data, 0, 5, 4), "");
    EXPECT_EQ(CopyHexText(data, DUMP_WORDS, 0, 1), "3B3D 0A7E");
    EXPECT_EQ(CopyHexText(data, DUMP_WORDS | DUMP_LITTLE_ENDIAN, 0, 1), "3D3B 7E0A");

    // Line breaks and tabs stay, "~" stays, other controls become the
    // replacement; bytes are Latin-1.
    EXPECT_EQ(CopyCharText(data, 0, 0, 9, u'.'), u";=\n~..\t\r\u00E9A");
    EXPECT_EQ(CopyCharText(data, 0, 4, 5, 0), std::u16string(u"\u007F\0", 2));
    // 16-bit items: UTF-16 units; a pair stays a pair, a lone half does not.
    const std::vector<uint8_t> words = Bytes({0xD8, 0x3D, 0xDE, 0x00, 0xD8, 0x3D, 0x00, 0x41});
    EXPECT_EQ(CopyCharText(words, DUMP_WORDS, 0, 3, u'.'), u"\U0001F600\uFFFDA");
}

TEST(DumpSelection, ShiftExtendsFromTheAnchor)
{
    const std::vector<uint8_t> data(100);
    DumpModel m;
    m.SetData(data.data(), 100);
    m.SetDumpStyle(m.GetDumpStyle() | DUMP_DRAG_SELECT);
    m.geometry.itemsPerRow = 16;
    m.geometry.itemsPerPage = 32;
    m.ApplyMove(20);

    struct Step {
        DumpKey key;
        int start, end;
    };
    const Step steps[] = {
        {DumpKey::Right, 20, 21}, {DumpKey::Right, 20, 22}, {DumpKey::Up, 6, 20}, {DumpKey::Down, 20, 22},
        {DumpKey::Home, 16, 20}, {DumpKey::End, 20, 31}, {DumpKey::CtrlEnd, 20, 99},
        {DumpKey::PageDown, 20, 99},                        // beyond the last item: nothing new
        {DumpKey::CtrlHome, 0, 20}, {DumpKey::Left, 0, 20}, // before the first: nothing new
    };
    for (const Step& s : steps) {
        m.ExtendSelection(m.ExtendTarget(s.key));
        EXPECT_EQ(m.selection.start, s.start) << int(s.key);
        EXPECT_EQ(m.selection.end, s.end) << int(s.key);
        EXPECT_EQ(m.selection.anchor, 20);
    }
    EXPECT_EQ(m.SelectedItems().Count(), 21);
    // A plain move collapses the range at its target.
    m.ApplyMove(m.KeyTarget(DumpKey::Right));
    EXPECT_EQ(m.selection.start, 1);
    EXPECT_EQ(m.selection.end, 1);
    EXPECT_EQ(m.selection.anchor, 1);
}

} // namespace
} // namespace vm
