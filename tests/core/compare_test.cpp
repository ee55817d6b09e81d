// Comparing two archives: entries matched by ID and by position among equal
// IDs, each found added, removed, changed (and what changed) or the same,
// contents compared after decompression, and contents that cannot be had
// never taken for the same.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "compare/ArchiveComparison.h"
#include "compare/EntryMatching.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vm;
using namespace vm::test;

namespace {

// Builds small archives from hand-made writer entries, writes them to a temporary folder, opens
// them again and compares them, so a comparison here runs over real files. The fixture carries a
// test along that path: Write makes a file, ComparePaths opens two and runs the comparison, and
// Compare does both for two lists of entries. Describe flattens each difference to a line of text,
// which lets a test state its expected outcome as plain strings in order. The matching test needs
// no files and calls MatchEntriesById directly, while the stopping test drives ArchiveComparison
// itself because it needs the stop flag and the progress reports.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

WriterEntry Raw(const std::string& content, int32_t id)
{
    WriterEntry e;
    e.stored = Bytes(content);
    e.id = id;
    return e;
}

// The options change how the content is encoded, not what it decodes to, so two calls with the
// same text and different options give different stored bytes for equal content. Compression 8
// marks the bytes as a stream to decode.
WriterEntry Packed(const std::string& content, int32_t id, StreamEncoderOptions options = {})
{
    WriterEntry e;
    e.stored = EncodeStream(Bytes(content), options);
    e.compression = 8;
    e.id = id;
    return e;
}

WriterEntry NoContent(int32_t id)
{
    WriterEntry e = Raw("xxxxxxxx", id);
    // The eight stored bytes are still handed to the writer; it is the cleared flag that makes the
    // comparison report "MFTBase none" instead of a size.
    e.contentFlag = 0;
    return e;
}

// A stream too short to decode.
WriterEntry BadStream(int32_t id)
{
    WriterEntry e;
    e.stored = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Without this value the nine bytes would count as plain content; with it they must be
    // decoded, which fails and gives "NotRead undecodable".
    e.compression = 8;
    e.id = id;
    return e;
}

// Text long enough to be worth compressing, with one byte that varies.
std::string Script(char variant, size_t bytes = 3000)
{
    std::string text = ";*** script ";
    // The number comes from the length so far (12 in the first line, 25 in the second), so the
    // text is the same on each call and the lines still vary.
    while (text.size() < bytes)
        text += "set value " + std::to_string(text.size() % 97) + "\n";
    // The loop may overshoot by part of a line; cutting back gives exactly the size that the
    // expected lines name, such as "Text 3000".
    text.resize(bytes);
    // Two scripts of equal length differ in this byte alone, index 1500 of 3000. It lies far
    // behind the leading ";***", so the kind stays Text and only the content differs.
    text[bytes / 2] = variant;
    return text;
}

// NotRead is answered here and never passed to ContentTypeName; entries whose content could not be
// had show up with it.
std::string KindName(int32_t kind) { return kind == NotRead ? "NotRead" : std::string(ContentTypeName(kind)); }

std::string Describe(const EntrySide& side)
{
    // Appended piece by piece: MinGW's GCC 12 takes "literal" + string for
    // an overlapping copy (-Wrestrict).
    std::string text = "@";
    text.append(std::to_string(side.index)).append(" ").append(KindName(side.kind)).append(" ");
    // A size is printed only for content that was had in full. Otherwise the state takes its
    // place, as in "Text cutShort" or "MFTBase none".
    if (side.content == ContentState::Present)
        text += std::to_string(side.size);
    else
        text += ContentStateName(side.content);
    return text;
}

// "changed id 1 old @0 Text 8 new @0 Text 9: content size"
std::string Describe(const EntryDifference& d)
{
    std::string text = std::string(EntryChangeName(d.change)) + " id " + std::to_string(d.id);
    if (d.oldSide)
        text += " old " + Describe(*d.oldSide);
    if (d.newSide)
        text += " new " + Describe(*d.newSide);
    // Added, removed and unreadable entries are expected without aspects, so their lines end after
    // the sides, with no colon.
    if (d.aspects != 0) {
        text += ":";
        // The order of this table fixes the order of the words, whatever the bit values are:
        // content and size together always read ": content size".
        const std::pair<uint8_t, const char*> names[] = {{kContentChanged, "content"}, {kSizeChanged, "size"},
            {kKindChanged, "kind"}, {kCompressionChanged, "compression"}};
        for (const auto& [bit, name] : names)
            if (d.aspects & bit)
                text += std::string(" ") + name;
    }
    return text;
}

struct Compared {
    bool completed = false;
    ComparisonResult result;
    std::vector<std::string> lines;
};

class ComparisonTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<WriterEntry>& entries,
        const ArchiveWriterOptions& options = {})
    {
        return dir.Write(name, BuildArchiveBytes(entries, options));
    }

    // The archives and the comparison are local and gone on return, so the result and its lines
    // are moved into Compared first. That also lets a test write the same file names again for its
    // next case.
    Compared ComparePaths(const std::string& oldPath, const std::string& newPath, unsigned decoders)
    {
        DatArchive oldArchive, newArchive;
        oldArchive.Open(oldPath);
        newArchive.Open(newPath);
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // Compared, hence EXPECT.
        EXPECT_TRUE(oldArchive.IsOpen() && newArchive.IsOpen());
        Compared c;
        ArchiveComparison comparison(oldArchive, newArchive, {.decoders = decoders});
        c.completed = comparison.Run();
        c.result = comparison.result();
        for (const EntryDifference& d : c.result.differences())
            c.lines.push_back(Describe(d));
        return c;
    }

    Compared Compare(const std::vector<WriterEntry>& oldEntries, const std::vector<WriterEntry>& newEntries,
        unsigned decoders = 0)
    {
        // The two names must differ, since both files are open at the same time during the
        // comparison.
        return ComparePaths(Write("old.dat", oldEntries), Write("new.dat", newEntries), decoders);
    }

    TempDir dir;
    CapturedDiagnostics diagnostics; // the damaged cases' read failures
};

