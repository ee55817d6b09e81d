// The scan's pipeline with a consumer of whole contents and with a chosen
// set of entries: every entry is seen once with the content a read gives,
// the classification is the scan's, and repeated records are read once.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/ScanPipeline.h"
#include "browser/model/StatusText.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vm;
using namespace vm::test;

namespace {

WriterEntry Raw(const std::string& content)
{
    WriterEntry e;
    e.stored.assign(content.begin(), content.end());
    return e;
}

// The stored bytes and the compression value 8 belong together: entry 6 of the fixture sets 8 over
// bytes that did not come from EncodeStream, and its read is expected to end as Undecodable.
WriterEntry Packed(const std::string& content)
{
    WriterEntry e;
    e.stored = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    e.compression = 8;
    return e;
}

// What a consumer saw of one entry.
struct Seen {
    int calls = 0;
    ContentStatus status = ContentStatus::NoContent;
    bool complete = false;
    std::vector<uint8_t> content;
    bool repeat = false;
    uint32_t first = 0;
    // Sampled while the repeat is being delivered, since after the run the order of the two calls
    // could no longer be told.
    bool firstDoneBefore = false; // the first's Consume had returned when the repeat came
};

class RecordingConsumer : public EntryConsumer {
public:
    void Consume(uint32_t index, const EntryRead& read) override
    {
        // The scan may run several decoders, so each callback holds the lock for its whole body,
        // map insertion included.
        std::lock_guard<std::mutex> lock(mutex);
        Seen& s = seen[index];
        ++s.calls;
        s.status = read.status;
        s.complete = read.storedComplete;
        // Copied out so that the checks after the run do not depend on the buffer behind the read.
        s.content.assign(read.content.begin(), read.content.end());
    }
    void ConsumeRepeat(uint32_t index, uint32_t first) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        Seen& s = seen[index];
        ++s.calls;
        s.repeat = true;
        s.first = first;
        // The count test comes first because seen[first] alone would insert an empty record for an
        // entry that was not delivered, and the size check in the test would then be wrong.
        // Inserting into a std::map leaves the reference s valid.
        s.firstDoneBefore = seen.count(first) && seen[first].calls == 1;
    }
    std::mutex mutex;
    std::map<uint32_t, Seen> seen;
};

// Text, FFNA and sound contents stored raw and compressed, MFTBase, an
// undecodable stream, a negative size, and three records of one large stream.
struct Fixture {
    TempDir dir;
    std::string path;
    std::string big = std::string(";*** ") + std::string(100000, 'q');

    Fixture()
    {
        const ArchiveWriterOptions unaligned {.alignEntriesToSector = false};
        WriterEntry stream = Packed(big);
        std::vector<WriterEntry> entries = {stream, Raw(";*** text"), Packed("ffna model"), Raw("ID3 sound"), Raw("")};
        entries.push_back(Raw("MFT"));
        entries.back().contentFlag = 0;
        WriterEntry bad = Raw(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9));
        bad.compression = 8;
        entries.push_back(bad);
        WriterEntry negative = Raw("neg");
        negative.sizeOverride = -1;
        entries.push_back(negative);
        for (int i = 0; i < 2; ++i) {
            WriterEntry repeat;
            repeat.compression = 8;
            // Offset and size together must name the stored bytes of entry 0, otherwise entries 8
            // and 9 are not repeats of it. The offset is fixed, so it relies on the unaligned
            // layout and on the stream being first.
            repeat.offsetOverride = 32;
            repeat.sizeOverride = int32_t(stream.stored.size());
            entries.push_back(repeat);
        }
        path = dir.Write("RV.dat", BuildArchiveBytes(entries, unaligned));
    }
};

// Runs one scan to its end, with the stop flag left false, and only then formats the counters. A
// nullopt selection scans without restriction.
std::string ScanStatus(DatArchive& archive, EntryConsumer* consumer, unsigned decoders,
    std::optional<std::span<const uint32_t>> only, std::vector<uint32_t>* reported = nullptr)
{
    std::atomic<bool> stop {false};
    ScanPipeline(
        archive,
        [&](uint32_t, uint32_t index) {
            if (reported)
                reported->push_back(index);
        },
        stop, decoders, {}, ScanExtras {consumer, only})
        .Run();
    return FormatStatusText(archive.counters(), archive.EntryCount());
}

} // namespace

