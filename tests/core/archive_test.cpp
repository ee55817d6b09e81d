// Opening archives, reading stored bytes, classification and its counters.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "common/ByteReader.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#ifdef _WIN32
#include "common/Win32Text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vm;
using namespace vm::test;

namespace {

std::vector<uint8_t> Bytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size());
    for (char c : text)
        bytes.push_back(uint8_t(c));
    return bytes;
}

WriterEntry Stored(std::vector<uint8_t> bytes, int32_t id = 0)
{
    WriterEntry e;
    e.stored = std::move(bytes);
    e.id = id;
    return e;
}

struct OpenedArchive {
    TempDir dir;
    std::string path;
    CapturingMessageSink messages;
    DatArchive archive {&messages};
    uint32_t count = 0;
};

std::unique_ptr<OpenedArchive> OpenBytes(const std::vector<uint8_t>& bytes)
{
    auto a = std::make_unique<OpenedArchive>();
    a->path = a->dir.Write("RV.dat", bytes);
    a->count = a->archive.Open(a->path);
    return a;
}

std::unique_ptr<OpenedArchive> OpenEntries(const std::vector<WriterEntry>& entries, ArchiveWriterOptions options = {})
{
    return OpenBytes(BuildArchiveBytes(entries, options));
}

} // namespace

TEST(ArchiveOpen, LoadsEveryRecordAndTheAuxiliaryList)
{
    std::vector<AuxRecord> aux = {{1, 2}, {3, 4}, {0xFFFFFFFF, 7}};
    std::vector<WriterEntry> entries = {Stored(Bytes("first"), -5), Stored(AuxListBytes(aux), 77)};
    entries[0].compression = 0;
    entries[0].subFlags = 9;
    entries[0].opaque = 0xDEADBEEF;
    auto a = OpenEntries(entries, {.sectorSize = 64});
    ASSERT_EQ(a->count, 2u); // three records, record 0 being the table's own
    EXPECT_TRUE(a->messages.messages.empty());
    EXPECT_EQ(a->archive.header().SectorSize(), 64);
    const ArchiveEntry& e0 = a->archive.EntryAtRow(0);
    EXPECT_EQ(e0.index, 0);
    EXPECT_EQ(e0.id, -5);
    EXPECT_EQ(e0.size, 5);
    EXPECT_EQ(e0.subFlags, 9);
    EXPECT_EQ(e0.opaque, 0xDEADBEEFu);
    EXPECT_EQ(e0.offset % 64, 0);
    EXPECT_EQ(e0.contentType, NotRead);
    EXPECT_EQ(a->archive.EntryAtRow(1).displayRow, 1);
    ASSERT_EQ(a->archive.auxList().size(), 3u);
    EXPECT_EQ(a->archive.auxList()[2].first, 0xFFFFFFFFu);
    EXPECT_EQ(a->archive.auxList()[2].second, 7u);
    EXPECT_EQ(a->archive.counters().filesRead.load(), 0u);
}

TEST(ArchiveOpen, AuxiliaryListPositionUsesOnlyTheLow32BitsButContentUsesAll64)
{
    // The locator record claims position 2^32 + p: the list is still read at p.
    std::vector<AuxRecord> aux = {{11, 22}};
    auto plain = BuildArchiveBytes(std::vector<WriterEntry> {Stored(Bytes("x")), Stored(AuxListBytes(aux))});
    DatArchive probe;
    TempDir dir;
    ASSERT_EQ(probe.Open(dir.Write("probe.dat", plain)), 2u);
    const int64_t auxPosition = probe.entries()[1].offset;

    std::vector<WriterEntry> entries = {Stored(Bytes("x")), Stored(AuxListBytes(aux))};
    entries[1].offsetOverride = auxPosition + (int64_t(1) << 32);
    auto a = OpenEntries(entries);
    ASSERT_EQ(a->count, 2u);
    ASSERT_EQ(a->archive.auxList().size(), 1u);
    EXPECT_EQ(a->archive.auxList()[0].first, 11u);
    // Reading that entry's content uses the full position, which lies outside.
    CapturedDiagnostics diagnostics;
    EXPECT_FALSE(a->archive.ReadStored(a->archive.entries()[1]).has_value());
    EXPECT_EQ(diagnostics.LineCount(), 1);
}