struct DiffCase {
    const char* name;
    std::vector<WriterEntry> oldEntries;
    std::vector<WriterEntry> newEntries;
    std::vector<std::string> expected; // every entry that is not the same, in report order
};

} // namespace

TEST(EntryMatching, ByIdAndByPositionAmongEqualIds)
{
    auto table = [](std::vector<int32_t> ids) {
        std::vector<ArchiveEntry> entries(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            entries[i].id = ids[i];
            entries[i].index = int32_t(i);
        }
        return entries;
    };
    // Old: 0 5 0 -3 7 7 7; new: 7 0 -3 0 0 7 9.
    const auto oldTable = table({0, 5, 0, -3, 7, 7, 7});
    const auto newTable = table({7, 0, -3, 0, 0, 7, 9});
    // The nth entry of an ID pairs with the nth old one of that ID. New 7s at 0 and 5 take old 4
    // and 5, leaving old 6 removed; new 0s at 1 and 3 take old 0 and 2, and the third, at 4, finds
    // none. ID 5 has no new entry, so old 1 is removed too.
    const EntryMatching m = MatchEntriesById(oldTable, newTable);
    EXPECT_EQ(m.oldOfNew, (std::vector<uint32_t> {4, 0, 3, 2, kNoEntry, 5, kNoEntry}));
    EXPECT_EQ(m.removed, (std::vector<uint32_t> {1, 6}));
}

