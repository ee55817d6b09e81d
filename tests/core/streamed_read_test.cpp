// Reading an entry into a GrowingContent, as the window does for large
// selections: the same content, classification, counts and messages as the
// whole read, published as final bytes while it grows, and stopped on
// request.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/Decode.h"
#include "archive/GrowingContent.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"

#include <gtest/gtest.h>

#include <random>

using namespace vm;
using namespace vm::test;

namespace {

// Text with noise: compresses, yet takes several stored parts.
std::vector<uint8_t> Content(size_t size, uint32_t seed)
{
    static const std::string words = "the vale of rhune lies under snow; ";
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size);
    // About four bytes in five come from the phrase at their own position, so the phrase stays in
    // step across the noise and repeats at its own length.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = rng() % 5 ? uint8_t(words[i % words.size()]) : uint8_t(rng());
    return bytes;
}

// Compression 8 marks the stored bytes as an encoded stream; without it they would be taken as the
// content itself.
WriterEntry Compressed(const std::vector<uint8_t>& content)
{
    WriterEntry e;
    e.stored = EncodeStream(content, {.blockSizeCode = 1, .level = 1});
    e.compression = 8;
    return e;
}

// The bytes go in as they are. A contentFlag of 0 makes an entry that gives no content and a
// length hint of 0, however many bytes it holds.
WriterEntry Stored(std::vector<uint8_t> bytes, uint8_t contentFlag = 1)
{
    WriterEntry e;
    e.stored = std::move(bytes);
    e.contentFlag = contentFlag;
    return e;
}

// The leading bytes decide the type: with ";*** " in front the content is classified as Text.
std::vector<uint8_t> Head(const std::string& magic, std::vector<uint8_t> rest)
{
    rest.insert(rest.begin(), magic.begin(), magic.end());
    return rest;
}

// dir is declared before archive, so the archive is destroyed first, while the directory object
// still exists. Each Opened has its own file and its own counters.
struct Opened {
    TempDir dir;
    DatArchive archive;
    explicit Opened(const std::vector<uint8_t>& bytes) { archive.Open(dir.Write("RV.dat", bytes)); }
};

std::vector<uint32_t> Counts(const DatArchive& a)
{
    const ArchiveCounters& c = a.counters();
    return {c.filesRead, c.textureCount, c.soundCount, c.ffnaCount, c.unrecognizedCount, c.textCount, c.mftBaseCount};
}

} // namespace

TEST(StreamedRead, GivesWhatTheWholeReadGivesWhilePublishingFinalBytes)
{
    const std::vector<uint8_t> text = Head(";*** ", Content(size_t(5) << 20, 1));
    const std::vector<uint8_t> binary = Content(size_t(9) << 20, 2);
    std::vector<WriterEntry> entries = {
        Compressed(text), Stored(binary), Stored(Head("ffna", {1, 2, 3}), 0), // no content
        Compressed({}),                                                       // declares nothing
    };
    // A compressed entry that runs past the end of the file: the last entry.
    entries.push_back(Compressed(Content(size_t(2) << 20, 3)));
    // Claims 64 MiB more than it stores; being last, it reaches past the end of the file instead
    // of into a following entry.
    entries.back().sizeOverride = int32_t(entries.back().stored.size() + (size_t(64) << 20));
    std::vector<uint8_t> bytes = BuildArchiveBytes(entries);
    // Two archives over the same bytes keep separate counters, so both can be compared after each
    // entry.
    Opened whole(bytes);
    Opened streamed(bytes);
    const uint32_t count = whole.archive.EntryCount();
    ASSERT_EQ(count, 5u);

    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        CapturedDiagnostics wholeLines;
        const EntryContent expected = whole.archive.ReadEntryAtIndex(i);
        // Taken before the second capture begins, so that the streamed read's messages cannot get
        // into it.
        const std::string wholeText = wholeLines.text();

        CapturedDiagnostics streamedLines;
        GrowingContent into;
        size_t last = 0;
        int published = 0;
        // Runs at each publication. The ready part may only grow, and what is out must already
        // equal the final content, since a reader may have used it.
        into.SetListener([&] {
            const std::span<const uint8_t> ready = into.ReadySpan();
            EXPECT_GE(ready.size(), last);
            last = ready.size();
            ++published;
            if (expected.content) {
                EXPECT_TRUE(std::equal(ready.begin(), ready.end(), expected.content->data()));
            }
        });
        const bool has = streamed.archive.ReadEntryInto(i, into);
        ASSERT_EQ(has, expected.content.has_value());
        if (has) {
            EXPECT_EQ(into.Ready(), expected.content->size());
            const ByteBuffer got = into.Take();
            ASSERT_EQ(got.size(), expected.content->size());
            EXPECT_TRUE(std::equal(got.data(), got.data() + got.size(), expected.content->data()));
            // More than 4 MiB must arrive in more than two steps; a read that published only at
            // the end would pass the other checks.
            if (got.size() > (size_t(4) << 20)) {
                EXPECT_GT(published, 2);
            }
        }
        EXPECT_EQ(LoadContentType(streamed.archive.entries()[i]), LoadContentType(whole.archive.entries()[i]));
        EXPECT_EQ(Counts(streamed.archive), Counts(whole.archive));
        EXPECT_EQ(streamedLines.text(), wholeText);
    }
}

TEST(StreamedRead, StopsWhenAskedAndALaterReadCountsNothingTwice)
{
    const std::vector<uint8_t> text = Head(";*** ", Content(size_t(6) << 20, 4));
    for (const WriterEntry& entry : {Compressed(text), Stored(text)}) {
        Opened opened(BuildArchiveBytes(std::vector<WriterEntry> {entry}));
        DatArchive& a = opened.archive;
        GrowingContent stopped;
        // The request comes from within the first publication, while the read is under way, so the
        // result must fall short of the full 6 MiB.
        stopped.SetListener([&] { stopped.RequestStop(); });
        EXPECT_FALSE(a.ReadEntryInto(0, stopped));
        EXPECT_LT(stopped.Ready(), text.size());
        // The entry stays unclassified, so the later read classifies and counts it as if for the
        // first time.
        EXPECT_EQ(LoadContentType(a.entries()[0]), NotRead);

        GrowingContent whole;
        ASSERT_TRUE(a.ReadEntryInto(0, whole));
        EXPECT_EQ(LoadContentType(a.entries()[0]), Text);
        EXPECT_EQ(a.counters().filesRead.load(), 1u);
        EXPECT_EQ(a.counters().textCount.load(), 1u);
    }
}

TEST(StreamedRead, ContentLengthHintWithoutReadingTheContent)
{
    const std::vector<uint8_t> text = Content(100000, 5);
    WriterEntry outside = Compressed(text);
    // An offset of 1 TiB lies far outside the file, so there is no length to read.
    outside.offsetOverride = int64_t(1) << 40;
    // Three bytes marked as compressed are too few for a stream, so the hint must be 0.
    WriterEntry tiny = Stored({1, 2, 3});
    tiny.compression = 8;
    Opened opened(
        BuildArchiveBytes(std::vector<WriterEntry> {Compressed(text), Stored(text), Stored(text, 0), outside, tiny}));
    DatArchive& a = opened.archive;
    EXPECT_EQ(a.ContentLengthHint(0), text.size());
    EXPECT_EQ(a.ContentLengthHint(1), text.size());
    EXPECT_EQ(a.ContentLengthHint(2), 0u);
    EXPECT_EQ(a.ContentLengthHint(3), 0u);
    EXPECT_EQ(a.ContentLengthHint(4), 0u);
    EXPECT_EQ(a.counters().filesRead.load(), 0u);
}