// Regression: a FIFO given as the archive hung Open until a writer came.
TEST(ArchiveOpen, RefusesSpecialFilesWithoutBlocking)
{
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: FIFOs are POSIX (pipes are refused in archive_file_win32_test)";
#else
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe.dat").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fifo, "Not a regular file (a pipe, a device or a socket)"},
        {"/dev/null", "Not a regular file (a pipe, a device or a socket)"},
        {dir.path().string(), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        CapturingMessageSink messages;
        DatArchive archive(&messages);
        auto opened = std::async(std::launch::async, [&] { return archive.Open(path); });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Release the blocked open so that the test can end.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ::close(::open(fifo.c_str(), O_RDWR));
            ADD_FAILURE() << "Open blocked";
        }
        EXPECT_EQ(opened.get(), 0u);
        EXPECT_FALSE(archive.IsOpen());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, "Error while opening \"" + path + "\": " + reason);
    }
#endif
}

// The magic bytes written out here, not taken from the reader's headers:
// a file with exactly 33 41 4E 1A opens; any one byte changed is refused.
TEST(ArchiveOpen, MagicBytesAsPublished)
{
    std::vector<uint8_t> bytes = BuildArchiveBytes(std::vector<WriterEntry> {Stored(Bytes("x")), Stored(Bytes("y"))});
    bytes[0] = 0x33;
    bytes[1] = 0x41;
    bytes[2] = 0x4E;
    bytes[3] = 0x1A;
    EXPECT_EQ(OpenBytes(bytes)->count, 2u);
    for (size_t i = 0; i < 4; ++i) {
        std::vector<uint8_t> changed = bytes;
        changed[i] ^= 0x20;
        EXPECT_EQ(OpenBytes(changed)->count, 0u) << i;
    }
}

TEST(ArchiveOpen, ReportsFilesThatCannotBeOpenedOrAreNotArchives)
{
    TempDir dir;
    {
        CapturingMessageSink messages;
        DatArchive archive(&messages);
        const std::string missing = (dir.path() / "missing.dat").string();
        EXPECT_EQ(archive.Open(missing), 0u);
        ASSERT_EQ(messages.messages.size(), 1u);
#ifdef _WIN32
        const std::string notFound = win32::ErrorText(2); // ERROR_FILE_NOT_FOUND
#else
        const std::string notFound = std::strerror(ENOENT);
#endif
        EXPECT_EQ(messages.messages[0].text, "Error while opening \"" + missing + "\": " + notFound);
        EXPECT_EQ(messages.messages[0].caption, "Error");
        EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    }
    {
        auto bytes = BuildArchiveBytes(std::vector<WriterEntry> {Stored(Bytes("x"))}, {.magic = {'R', 'I', 'F', 'F'}});
        auto a = OpenBytes(bytes);
        EXPECT_EQ(a->count, 0u);
        EXPECT_FALSE(a->archive.IsOpen());
        EXPECT_EQ(a->archive.EntryCount(), 0u);
        ASSERT_EQ(a->messages.messages.size(), 1u);
        EXPECT_EQ(a->messages.messages[0].text, "The input file \"" + a->path + "\"is not a Rhunevale datafile!");
        EXPECT_EQ(a->messages.messages[0].caption, "Error");
    }
    {
        // A file shorter than the header reads the rest as zero: no magic.
        CapturedDiagnostics diagnostics;
        auto a = OpenBytes({0x33, 0x41});
        EXPECT_EQ(a->count, 0u);
        EXPECT_EQ(a->messages.messages.size(), 1u);
        EXPECT_EQ(diagnostics.LineCount(), 1);
    }
}

TEST(ArchiveOpen, DamagedCountsStopAtTheEndOfTheFile)
{
    std::vector<WriterEntry> entries = {Stored(Bytes("a")), Stored({}), Stored(Bytes("c"))};
    {
        // A count far beyond the file keeps the records that are there.
        CapturedDiagnostics diagnostics;
        auto a = OpenEntries(entries, {.recordCountOverride = 0x7FFFFFFF});
        EXPECT_EQ(a->count, 3u);
        EXPECT_EQ(diagnostics.LineCount(), 1);
    }
    {
        // The auxiliary list's locator claims 2 GB: nothing past the file is read.
        entries[1].sizeOverride = 0x7FFFFFF8;
        CapturedDiagnostics diagnostics;
        auto a = OpenEntries(entries);
        EXPECT_EQ(a->count, 3u);
        EXPECT_LT(a->archive.auxList().size(), 200u);
        EXPECT_EQ(diagnostics.LineCount(), 1);
    }
    {
        // Fewer than three records: no auxiliary list, the entry is there.
        auto a = OpenEntries({Stored(Bytes("only"))});
        EXPECT_EQ(a->count, 1u);
        EXPECT_TRUE(a->archive.auxList().empty());
    }
    {
        // A table position outside the file yields no entries and no crash.
        CapturedDiagnostics diagnostics;
        auto a = OpenEntries(entries, {.tablePositionOverride = -24});
        EXPECT_EQ(a->count, 0u);
        EXPECT_GE(diagnostics.LineCount(), 1);
    }
}

