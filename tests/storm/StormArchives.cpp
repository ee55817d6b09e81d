#include "tests/storm/StormArchives.h"

#include "archive/ArchiveEntry.h"
#include "archive/DatArchive.h"
#include "common/ByteReader.h"
#include "tests/storm/StormRandom.h"
#include "writer/ArchiveWriter.h"
#include "writer/SampleArchive.h"
#include "writer/SampleTextures.h"
#include "writer/StreamEncoder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vm::storm {
namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    if (at + 4 <= bytes.size())
        std::memcpy(bytes.data() + at, &value, 4);
}

uint64_t TablePosition(const std::vector<uint8_t>& bytes) { return LoadLE64(bytes, 16); }

// The writer puts the file table last, so any cut loses it; with the table
// moved behind the header a cut through the entries leaves it whole.
std::vector<uint8_t> TableFirst(const std::vector<uint8_t>& bytes)
{
    const uint64_t table = TablePosition(bytes);
    const uint32_t records = LoadLE32(bytes, table + 12);
    const size_t tableBytes = size_t(records) * kFileTableRecordSize;
    // The header, the table, then the entries that stood between them.
    std::vector<uint8_t> out(size_t(table) + tableBytes);
    const uint8_t* in = bytes.data();
    std::copy(in, in + kArchiveHeaderSize, out.data());
    std::copy(in + table, in + table + tableBytes, out.data() + kArchiveHeaderSize);
    std::copy(in + kArchiveHeaderSize, in + table, out.data() + kArchiveHeaderSize + tableBytes);
    const uint64_t newTable = kArchiveHeaderSize;
    std::memcpy(out.data() + 16, &newTable, 8);
    for (uint32_t r = 1; r < records; ++r) {
        uint8_t* rec = out.data() + kArchiveHeaderSize + size_t(r) * kFileTableRecordSize;
        const uint64_t offset = LoadLE64At(rec) + tableBytes;
        std::memcpy(rec, &offset, 8);
    }
    return out;
}

bool LooksLikeTexture(const std::vector<uint8_t>& content)
{
    return content.size() >= 16
        && (std::memcmp(content.data(), "ATEX", 4) == 0 || std::memcmp(content.data(), "ATTX", 4) == 0
            || std::memcmp(content.data(), "DDS ", 4) == 0);
}

} // namespace

