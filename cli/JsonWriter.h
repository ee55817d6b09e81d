#pragma once
// Writes one JSON document into a string: objects, arrays, strings, whole
// numbers and null, with the commas, quotes and escapes that JSON needs.
//
// The outermost container has one member or element per line, so that a long
// list reads well and greps line by line; everything inside it is on one line,
// unless an inner array is begun with one element per line (each indented by
// its depth).
// Text that is not valid UTF-8 (a file name is only bytes) is written with
// U+FFFD in place of each byte that does not belong to a valid sequence, so the
// document is always valid JSON.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm::cli {

// Appends `text` as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

enum class JsonLayout {
    Inline,     // on the line of the container it is in
    OnePerLine, // each element on a line of its own
};

class JsonWriter {
public:
    // Appends to `out`; the caller may write out and clear `out` between
    // values to stream a long document.
    explicit JsonWriter(std::string& out)
        : out_(out)
    {
    }

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray(JsonLayout layout = JsonLayout::Inline);
    JsonWriter& EndArray();
    // The name of the next member; only inside an object, before each value.
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    JsonWriter& Int(int64_t value);
    JsonWriter& UInt(uint64_t value);
    JsonWriter& Null();

    // True once the outermost value is complete.
    bool Complete() const { return started_ && open_.empty(); }

private:
    struct Level {
        bool isObject;
        bool onePerLine;
        bool empty = true;
    };
    // The comma and line break before a member or element.
    void Separate();
    void BeforeValue();
    void BeginContainer(bool isObject, bool onePerLine, char opening);
    void NewLine(size_t depth);
    void EndContainer(bool isObject, char closing);

    std::string& out_;
    std::vector<Level> open_;
    bool afterKey_ = false;
    bool started_ = false;
};

} // namespace vm::cli