TEST(ArchiveReadStored, ReadsExactlyTheRecordsBytesAndZeroFillsWhatIsMissing)
{
    std::vector<WriterEntry> entries = {Stored(Bytes("hello world")), Stored({}), Stored(Bytes("tail"))};
    entries[0].compression = 3; // stored bytes are returned whatever the compression
    entries[0].contentFlag = 0;
    auto a = OpenEntries(entries);
    ASSERT_EQ(a->count, 3u);
    auto stored = a->archive.ReadStored(a->archive.entries()[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->data()), stored->size()), "hello world");

    // An entry whose bytes run past the end: the part in the file, then zeros.
    ArchiveEntry beyond = a->archive.entries()[2];
    beyond.offset = int64_t(a->archive.FileSize()) - 3;
    beyond.size = 10;
    CapturedDiagnostics diagnostics;
    auto partial = a->archive.ReadStored(beyond);
    ASSERT_TRUE(partial);
    ASSERT_EQ(partial->size(), 10u);
    for (size_t i = 3; i < 10; ++i)
        EXPECT_EQ((*partial)[i], 0) << i;
    EXPECT_EQ(diagnostics.LineCount(), 1);

    ArchiveEntry negative = a->archive.entries()[2];
    negative.size = -1;
    EXPECT_FALSE(a->archive.ReadStored(negative));
    ArchiveEntry outside = a->archive.entries()[2];
    outside.offset = int64_t(1) << 40;
    EXPECT_FALSE(a->archive.ReadStored(outside));
    EXPECT_EQ(diagnostics.LineCount(), 3);
}

TEST(ArchiveClassify, ContentPrefixesGiveTypesAndCounters)
{
    struct Case {
        std::vector<uint8_t> content;
        int32_t type;
        uint32_t textures, text, sounds, ffna, unknown;
    };
    const std::vector<Case> cases = {
        {Bytes("AMP\0rest"), Amp, 0, 0, 1, 0, 0}, {Bytes("ATEXDXT1...."), ATEXDXT1, 1, 0, 0, 0, 0},
        {Bytes("ATEXDXT2...."), ATEXDXT2, 1, 0, 0, 0, 0}, {Bytes("ATEXDXTN...."), ATEXDXTN, 1, 0, 0, 0, 0},
        {Bytes("ATEXDXTA...."), ATEXDXTA, 1, 0, 0, 0, 0}, {Bytes("ATEXDXTL...."), ATEXDXTL, 1, 0, 0, 0, 0},
        {Bytes("ATTXDXT1...."), ATTXDXT1, 1, 0, 0, 0, 0}, {Bytes("ATTXDXT3...."), ATTXDXT3, 1, 0, 0, 0, 0},
        {Bytes("ATTXDXTL...."), ATTXDXTL, 1, 0, 0, 0, 0},
        {Bytes("ATTXDXT2...."), NotRead, 1, 0, 0, 0, 0}, // no DXT2 kind for ATTX
        {Bytes("ATEXDXT9...."), NotRead, 1, 0, 0, 0, 0}, {Bytes("DDS |......."), DDS, 1, 0, 0, 0, 0},
        {Bytes("ffna\x01\x02\x03\x04"), FFNA, 0, 0, 0, 1, 0}, {Bytes("FFNA\x01\x02\x03\x04"), Unknown, 0, 0, 0, 0, 1},
        {Bytes(";*** lore"), Text, 0, 1, 0, 0, 0}, {Bytes(";=== lore"), Text, 0, 1, 0, 0, 0},
        {Bytes("ID3\x03\x00\x00\x00\x00"), Sound, 0, 0, 1, 0, 0},
        {{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0}, Sound, 0, 0, 1, 0, 0},
        {{0xFF, 0xFA, 0x90, 0x64, 0, 0, 0, 0}, Sound, 0, 0, 1, 0, 0},
        {{0xFF, 0xF3, 0x90, 0x64, 0, 0, 0, 0}, Unknown, 0, 0, 0, 0, 1},
        {Bytes("MZ\x90\x00...."), Unknown, 0, 0, 0, 0, 1}, {{}, Unknown, 0, 0, 0, 0, 1}, // empty content
        {Bytes("AM"), Unknown, 0, 0, 0, 0, 1},                                           // shorter than any signature
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.content.begin(), c.content.end()));
        auto a = OpenEntries({Stored(c.content)});
        ASSERT_EQ(a->count, 1u);
        auto content = a->archive.ReadEntryForScan(0);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->size(), c.content.size());
        EXPECT_EQ(a->archive.entries()[0].contentType, c.type);
        const ArchiveCounters& n = a->archive.counters();
        EXPECT_EQ(n.filesRead.load(), 1u);
        EXPECT_EQ(n.textureCount.load(), c.textures);
        EXPECT_EQ(n.textCount.load(), c.text);
        EXPECT_EQ(n.soundCount.load(), c.sounds);
        EXPECT_EQ(n.ffnaCount.load(), c.ffna);
        EXPECT_EQ(n.unrecognizedCount.load(), c.unknown);
        EXPECT_EQ(n.mftBaseCount.load(), 0u);
    }
}