TEST_F(ComparisonTest, TableOfCases)
{
    const std::string text = Script('a');
    StreamEncoderOptions otherEncoding;
    otherEncoding.literalsOnly = true;
    WriterEntry renumbered = Packed(text, 1);
    // Only the record's number changes, the stream stays the same. The content still decodes to
    // 3000 bytes under 9, so compression is the one aspect expected.
    renumbered.compression = 9;

    // Expected lines follow the new archive's order, with removed entries after them. "Unreadable"
    // is for a matched pair; an undecodable entry without a partner is still just added. Matching
    // looks at IDs and not at content, so in the ID 0 case the last ";*** b" is added although the
    // old archive holds the same text.
    const std::vector<DiffCase> cases = {
        {"the same archive", {Raw(";*** one", 1), Packed(text, 2), NoContent(3)},
            {Raw(";*** one", 1), Packed(text, 2), NoContent(3)}, {}},
        {"an entry added", {Raw(";*** one", 1)}, {Raw(";*** one", 1), Raw("ffna two", 2)},
            {"added id 2 new @1 FFNA 8"}},
        {"an entry removed", {Raw(";*** one", 1), Raw("ffna two", 2)}, {Raw("ffna two", 2)},
            {"removed id 1 old @0 Text 8"}},
        {"content changed, same size", {Raw(";*** abc", 1)}, {Raw(";*** abd", 1)},
            {"changed id 1 old @0 Text 8 new @0 Text 8: content"}},
        {"compressed content changed, same size", {Packed(text, 1)}, {Packed(Script('b'), 1)},
            {"changed id 1 old @0 Text 3000 new @0 Text 3000: content"}},
        {"size changed", {Raw(";*** abc", 1)}, {Raw(";*** abcd", 1)},
            {"changed id 1 old @0 Text 8 new @0 Text 9: content size"}},
        {"kind changed", {Raw(";*** abcd", 1)}, {Raw("ffna abcd", 1)},
            {"changed id 1 old @0 Text 9 new @0 FFNA 9: content kind"}},
        // The content is compared after decompression: only the record's
        // compression field changed.
        {"compression changed, same content", {Raw(text, 1)}, {Packed(text, 1)},
            {"changed id 1 old @0 Text 3000 new @0 Text 3000: compression"}},
        {"the same stream under another compression value", {Packed(text, 1)}, {renumbered},
            {"changed id 1 old @0 Text 3000 new @0 Text 3000: compression"}},
        {"compressed again differently, same content", {Packed(text, 1)}, {Packed(text, 1, otherEncoding)}, {}},
        {"duplicate IDs by position", {Raw(";*** a", 7), Raw(";*** b", 7), Raw(";*** c", 7)},
            {Raw(";*** a", 7), Raw(";*** B", 7)},
            {"changed id 7 old @1 Text 6 new @1 Text 6: content", "removed id 7 old @2 Text 6"}},
        // An entry with ID 0 put before the others makes each later ID 0
        // the next one's partner.
        {"ID 0 by position", {Raw(";*** a", 0), Raw("ffna x", 5), Raw(";*** b", 0)},
            {Raw(";*** a", 0), Raw(";*** z", 0), Raw("ffna x", 5), Raw(";*** b", 0)},
            {"changed id 0 old @2 Text 6 new @1 Text 6: content", "added id 0 new @3 Text 6"}},
        {"an empty old archive", {}, {Raw(";*** one", 1), NoContent(2)},
            {"added id 1 new @0 Text 8", "added id 2 new @1 MFTBase none"}},
        {"an empty new archive", {Raw(";*** one", 1)}, {}, {"removed id 1 old @0 Text 8"}},
        {"two empty archives", {}, {}, {}},
        {"content where there was none", {NoContent(3)}, {Raw(";*** now", 3)},
            {"changed id 3 old @0 MFTBase none new @0 Text 8: content kind"}},
        {"undecodable on one side", {Packed(text, 1)}, {BadStream(1)},
            {"unreadable id 1 old @0 Text 3000 new @0 NotRead undecodable"}},
        {"the same undecodable stream on both sides", {BadStream(1)}, {BadStream(1)},
            {"unreadable id 1 old @0 NotRead undecodable new @0 NotRead undecodable"}},
        {"undecodable, added", {}, {BadStream(4)}, {"added id 4 new @0 NotRead undecodable"}},
    };
    for (const DiffCase& c : cases) {
        // Lines are compared in order, so one decoder and four must give the same report in the
        // same sequence.
        for (unsigned decoders : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(decoders) + " threads");
            const Compared compared = Compare(c.oldEntries, c.newEntries, decoders);
            ASSERT_TRUE(compared.completed);
            EXPECT_EQ(compared.lines, c.expected);
            const ComparisonSummary& s = compared.result.summary();
            // Each expected line falls under exactly one of the four counts, so they add up to the
            // number of lines; a mismatch means the summary and the list disagree.
            EXPECT_EQ(size_t(s.added) + s.removed + s.changed + s.unreadable, c.expected.size());
            EXPECT_EQ(s.Identical(), c.expected.empty());
        }
    }
}

