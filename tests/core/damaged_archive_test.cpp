// The sample archive damaged the ways real files get damaged: cut short at
// points through the header, the file table, the auxiliary list and the
// entries (an interrupted patch), and with bytes flipped in compressed
// streams and texture headers (a bad disk). Every damaged file opens, scans
// and previews without a fault (the sanitizer build checks every access),
// and every entry that is still whole reads as it did before the damage.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "common/ByteReader.h"
#include "dumpctrl/model/DumpRows.h"
#include "dumpctrl/model/DumpTypes.h"
#include "tests/support/TestFiles.h"
#include "texture/TextureDecoder.h"
#include "writer/SampleArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using namespace vm;
using namespace vm::test;

namespace {

struct Record {
    int64_t offset;
    int32_t size;
    uint16_t compression;
    uint8_t contentFlag;
};

// The sample archive in two layouts: as the writer lays it out (entries,
// then the table at the end) and with the table moved right behind the
// header, so that a cut through the entries leaves the table whole.
struct Sample {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tableFirst;
    int64_t tablePosition = 0;
    std::vector<Record> records; // entries of the table-first layout
    // Content of every entry of the intact archive (by index), or empty when
    // it has none.
    std::vector<std::optional<std::vector<uint8_t>>> contents;
};

const Sample& TheSample()
{
    static const Sample sample = [] {
        Sample s;
        TempDir dir;
        std::string error;
        const std::string path = (dir.path() / "sample.dat").string();
        EXPECT_TRUE(WriteSampleArchive(path, error)) << error;
        s.bytes = ReadFileBytes(path);
        s.tablePosition = int64_t(LoadLE64(s.bytes, 16));
        const uint32_t records = LoadLE32(s.bytes, uint64_t(s.tablePosition) + 12);
        const size_t tableBytes = size_t(records) * kFileTableRecordSize;

        // Table first: header, table (entry offsets moved by the table's
        // length), then everything that stood between header and table.
        s.tableFirst.assign(s.bytes.begin(), s.bytes.begin() + kArchiveHeaderSize);
        const uint64_t newTable = kArchiveHeaderSize;
        std::memcpy(s.tableFirst.data() + 16, &newTable, 8);
        const auto table = s.bytes.begin() + s.tablePosition;
        s.tableFirst.insert(s.tableFirst.end(), table, table + long(tableBytes));
        for (uint32_t r = 1; r < records; ++r) {
            uint8_t* rec = s.tableFirst.data() + kArchiveHeaderSize + r * kFileTableRecordSize;
            int64_t offset = int64_t(LoadLE64(std::span<const uint8_t>(rec, 8), 0)) + int64_t(tableBytes);
            std::memcpy(rec, &offset, 8);
            s.records.push_back({offset, int32_t(LoadLE32(std::span<const uint8_t>(rec, 24), 8)),
                uint16_t(LoadLE16(std::span<const uint8_t>(rec, 24), 12)), rec[14]});
        }
        s.tableFirst.insert(s.tableFirst.end(), s.bytes.begin() + kArchiveHeaderSize, table);

        DatArchive archive;
        const uint32_t count = archive.Open(path);
        EXPECT_EQ(count, records - 1);
        for (uint32_t i = 0; i < count; ++i) {
            auto content = archive.ReadEntryAtIndex(i).content;
            s.contents.push_back(content
                    ? std::optional(std::vector<uint8_t>(content->data(), content->data() + content->size()))
                    : std::nullopt);
        }
        return s;
    }();
    return sample;
}

bool IsTextureType(int32_t type) { return type >= ATEXDXT1 && type <= ATTXDXTL; }

// What the preview window does with a selected row: a texture is decoded to
// pixels, anything else is shown as a dump (first and last rows, and the
// tooltip of the first item).
void Preview(std::span<const uint8_t> content, int32_t type)
{
    if (IsTextureType(type)) {
        if (const auto t = DecodeTexture(content); t.ok()) {
            EXPECT_EQ(t.image.pixels.size(), size_t(t.image.width) * t.image.height * 4);
        }
        return;
    }
    const int64_t rows = DumpRowCount(content, kDefaultDumpStyle, 16);
    for (int64_t row : {int64_t(0), rows - 1})
        if (row >= 0 && row < rows) {
            EXPECT_FALSE(FormatDumpRow(content, kDefaultDumpStyle, 16, u'.', row).empty());
        }
    (void)InspectItem(content, kDefaultDumpStyle, 0, "%H %D %A %R", u'.');
}

struct Outcome {
    uint32_t entries = 0;
    // Entries whose content read back exactly as in the intact archive.
    std::set<uint32_t> intact;
};

// Opens the file, runs the scan to its end, then previews every row as the
// list's selection does. Checks the counters against the classifications.
Outcome OpenScanPreview(const std::vector<uint8_t>& bytes)
{
    const Sample& sample = TheSample();
    TempDir dir;
    CapturedDiagnostics quiet;
    Outcome out;
    DatArchive archive;
    out.entries = archive.Open(dir.Write("damaged.dat", bytes));
    if (out.entries == 0)
        return out;
    EXPECT_EQ(archive.displayOrder().size(), out.entries);

    std::atomic<bool> stop {false};
    uint32_t reports = 0;
    ScanThread(new ScanStartInfo {&archive, [&](uint32_t, uint32_t) { ++reports; }, &stop});
    EXPECT_EQ(reports, out.entries);
    EXPECT_GE(archive.counters().filesRead.load(), out.entries);

    std::map<int32_t, uint32_t> types;
    for (uint32_t row = 0; row < out.entries; ++row) {
        const ArchiveEntry& e = archive.EntryAtRow(row);
        auto content = archive.ReadEntryAtRow(row);
        const int32_t type = LoadContentType(e);
        EXPECT_TRUE((type >= 0 && type <= Unknown)) << type;
        ++types[type];
        if (!content)
            continue;
        Preview(content->span(), type);
        const uint32_t i = uint32_t(e.index);
        if (i < sample.contents.size() && sample.contents[i] && content->size() == sample.contents[i]->size()
            && std::equal(content->data(), content->data() + content->size(), sample.contents[i]->begin()))
            out.intact.insert(i);
    }
    // Every classification made is counted: sounds, text, FFNA, MFTBase and
    // unknown content each by its own counter.
    const ArchiveCounters& c = archive.counters();
    EXPECT_EQ(c.textCount.load(), types[Text]);
    EXPECT_EQ(c.ffnaCount.load(), types[FFNA]);
    EXPECT_EQ(c.mftBaseCount.load(), types[MFTBase]);
    EXPECT_EQ(c.soundCount.load(), types[Sound] + types[Amp]);
    EXPECT_EQ(c.unrecognizedCount.load(), types[Unknown]);
    return out;
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t n)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(std::min(n, bytes.size())));
}