TEST(ArchiveReadEntry, ReadRulesForTheScanAndForTheList)
{
    std::vector<WriterEntry> entries
        = {Stored(Bytes(";*** text")), Stored({}), Stored(Bytes("ATEXDXT9 junk")), Stored(Bytes("never read"))};
    entries[3].contentFlag = 0;
    entries[1].compression = 8; // a stream too short to decode
    auto a = OpenEntries(entries);
    ASSERT_EQ(a->count, 4u);
    DatArchive& ar = a->archive;
    const ArchiveCounters& n = ar.counters();

    // Scan reads entry 0, then skips it; the list reads it again without counting.
    EXPECT_TRUE(ar.ReadEntryForScan(0));
    EXPECT_FALSE(ar.ReadEntryForScan(0));
    auto again = ar.ReadEntryAtRow(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 9u);
    EXPECT_EQ(n.filesRead.load(), 1u);
    EXPECT_EQ(n.textCount.load(), 1u);

    // contentFlag 0: MFTBase on the first read, without touching the file; nothing afterwards.
    EXPECT_FALSE(ar.ReadEntryAtRow(3));
    EXPECT_EQ(ar.entries()[3].contentType, MFTBase);
    EXPECT_EQ(n.mftBaseCount.load(), 1u);
    EXPECT_EQ(n.filesRead.load(), 2u);
    EXPECT_FALSE(ar.ReadEntryAtRow(3));
    EXPECT_EQ(n.mftBaseCount.load(), 1u);
    EXPECT_EQ(n.filesRead.load(), 2u);

    // An undecodable entry stays NotRead, is read again each time, and is
    // counted once.
    EXPECT_FALSE(ar.ReadEntryForScan(1));
    EXPECT_FALSE(ar.ReadEntryAtRow(1));
    EXPECT_FALSE(ar.ReadEntryForScan(1));
    EXPECT_EQ(ar.entries()[1].contentType, NotRead);
    EXPECT_EQ(n.filesRead.load(), 3u);

    // An unlisted container tag: type stays NotRead, content returned each
    // time, counted once as a file and once as a texture.
    EXPECT_TRUE(ar.ReadEntryForScan(2));
    EXPECT_TRUE(ar.ReadEntryAtRow(2));
    EXPECT_TRUE(ar.ReadEntryForScan(2));
    EXPECT_EQ(ar.entries()[2].contentType, NotRead);
    EXPECT_EQ(n.textureCount.load(), 1u);
    EXPECT_EQ(n.filesRead.load(), 4u);
}

// Regression: selecting an entry that cannot be decoded (or an unlisted
// texture tag) again and again took "Files read" past 100 %.
TEST(ArchiveReadEntry, FilesReadNeverExceedsTheEntryCount)
{
    std::vector<WriterEntry> entries = {Stored({}), Stored(Bytes("ATTXDXT2 tag")), Stored(Bytes(";*** ok"))};
    entries[0].compression = 8; // too short to decode
    auto a = OpenEntries(entries);
    DatArchive& ar = a->archive;
    const ArchiveCounters& n = ar.counters();
    for (int round = 0; round < 5; ++round)
        for (uint32_t row = 0; row < 3; ++row) {
            (void)ar.ReadEntryAtRow(row);
            (void)ar.ReadEntryAtIndex(row);
            (void)ar.ReadEntryForScan(row);
            EXPECT_LE(n.filesRead.load(), 3u);
        }
    EXPECT_EQ(n.filesRead.load(), 3u);
    EXPECT_EQ(n.textureCount.load(), 1u);
    EXPECT_EQ(n.textCount.load(), 1u);
}