TEST_F(ComparisonTest, TheListColumnAndTheReportAgree)
{
    // New entries 0 to 3 pair with old 2, old 1, nothing and old 0. Entries that only moved, IDs 3
    // and 1, must count as the same.
    const Compared c = Compare({Raw(";*** a", 1), Raw(";*** b", 2), Raw(";*** c", 3)},
        {Raw(";*** c", 3), Raw(";*** B", 2), Raw(";*** d", 4), Raw(";*** a", 1)});
    const ComparisonResult& r = c.result;
    ASSERT_EQ(r.NewEntryCount(), 4u);
    EXPECT_EQ(r.ChangeOfNew(0), EntryChange::Same);
    EXPECT_EQ(r.OldOfNew(0), 2u);
    EXPECT_EQ(r.ChangeOfNew(1), EntryChange::Changed);
    EXPECT_EQ(r.AspectsOfNew(1), kContentChanged);
    EXPECT_EQ(r.OldOfNew(1), 1u);
    EXPECT_EQ(r.ChangeOfNew(2), EntryChange::Added);
    EXPECT_EQ(r.OldOfNew(2), kNoEntry);
    EXPECT_EQ(r.ChangeOfNew(3), EntryChange::Same);
    EXPECT_TRUE(r.RemovedOld().empty());
    // An entry that is the same has no difference record, so callers must expect null here.
    EXPECT_EQ(r.DifferenceOfNew(0), nullptr);
    ASSERT_NE(r.DifferenceOfNew(2), nullptr);
    EXPECT_EQ(Describe(*r.DifferenceOfNew(2)), "added id 4 new @2 Text 6");
    EXPECT_EQ(r.summary().same, 2u);
}

TEST_F(ComparisonTest, DamagedEntriesAreNeverTheSame)
{
    // An entry whose stored bytes run past the end of the file (zeros stand
    // in for the rest), and one with a negative size.
    WriterEntry cutShort = Raw(";*** whole", 1);
    // With alignment off the first content starts at position 32, so the record still points at
    // the real ";***" and is recognised as Text. Only the claimed size, 1048576 bytes, runs past
    // the end.
    cutShort.offsetOverride = 32;
    cutShort.sizeOverride = 1 << 20;
    WriterEntry negative = Raw("ffna", 2);
    negative.sizeOverride = -4;
    const ArchiveWriterOptions unaligned {.alignEntriesToSector = false};
    const std::string damaged = Write("damaged.dat", {cutShort, negative}, unaligned);
    // The file is compared with itself: even identical records must come out unreadable when their
    // content cannot be had.
    const Compared c = ComparePaths(damaged, damaged, 0);
    EXPECT_EQ(c.lines,
        (std::vector<std::string> {"unreadable id 1 old @0 Text cutShort new @0 Text cutShort",
            "unreadable id 2 old @1 NotRead unreadable new @1 NotRead unreadable"}));
}