TEST(ScanConsumer, SeesEveryEntryOnceWithItsWholeContentAndKeepsTheScansCounts)
{
    Fixture f;
    for (unsigned decoders : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(decoders) + " threads");
        DatArchive plain, consumed;
        plain.Open(f.path);
        const uint32_t count = consumed.Open(f.path);
        CapturedDiagnostics diagnostics;
        const std::string expectedStatus = ScanStatus(plain, nullptr, decoders, std::nullopt);
        // An entry a selection classified first is still seen.
        (void)consumed.ReadEntryAtRow(1);
        RecordingConsumer consumer;
        EXPECT_EQ(ScanStatus(consumed, &consumer, decoders, std::nullopt), expectedStatus);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(LoadContentType(consumed.entries()[i]), LoadContentType(plain.entries()[i])) << i;

        // Fatal on purpose: the lookups by index below would insert a default Seen for a missing
        // entry, and its NoContent status would satisfy the check for entry 5.
        ASSERT_EQ(consumer.seen.size(), count);
        for (auto& [index, s] : consumer.seen) {
            SCOPED_TRACE(index);
            EXPECT_EQ(s.calls, 1);
            if (s.repeat) {
                EXPECT_TRUE(s.firstDoneBefore);
                // Any of the three records may be the one that is read, so the test fixes the
                // group and not the winner.
                EXPECT_TRUE(s.first == 0 || s.first == 8 || s.first == 9);
                // A repeat arrives without a read, so its status and content still hold their
                // defaults and cannot be compared.
                continue;
            }
            const EntryContent read = plain.ReadEntryAtIndex(index);
            EXPECT_EQ(s.status, read.status);
            if (read.status != ContentStatus::NoContent) {
                EXPECT_EQ(s.complete, read.storedComplete);
            }
            if (read.content) {
                EXPECT_EQ(s.content, std::vector<uint8_t>(read.content->span().begin(), read.content->span().end()));
            }
        }
        EXPECT_EQ(consumer.seen[5].status, ContentStatus::NoContent);
        EXPECT_EQ(consumer.seen[6].status, ContentStatus::Undecodable);
        EXPECT_EQ(consumer.seen[7].status, ContentStatus::Unreadable);
        // The three records of the large stream: one read, two repeats.
        int repeats = 0;
        for (uint32_t i : {0u, 8u, 9u})
            repeats += consumer.seen[i].repeat ? 1 : 0;
        EXPECT_EQ(repeats, 2);
    }
}

TEST(ScanConsumer, OnlyTheChosenEntriesAreReadClassifiedAndReported)
{
    Fixture f;
    DatArchive archive;
    archive.Open(f.path);
    CapturedDiagnostics diagnostics;
    RecordingConsumer consumer;
    // Entry 9 is chosen without 0 and 8, which share its bytes, so it has to be read itself and
    // cannot lean on an unchosen record.
    const std::vector<uint32_t> chosen = {1, 2, 5, 9};
    std::vector<uint32_t> reported;
    ScanStatus(archive, &consumer, 2, std::span<const uint32_t>(chosen), &reported);
    // Vector equality also checks order, so the reports must come in ascending index order. The
    // seen list below is sorted by its map and proves only the set.
    EXPECT_EQ(reported, chosen);
    std::vector<uint32_t> seen;
    for (const auto& [index, s] : consumer.seen)
        seen.push_back(index);
    EXPECT_EQ(seen, chosen);
    // Entry 5 counts as read too, though it has no content to deliver.
    EXPECT_EQ(archive.counters().filesRead.load(), 4u);
    EXPECT_EQ(LoadContentType(archive.entries()[1]), Text);
    EXPECT_EQ(LoadContentType(archive.entries()[2]), FFNA);
    EXPECT_EQ(LoadContentType(archive.entries()[5]), MFTBase);
    EXPECT_EQ(LoadContentType(archive.entries()[9]), Text);
    for (uint32_t i : {0u, 3u, 4u, 6u, 7u, 8u})
        EXPECT_EQ(LoadContentType(archive.entries()[i]), NotRead) << i;
}