// Two threads that begin reading the same new entry at once count it once,
// whichever of them classifies it.
TEST(ArchiveReadEntry, SimultaneousFirstReadsCountOnce)
{
    std::vector<WriterEntry> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back(Stored(Bytes(i % 3 == 0 ? "ATEXDXT7 unlisted" : i % 3 == 1 ? ";*** text" : "")));
    entries[5].compression = 8; // undecodable
    auto a = OpenEntries(entries);
    DatArchive& ar = a->archive;
    for (uint32_t i = 0; i < 200; ++i) {
        std::atomic<int> ready {0};
        auto reader = [&](bool byRow) {
            ++ready;
            while (ready.load() < 2) {}
            if (byRow)
                (void)ar.ReadEntryAtRow(i);
            else
                (void)ar.ReadEntryForScan(i);
        };
        std::thread other(reader, false);
        reader(true);
        other.join();
    }
    const ArchiveCounters& n = ar.counters();
    EXPECT_EQ(n.filesRead.load(), 200u);
    EXPECT_EQ(n.textureCount.load(), 67u);
    EXPECT_EQ(n.textCount.load(), 67u);
    EXPECT_EQ(n.unrecognizedCount.load(), 65u); // the empty contents, less the undecodable one
}

TEST(ArchiveReadEntry, ByDisplayRowFollowsTheListOrder)
{
    auto a = OpenEntries({Stored(Bytes(";*** a")), Stored({}), Stored(Bytes("ffna...."))});
    DatArchive& ar = a->archive;
    ar.displayOrder() = {2, 0, 1};
    for (uint32_t r = 0; r < 3; ++r)
        ar.entries()[ar.displayOrder()[r]].displayRow = int32_t(r);
    auto content = ar.ReadEntryAtRow(0);
    ASSERT_TRUE(content);
    EXPECT_EQ(ar.entries()[2].contentType, FFNA);
    EXPECT_EQ(ar.EntryAtRow(0).index, 2);
}

TEST(ArchiveOpen, BulkTableReadMatchesRecordByRecordParsing)
{
    // Enough records that the table is read in more than one slice, and a
    // table long enough that a machine of several processors reads it in
    // parts.
    for (const size_t count : {size_t(50000), size_t(300000)}) {
        SCOPED_TRACE(count);
        std::vector<WriterEntry> entries(count);
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].id = int32_t(i * 2654435761u);
            entries[i].offsetOverride = int64_t(i) * 1000003 - 7;
            entries[i].sizeOverride = int32_t(i ^ 0x5555);
            entries[i].compression = uint16_t(i % 3);
            entries[i].subFlags = uint8_t(i % 251);
            entries[i].opaque = uint32_t(i * 31);
        }
        const auto bytes = BuildArchiveBytes(entries, {.alignEntriesToSector = false});
        auto a = OpenBytes(bytes);
        ASSERT_EQ(a->count, entries.size());
        const int64_t table = int64_t(LoadLE64(bytes, 16));
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint64_t rec = uint64_t(table) + (i + 1) * 24;
            const ArchiveEntry& e = a->archive.entries()[i];
            ASSERT_EQ(e.offset, int64_t(LoadLE64(bytes, rec))) << i;
            ASSERT_EQ(e.size, int32_t(LoadLE32(bytes, rec + 8))) << i;
            ASSERT_EQ(e.compression, LoadLE16(bytes, rec + 12)) << i;
            ASSERT_EQ(e.contentFlag, bytes[rec + 14]) << i;
            ASSERT_EQ(e.subFlags, bytes[rec + 15]) << i;
            ASSERT_EQ(e.id, int32_t(LoadLE32(bytes, rec + 16))) << i;
            ASSERT_EQ(e.opaque, LoadLE32(bytes, rec + 20)) << i;
            ASSERT_EQ(e.index, int32_t(i));
            ASSERT_EQ(e.displayRow, int32_t(i));
            ASSERT_EQ(e.contentType, int32_t(NotRead));
            ASSERT_EQ(e.counted, 0);
        }
        // The auxiliary list's locator (entry 1) claims more than the file holds.
        EXPECT_LE(a->archive.auxList().size(), bytes.size() / 8);
    }
}