std::vector<StormArchive> WriteStormArchives(const std::filesystem::path& folder, uint64_t seed)
{
    StormRandom random(seed ^ 0xA5C11E5ull);
    std::vector<StormArchive> archives;
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = folder / (name + ".dat");
        WriteFile(path, bytes);
        archives.push_back({name, path.string()});
    };

    const std::vector<WriterEntry> sampleEntries = BuildSampleEntries();
    const std::vector<uint8_t> sample = BuildArchiveBytes(sampleEntries);
    add("sample", sample);

    // Cut short: once through the table at the end, once through the
    // entries with the table in front.
    const uint64_t table = TablePosition(sample);
    add("cut-through-table",
        std::vector<uint8_t>(sample.begin(),
            sample.begin() + long(table + random.Below(uint32_t(sample.size() - table)))));
    const std::vector<uint8_t> tableFirst = TableFirst(sample);
    const uint32_t entriesStart = uint32_t(kArchiveHeaderSize + (sample.size() - table));
    add("cut-through-entries",
        std::vector<uint8_t>(tableFirst.begin(),
            tableFirst.begin() + long(entriesStart + random.Below(uint32_t(tableFirst.size() - entriesStart)))));

    // A damaged table: offsets, sizes, compression and flags of random
    // records overwritten.
    {
        std::vector<uint8_t> bad = sample;
        const uint32_t records = LoadLE32(bad, table + 12);
        for (int i = 0; i < 60; ++i) {
            const size_t rec = size_t(table) + size_t(1 + random.Below(records - 1)) * kFileTableRecordSize;
            const uint32_t field = random.Below(6) * 4;
            Store32(bad, rec + field, uint32_t(random.Next()));
        }
        add("bad-table", bad);
    }

    // Damaged contents: texture and DDS headers with random sizes and
    // formats, and bits flipped in compressed streams.
    {
        std::vector<WriterEntry> entries = sampleEntries;
        for (WriterEntry& e : entries) {
            if (e.stored.size() < 16)
                continue;
            if (e.compression == 0 && LooksLikeTexture(e.stored)) {
                for (int k = 0; k < 3; ++k)
                    e.stored[4 + random.Below(12)] = uint8_t(random.Next());
            } else if (e.compression != 0 && random.OneIn(3)) {
                for (int k = 0; k < 4; ++k)
                    e.stored[random.Below(uint32_t(e.stored.size()))] ^= uint8_t(1u << random.Below(8));
            }
        }
        // Every sample texture again, stored plain with its header damaged.
        for (const SampleTexture& tex : BuildSampleTextures()) {
            WriterEntry e;
            e.stored = tex.content;
            if (e.stored.size() >= 16)
                for (int b = 0; b < 4; ++b)
                    e.stored[4 + random.Below(12)] = uint8_t(random.Next());
            entries.push_back(e);
        }
        add("bad-contents", BuildArchiveBytes(entries));
    }

    // Huge declared sizes: streams whose length word claims far more than
    // their bits can hold, records whose stored size runs past the end of
    // the file, and many records of one stream.
    {
        std::vector<WriterEntry> entries(sampleEntries.begin(), sampleEntries.begin() + 60);
        const std::string text(3000, 'v');
        const std::vector<uint8_t> stream
            = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        for (uint32_t declared : {uint32_t(1) << 20, uint32_t(1) << 27, uint32_t(1) << 30, 0xFFFFFFFFu}) {
            WriterEntry e;
            e.stored = stream;
            e.compression = 8;
            Store32(e.stored, e.stored.size() - 4, declared);
            e.id = int32_t(declared >> 8);
            entries.push_back(e);
        }
        WriterEntry repeated = entries.back();
        for (int i = 0; i < 200; ++i)
            entries.push_back(repeated);
        for (int32_t size : {int32_t(1) << 24, int32_t(1) << 28}) {
            WriterEntry e;
            e.stored.assign(64, 0x42);
            e.sizeOverride = size;
            entries.push_back(e);
        }
        WriterEntry beyond;
        beyond.stored.assign(8, 1);
        beyond.offsetOverride = int64_t(1) << 40;
        entries.push_back(beyond);
        // Large enough to be read and decoded off the interface thread: a
        // 12 MiB text shown while it grows, and a texture header that asks
        // for 64 MiB of pixels.
        std::vector<uint8_t> longText(size_t(12) << 20);
        const std::string line = ";*** the long chronicle of the vale, told again\n";
        for (size_t i = 0; i < longText.size(); ++i)
            longText[i] = uint8_t(line[i % line.size()]);
        WriterEntry chronicle;
        chronicle.stored = EncodeStream(longText, {.level = 1});
        chronicle.compression = 8;
        entries.push_back(chronicle);
        WriterEntry claiming;
        claiming.stored = {'A', 'T', 'E', 'X', 'D', 'X', 'T', '5', 0x00, 0x10, 0x00, 0x10, 8, 0, 0, 0, 0, 0, 0, 0};
        entries.push_back(claiming);
        ArchiveWriterOptions options;
        options.alignEntriesToSector = false;
        add("huge-sizes", BuildArchiveBytes(entries, options));
    }

    // Many small entries, so that the scan is still running when the
    // window closes or switches archives.
    {
        std::vector<WriterEntry> entries(100000);
        for (size_t i = 0; i < entries.size(); ++i) {
            static const char* const kContents[] = {";*** text", "ffna model", "ID3 sound", "plain bytes"};
            const std::string content = kContents[i % 4];
            entries[i].stored.assign(content.begin(), content.end());
            entries[i].id = int32_t(i * 7);
        }
        ArchiveWriterOptions options;
        options.alignEntriesToSector = false;
        add("many-entries", BuildArchiveBytes(entries, options));
    }

    // Sounds of 5 to 10 s between text entries, so that a sound is still
    // being read when it is replaced or another entry is selected; some
    // with tags in a row before and after the audio.
    {
        static const uint8_t kEmptyId3[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
        std::vector<WriterEntry> entries;
        for (uint32_t i = 0; i < 24; ++i) {
            WriterEntry e;
            if (i % 3 == 2) {
                const std::string text = MakeLoreText(900 + i, 400);
                e.stored.assign(text.begin(), text.end());
            } else {
                e.stored = MakeSampleSound(700 + i, 190 + random.Below(195), i % 2 == 0);
                if (i % 4 == 1) {
                    std::vector<uint8_t> tagged;
                    for (int t = 0; t < 500; ++t)
                        tagged.insert(tagged.end(), std::begin(kEmptyId3), std::end(kEmptyId3));
                    tagged.insert(tagged.end(), e.stored.begin(), e.stored.end());
                    for (int t = 0; t < 100; ++t) {
                        tagged.insert(tagged.end(), {'T', 'A', 'G'});
                        tagged.resize(tagged.size() + 125, ' ');
                    }
                    e.stored = std::move(tagged);
                }
            }
            e.id = int32_t(i);
            entries.push_back(std::move(e));
        }
        add("long-sounds", BuildArchiveBytes(entries));
    }

    // Not an archive at all.
    add("junk", std::vector<uint8_t>(100, 'j'));
    return archives;
}

} // namespace vm::storm