TEST(DamagedArchive, CutsThroughHeaderAndTableAtTheEnd)
{
    const Sample& s = TheSample();
    const size_t table = size_t(s.tablePosition);
    const size_t records = s.records.size() + 1;
    std::set<size_t> cuts = {0, 1, 3, 4, 8, 16, 17, 24, 31, 32, table, table + 12, table + 16, table + 24,
        table + 24 + 11, table + 3 * 24 - 1, table + 3 * 24, table + records * 12 + 5, table + records * 24 - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const Outcome o = OpenScanPreview(Prefix(s.bytes, cut));
        // Whole records only: the records before the cut, less record 0.
        const size_t whole = cut >= table ? (cut - table) / kFileTableRecordSize : 0;
        EXPECT_EQ(o.entries, whole > 1 ? whole - 1 : 0);
        // The entries' bytes all lie before the table: each listed entry
        // reads as before.
        for (uint32_t i = 0; i < o.entries; ++i)
            if (s.contents[i]) {
                EXPECT_TRUE(o.intact.count(i)) << "entry " << i;
            }
    }
}

TEST(DamagedArchive, CutsThroughTableAuxiliaryListAndEntries)
{
    const Sample& s = TheSample();
    const size_t tableEnd = kArchiveHeaderSize + (s.records.size() + 1) * kFileTableRecordSize;
    std::set<size_t> cuts
        = {kArchiveHeaderSize + 12, kArchiveHeaderSize + 47, kArchiveHeaderSize + 24 * 3, tableEnd - 1, tableEnd};
    const Record& aux = s.records[1];
    for (int64_t at : {int64_t(0), int64_t(7), int64_t(aux.size / 2), int64_t(aux.size - 1)})
        cuts.insert(size_t(aux.offset + at));
    // A spread of entries, each cut just inside, in the middle and in its
    // last word (a compressed entry's declared length).
    for (size_t i = 2; i < s.records.size(); i += 11) {
        const Record& r = s.records[i];
        if (r.size <= 0 || r.contentFlag == 0)
            continue;
        for (int64_t at : {int64_t(1), int64_t(r.size / 2), int64_t(r.size - 2)})
            cuts.insert(size_t(r.offset + at));
    }
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const Outcome o = OpenScanPreview(Prefix(s.tableFirst, cut));
        if (cut < tableEnd)
            continue;
        ASSERT_EQ(o.entries, s.records.size());
        // Every entry that lies wholly before the cut reads as before.
        for (size_t i = 0; i < s.records.size(); ++i) {
            const Record& r = s.records[i];
            if (s.contents[i] && r.offset >= 0 && uint64_t(r.offset) + uint32_t(r.size) <= cut) {
                EXPECT_TRUE(o.intact.count(uint32_t(i))) << "entry " << i;
            }
        }
    }
}