// Records that repeat the position of a large compressed content are decoded
// once; each still compares with its own partner.
TEST_F(ComparisonTest, RepeatedRecordsCompareWithTheirOwnPartners)
{
    const std::string big = Script('r', 100000);
    const ArchiveWriterOptions unaligned {.alignEntriesToSector = false};
    // Old: id 1 the stream, id 2 other content, id 3 the same content stored
    // raw, id 4 the stream again (a record of its own).
    const std::string oldPath
        = Write("old.dat", {Packed(big, 1), Raw(Script('s', 100000), 2), Raw(big, 3), Packed(big, 4)}, unaligned);
    // New: the stream once (first, at position 32) and five records of it.
    WriterEntry stream = Packed(big, 1);
    std::vector<WriterEntry> newEntries = {stream};
    for (int32_t id : {2, 3, 4, 5}) {
        // A repeat stores no bytes of its own; offset and size point it at the first entry's
        // stream, so the size must be that of the encoded stream, not the 100000 bytes it decodes
        // to.
        WriterEntry repeat;
        repeat.compression = 8;
        repeat.offsetOverride = 32;
        repeat.sizeOverride = int32_t(stream.stored.size());
        repeat.id = id;
        newEntries.push_back(repeat);
    }
    const std::string newPath = Write("new.dat", newEntries, unaligned);
    for (unsigned decoders : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(decoders) + " threads");
        const Compared c = ComparePaths(oldPath, newPath, decoders);
        // ID 2 was raw text with another middle byte, so content and compression differ; ID 3 was
        // the same text stored raw, so only compression does. IDs 1 and 4 are the same and give no
        // line, and ID 5 has no old partner.
        EXPECT_EQ(c.lines,
            (std::vector<std::string> {"changed id 2 old @1 Text 100000 new @1 Text 100000: content compression",
                "changed id 3 old @2 Text 100000 new @2 Text 100000: compression", "added id 5 new @4 Text 100000"}));
    }
}

TEST_F(ComparisonTest, StoppedComparisonHasNoResult)
{
    std::vector<WriterEntry> entries;
    for (int32_t i = 0; i < 50; ++i)
        entries.push_back(Raw(";*** entry " + std::to_string(i), i));
    const std::string path = Write("a.dat", entries);
    DatArchive oldArchive, newArchive;
    oldArchive.Open(path);
    newArchive.Open(path);
    std::atomic<bool> stop {false};
    std::vector<ComparisonProgress> seen;
    // The comparison gets a pointer to the flag and a callback that refers to local variables, so
    // these must outlive the run. The callback appends without a lock and relies on reports not
    // overlapping, even with two decoders.
    ArchiveComparison comparison(oldArchive, newArchive,
        {.decoders = 2, .stop = &stop, .progress = [&](const ComparisonProgress& p) {
             seen.push_back(p);
             if (p.done == 10)
                 stop = true;
         }});
    EXPECT_FALSE(comparison.Run());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().done, 0u);
    EXPECT_EQ(seen.front().total, 50u);
    // The flag is set from within the report of 10, and no later report may follow it.
    EXPECT_EQ(seen.back().done, 10u);

    // Not stopped: phase 1 counts every new entry, phase 2 the old ones left.
    seen.clear();
    stop = false;
    ArchiveComparison again(oldArchive, newArchive,
        {.progress = [&](const ComparisonProgress& p) { seen.push_back(p); }});
    EXPECT_TRUE(again.Run());
    EXPECT_TRUE(again.result().summary().Identical());
    // Phase 1 reports 0 to 50, which makes 51, and phase 2 reports once with a total of 0, since
    // every old entry found its partner in phase 1.
    ASSERT_EQ(seen.size(), 52u);
    EXPECT_EQ(seen[50].phase, ComparisonPhase::NewArchive);
    EXPECT_EQ(seen[50].done, 50u);
    EXPECT_EQ(seen[51].phase, ComparisonPhase::OldArchive);
    EXPECT_EQ(seen[51].total, 0u);
}
