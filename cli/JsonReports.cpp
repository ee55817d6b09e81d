/*
 * Builds each report in a string through JsonWriter and sends it to standard output with Print.
 * The info and scan reports are small and go out in one piece. The list is sent in chunks: the
 * string is emptied between rows while the same writer carries on, so commas and nesting stay
 * right across chunks. Nothing here reads or classifies entries, so the reports show the archive's
 * state at the time of the call.
 */
#include "cli/JsonReports.h"

#include "archive/ContentType.h"
#include "browser/model/EntryColumns.h"
#include "cli/JsonWriter.h"

#include <cstdio>

namespace vm::cli {
namespace {

// Clears the string but keeps the object, because the JsonWriter holds a reference to it. Write
// errors are not reported here; FinishStandardOutput is the check for them.
void Print(std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    text.clear();
}

} // namespace

void PrintInfoJson(const std::string& path, const DatArchive& archive)
{
    const ArchiveHeader& h = archive.header();
    char magic[16];
    // Four two-digit values, three spaces and the terminator take 12 of the 16 characters, for
    // example "0A 1B 2C 3D".
    std::snprintf(magic, sizeof magic, "%02X %02X %02X %02X", h.bytes[0], h.bytes[1], h.bytes[2], h.bytes[3]);
    std::string text;
    JsonWriter json(text);
    json.BeginObject();
    json.Key("archive").String(path);
    json.Key("fileSize").UInt(archive.FileSize());
    json.Key("magic").String(magic);
    json.Key("sectorSize").Int(h.SectorSize());
    json.Key("fileTablePosition").Int(h.FileTablePosition());
    json.Key("entries").UInt(archive.EntryCount());
    json.Key("auxiliaryListRecords").UInt(archive.auxList().size());
    json.EndObject();
    Print(text);
}

void PrintListJson(const DatArchive& archive)
{
    const int32_t sectorSize = archive.header().SectorSize();
    std::string text;
    JsonWriter json(text);
    json.BeginArray();
    for (uint32_t row = 0; row < archive.EntryCount(); ++row) {
        // The index written below comes from the entry and not from `row`, as the list's order can
        // differ from the archive's.
        const ArchiveEntry& e = archive.EntryAtRow(row);
        json.BeginObject();
        json.Key("index").Int(e.index);
        // The "#" column: index + 1 as the list shows it.
        json.Key("number").Int(int32_t(uint32_t(e.index) + 1u));
        json.Key("id").Int(e.id);
        json.Key("position").Int(e.offset);
        json.Key("section");
        // Exactly one value must follow the key, so an offset without a section writes null
        // instead of leaving the member out.
        if (auto section = SectionOf(e.offset, sectorSize))
            json.Int(*section);
        else
            json.Null();
        json.Key("size").Int(e.size);
        json.Key("flags").BeginObject();
        json.Key("compression").UInt(e.compression);
        json.Key("contentFlag").UInt(e.contentFlag);
        json.Key("subFlags").UInt(e.subFlags);
        json.EndObject();
        json.Key("type");
        // Loaded once, so the test and the name below use the same value even if the type changes
        // meanwhile.
        const int32_t type = LoadContentType(e);
        if (type == NotRead)
            json.Null();
        else
            json.String(ContentTypeName(type));
        json.EndObject();
        // Rows go out as they are made, so a long list needs no big buffer.
        if (text.size() >= 64 * 1024)
            Print(text);
    }
    // Closes the array after the loop and sends whatever is left below the chunk size. An archive
    // without entries gives just "[]" and a line break.
    json.EndArray();
    Print(text);
}

void PrintScanJson(const std::string& path, const DatArchive& archive)
{
    // Each counter is loaded separately, so the figures fit together only when no scan is still
    // running.
    const ArchiveCounters& c = archive.counters();
    std::string text;
    JsonWriter json(text);
    json.BeginObject();
    json.Key("archive").String(path);
    json.Key("entries").UInt(archive.EntryCount());
    json.Key("filesRead").UInt(c.filesRead.load());
    json.Key("textures").UInt(c.textureCount.load());
    json.Key("text").UInt(c.textCount.load());
    json.Key("sounds").UInt(c.soundCount.load());
    json.Key("ffna").UInt(c.ffnaCount.load());
    json.Key("mftBase").UInt(c.mftBaseCount.load());
    json.Key("unknown").UInt(c.unrecognizedCount.load());
    json.EndObject();
    Print(text);
}

} // namespace vm::cli