TEST(DamagedArchive, FlippedBytesInCompressedStreams)
{
    const Sample& s = TheSample();
    // One damaged file per place in the stream: the first word (M and the
    // first code description), the middle, the last stream word and the
    // declared length's low and high bytes; every compressed entry at once.
    struct Place {
        const char* name;
        int64_t (*at)(int32_t size);
    } places[] = {
        {"first byte", [](int32_t) { return int64_t(0); }},
        {"second word", [](int32_t) { return int64_t(5); }},
        {"middle", [](int32_t size) { return int64_t(size / 2); }},
        {"last stream word", [](int32_t size) { return int64_t(size / 4 * 4 - 6); }},
        {"declared length, low byte", [](int32_t size) { return int64_t(size / 4 * 4 - 4); }},
        {"declared length, high byte", [](int32_t size) { return int64_t(size / 4 * 4 - 1); }},
    };
    for (const Place& p : places) {
        for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x10)}) {
            SCOPED_TRACE(std::string(p.name) + " ^ " + std::to_string(mask));
            std::vector<uint8_t> bytes = s.tableFirst;
            std::set<uint32_t> damaged;
            for (size_t i = 2; i < s.records.size(); ++i) {
                const Record& r = s.records[i];
                if (r.compression == 0 || r.contentFlag == 0 || r.size < 8)
                    continue;
                const int64_t at = r.offset + p.at(r.size);
                if (at >= 0 && size_t(at) < bytes.size()) {
                    bytes[size_t(at)] ^= mask;
                    damaged.insert(uint32_t(i));
                }
            }
            ASSERT_FALSE(damaged.empty());
            const Outcome o = OpenScanPreview(bytes);
            ASSERT_EQ(o.entries, s.records.size());
            for (size_t i = 0; i < s.records.size(); ++i)
                if (s.contents[i] && !damaged.count(uint32_t(i))) {
                    EXPECT_TRUE(o.intact.count(uint32_t(i))) << "entry " << i;
                }
        }
    }
}

TEST(DamagedArchive, FlippedBytesInTextureHeaders)
{
    // The preview path of a texture entry whose header bytes were damaged:
    // every header byte of every sample texture, flipped in its low and high
    // bit. Width and height only grow by a little (their high bytes get the
    // low bit only), which keeps the images small enough to decode quickly.
    const Sample& s = TheSample();
    CapturedDiagnostics quiet;
    size_t textures = 0;
    for (const auto& content : s.contents) {
        if (!content || content->size() < kTextureHeaderSize)
            continue;
        const bool container
            = std::memcmp(content->data(), "ATEX", 4) == 0 || std::memcmp(content->data(), "ATTX", 4) == 0;
        if (!container)
            continue;
        ++textures;
        for (size_t at = 0; at < kTextureHeaderSize; ++at) {
            const bool sizeHigh = at == 9 || at == 11;
            for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80)}) {
                if (sizeHigh && mask == 0x80)
                    continue;
                std::vector<uint8_t> damaged = *content;
                damaged[at] ^= mask;
                if (const auto t = DecodeTexture(damaged); t.ok()) {
                    EXPECT_EQ(t.image.pixels.size(), size_t(t.image.width) * t.image.height * 4);
                }
            }
        }
        // Cut short anywhere in the header or just after it.
        for (size_t n = 0; n <= kTextureHeaderSize + 4; ++n)
            (void)DecodeTexture(std::span<const uint8_t>(content->data(), n));
    }
    EXPECT_GT(textures, 0u);
}

} // namespace
