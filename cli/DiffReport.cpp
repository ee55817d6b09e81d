/*
 * Formats a comparison result for standard output, as text lines or as one JSON document. Both
 * printers walk the differences once, in the order the result holds them, append to a single
 * string and pass it to Print when it has grown large enough, so memory use does not grow with the
 * report. DiffLine dereferences the sides without a test: an added entry must have its new side, a
 * removed one its old side, and a changed or unreadable one both. JsonSide accepts a missing side
 * and writes null for it.
 */
#include "cli/DiffReport.h"

#include "archive/ContentType.h"
#include "cli/JsonWriter.h"

#include <cstdio>

namespace vm::cli {
namespace {

// Compared after a whole entry has been appended, so the buffer can pass 65536 bytes by the length
// of one entry.
constexpr size_t kFlushBytes = 64 * 1024;

// Empties the string in place instead of replacing it, because the JsonWriter in PrintDiffJson
// holds a reference to that same object.
void Print(std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    text.clear();
}

// The kind as the command line names it (--kind): NotRead for none.
std::string KindName(int32_t kind) { return kind == NotRead ? "NotRead" : std::string(ContentTypeName(kind)); }

// What a side that cannot be compared says of its content.
const char* Trouble(ContentState state)
{
    // Present and None are no trouble and fall through to the empty text. Without a default label
    // the compiler can warn when a new state is not handled.
    switch (state) {
    case ContentState::Unreadable:
        return "cannot be read";
    case ContentState::CutShort:
        return "is cut short by the end of the file";
    case ContentState::Undecodable:
        return "cannot be decoded";
    case ContentState::Present:
    case ContentState::None:
        break;
    }
    return "";
}

// "Text, 1024 bytes", "MFTBase, no content", "NotRead, cannot be decoded"
std::string SideFacts(const EntrySide& side)
{
    std::string text = KindName(side.kind) + ", ";
    if (side.content == ContentState::Present)
        text += std::to_string(side.size) + " bytes";
    else if (side.content == ContentState::None)
        text += "no content";
    else
        text += Trouble(side.content);
    return text;
}

// The order here is the order in the "changes" array: content and kind bits together give
// ["content", "kind"]. A new aspect needs a row here and its own branch in DiffLine.
const std::pair<uint8_t, const char*> kAspectNames[] = {{kContentChanged, "content"}, {kSizeChanged, "size"},
    {kKindChanged, "kind"}, {kCompressionChanged, "compression"}};

// Writes exactly one value on either path, as the caller has just written a key that must be
// followed by one.
void JsonSide(JsonWriter& json, const std::optional<EntrySide>& side)
{
    if (!side) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("index").UInt(side->index);
    json.Key("kind");
    if (side->kind == NotRead)
        json.Null();
    else
        json.String(ContentTypeName(side->kind));
    json.Key("compression").UInt(side->compression);
    json.Key("content").String(ContentStateName(side->content));
    // Null and not 0 when there is no usable content, so that a reader can tell it from content
    // that is present with a length of 0.
    json.Key("size");
    if (side->content == ContentState::Present)
        json.UInt(side->size);
    else
        json.Null();
    json.EndObject();
}

} // namespace

// Builds the head from the change, the ID and the sides that exist, then collects the facts in
// parts and joins them with commas. Two aspects, such as size and kind, therefore become two parts
// on one line.
std::string DiffLine(const EntryDifference& d)
{
    std::string line = std::string(EntryChangeName(d.change)) + " id " + std::to_string(d.id);
    if (d.oldSide)
        line += " old @" + std::to_string(d.oldSide->index);
    if (d.newSide)
        line += " new @" + std::to_string(d.newSide->index);
    line += ": ";
    std::vector<std::string> parts;
    switch (d.change) {
    case EntryChange::Added:
        parts.push_back(SideFacts(*d.newSide));
        break;
    case EntryChange::Removed:
        parts.push_back(SideFacts(*d.oldSide));
        break;
    case EntryChange::Unreadable:
        // The pairs hold pointers to the optionals, so no side is copied. If both sides fail, both
        // are named: "old cannot be read, new cannot be decoded".
        for (const auto& [name, side] : {std::pair {"old", &d.oldSide}, std::pair {"new", &d.newSide}})
            if (!IsComparable((*side)->content))
                parts.push_back(std::string(name) + " " + Trouble((*side)->content));
        break;
    case EntryChange::Changed:
        if (d.aspects & kContentChanged)
            parts.push_back("content");
        if (d.aspects & kSizeChanged)
            parts.push_back("size " + std::to_string(d.oldSide->size) + " -> " + std::to_string(d.newSide->size));
        if (d.aspects & kKindChanged)
            parts.push_back("kind " + KindName(d.oldSide->kind) + " -> " + KindName(d.newSide->kind));
        break;
    case EntryChange::Same:
        break;
    }
    // Outside the switch, so that an unreadable entry can show it too: "new cannot be decoded,
    // compression 0 -> 8". Both sides are read here, so the bit may be set only for an entry that
    // has both.
    if (d.aspects & kCompressionChanged) {
        parts.push_back(
            "compression " + std::to_string(d.oldSide->compression) + " -> " + std::to_string(d.newSide->compression));
    }
    for (size_t i = 0; i < parts.size(); ++i)
        line += (i > 0 ? ", " : "") + parts[i];
    return line;
}

std::string DiffSummaryLine(const ComparisonSummary& s)
{
    return "Summary: " + std::to_string(s.added) + " added, " + std::to_string(s.removed) + " removed, "
        + std::to_string(s.changed) + " changed, " + std::to_string(s.unreadable) + " unreadable, "
        + std::to_string(s.same) + " same";
}

void PrintDiffText(const ComparisonResult& result)
{
    std::string text;
    for (const EntryDifference& d : result.differences()) {
        text += DiffLine(d);
        text += '\n';
        if (text.size() >= kFlushBytes)
            Print(text);
    }
    // The last Print sends what is left below the threshold together with the counts; with no
    // differences the counts are the whole output.
    text += DiffSummaryLine(result.summary());
    text += '\n';
    Print(text);
}

void PrintDiffJson(const std::string& oldPath, const std::string& newPath, const ComparisonResult& result)
{
    const ComparisonSummary& s = result.summary();
    std::string text;
    JsonWriter json(text);
    json.BeginObject();
    json.Key("old").String(oldPath);
    json.Key("new").String(newPath);
    json.Key("summary").BeginObject();
    json.Key("added").UInt(s.added);
    json.Key("removed").UInt(s.removed);
    json.Key("changed").UInt(s.changed);
    json.Key("unreadable").UInt(s.unreadable);
    json.Key("same").UInt(s.same);
    json.EndObject();
    // Without this layout an inner array stays on one line; with it each entry takes a line of its
    // own, while its nested "changes" array and sides stay inline.
    json.Key("entries").BeginArray(JsonLayout::OnePerLine);
    for (const EntryDifference& d : result.differences()) {
        json.BeginObject();
        json.Key("status").String(EntryChangeName(d.change));
        json.Key("id").Int(d.id);
        // Written even when no aspect bit is set, which gives [], so the key is there for each
        // entry.
        json.Key("changes").BeginArray();
        for (const auto& [bit, name] : kAspectNames)
            if (d.aspects & bit)
                json.String(name);
        json.EndArray();
        json.Key("old");
        JsonSide(json, d.oldSide);
        json.Key("new");
        JsonSide(json, d.newSide);
        json.EndObject();
        // Entries go out as they are made, so a long report needs no big buffer.
        if (text.size() >= kFlushBytes)
            Print(text);
    }
    json.EndArray();
    json.EndObject();
    Print(text);
}

} // namespace vm::cli
