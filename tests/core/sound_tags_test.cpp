// The tags cut off around a sound's audio before the media framework sees
// it: how far they reach at the start and at the end, and where they stop.

#include "preview/model/SoundTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

using namespace vm;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Times(const Bytes& piece, int n)
{
    Bytes out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// An ID3v2 tag: "ID3", version, flags, the body's size in four 7-bit bytes,
// then `body` bytes (and a footer when `footer`; the size does not count it).
Bytes Id3(uint8_t major, uint8_t flags, uint32_t body, bool footer = false)
{
    const uint8_t header[10] = {'I', 'D', '3', major, 0, flags, uint8_t(body >> 21 & 0x7F), uint8_t(body >> 14 & 0x7F),
        uint8_t(body >> 7 & 0x7F), uint8_t(body & 0x7F)};
    Bytes out(10 + body + (footer ? 10 : 0), 0x55);
    std::copy(std::begin(header), std::end(header), out.begin());
    if (footer) {
        std::copy(std::begin(header), std::end(header), out.end() - 10);
        std::copy_n("3DI", 3, out.end() - 10);
    }
    return out;
}

// An APEv2 header or footer: "APETAGEX", version 2000, the size (items and
// footer), the item count, the flags, 8 reserved bytes.
Bytes ApeRecord(uint32_t size, uint32_t flags)
{
    Bytes out = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
    for (uint32_t v : {2000u, size, 1u, flags})
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    out.resize(32, 0);
    return out;
}

constexpr uint32_t kApeHasHeader = 0x80000000u;
constexpr uint32_t kApeIsHeader = 0x20000000u;

// An APEv2 tag of `items` bytes of items, with its footer and, when
// `header`, a header before them.
Bytes Ape(uint32_t items, bool header)
{
    const uint32_t size = items + 32;
    const uint32_t flags = header ? kApeHasHeader : 0;
    return (header ? ApeRecord(size, flags | kApeIsHeader) : Bytes()) + Bytes(items, 0x33) + ApeRecord(size, flags);
}

Bytes Id3v1() { return Bytes {'T', 'A', 'G'} + Bytes(125, ' '); }

// Two MPEG audio frames (128 kbit/s, 44.1 kHz: 417 bytes each).
Bytes Frames()
{
    Bytes frame = {0xFF, 0xFB, 0x90, 0x64};
    frame.resize(417, 0);
    return frame + frame;
}

struct Case {
    const char* name;
    Bytes sound;
    size_t leading;
    size_t trailing;
};

TEST(SoundTags, LeadingAndTrailingTagsAreMeasured)
{
    const size_t audio = Frames().size();
    const Case cases[] = {
        {"no tag", Frames(), 0, 0},
        {"nothing", {}, 0, 0},
        {"one tag", Id3(3, 0, 22) + Frames(), 32, 0},
        {"chained tags of all versions", Id3(2, 0, 5) + Id3(3, 0, 0) + Id3(4, 0, 300) + Frames(), 15 + 10 + 310, 0},
        {"twenty thousand empty tags", Times(Id3(3, 0, 0), 20000) + Frames(), 200000, 0},
        {"only tags", Times(Id3(3, 0, 0), 5), 50, 0},
        {"a size that runs past the end", Id3(3, 0, 0) + Bytes {'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F} + Frames(),
            10 + 10 + audio, 0},
        {"a footer in version 4", Id3(4, 0x10, 7, true) + Id3(3, 0, 0) + Frames(), 27 + 10, 0},
        // Version 3 has no footer: the flag means nothing there.
        {"the footer flag in version 3", Id3(3, 0x10, 7) + Frames(), 17, 0},
        // The extended header is inside the size.
        {"an extended header", Id3(3, 0x40, 10) + Frames(), 20, 0},
        {"a size byte with its high bit", Bytes {'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0} + Frames(), 0, 0},
        {"version 0xFF", Bytes {'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0, 0} + Frames(), 0, 0},
        {"a header cut short", Bytes {'I', 'D', '3', 3, 0, 0, 0}, 0, 0},
        {"a tag after the audio is audio", Frames() + Id3(3, 0, 4) + Frames(), 0, 0},
        {"APE and ID3 before", Ape(40, true) + Id3(3, 0, 1) + Ape(0, true) + Frames(), 104 + 11 + 64, 0},
        {"ID3v1 after", Frames() + Id3v1(), 0, 128},
        {"APE and ID3v1 after, many", Frames() + Times(Ape(8, true) + Ape(0, false) + Id3v1(), 300), 0,
            300 * (72 + 32 + 128)},
        {"tags on both sides", Id3(3, 0, 3) + Frames() + Ape(5, false) + Id3v1(), 13, 37 + 128},
        // The size counts the footer; one that claims less still takes it.
        {"an APE footer that claims too little", Frames() + ApeRecord(3, 0), 0, 32},
        {"an APE size that reaches past the start", Frames() + ApeRecord(0x7FFFFFFF, 0), 0, audio + 32},
        {"TAG, but not 128 bytes before the end", Bytes {'T', 'A', 'G'} + Frames(), 0, 0},
        {"TAG in fewer than 128 bytes", Bytes {'T', 'A', 'G'} + Bytes(50, ' '), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t leading = LeadingTagsSize(c.sound);
        EXPECT_EQ(leading, c.leading);
        EXPECT_EQ(TrailingTagsSize(std::span(c.sound).subspan(leading)), c.trailing);
    }
}

} // namespace
