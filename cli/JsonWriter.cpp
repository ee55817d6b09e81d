/*
 * Appends JSON text to the caller's string and keeps its place in a stack of open containers. It
 * never reads back what it wrote, which is why the string may be emptied between values. Each
 * value first passes through BeforeValue, which writes the separator unless Key has already done
 * so. Calls must balance, and a value inside an object needs a key before it; asserts check this,
 * so a build with NDEBUG does not.
 */
#include "cli/JsonWriter.h"

#include "common/Utf.h"

#include <cassert>
#include <charconv>

namespace vm::cli {
namespace {

// Expects valid UTF-8: bytes from 0x80 up are copied unchanged, as JSON needs no escape for them.
void AppendEscapedValidUtf8(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the test for
        // control characters below; the unsigned copy prevents that.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            } else {
                out += c;
            }
        }
    }
}

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    if (IsAscii(text)) {
        AppendEscapedValidUtf8(out, text);
    } else {
        // The round trip through UTF-16 turns every ill-formed sequence into
        // U+FFFD and leaves well-formed text as it is.
        AppendEscapedValidUtf8(out, Utf16ToUtf8(Utf8ToUtf16(text)));
    }
    out += '"';
}

// The comma goes before the line break or space, and the first element gets no comma. An inline
// array thus reads [1, 2], and a member of the outermost object starts on a new line with two
// spaces.
void JsonWriter::Separate()
{
    Level& level = open_.back();
    if (!level.empty)
        out_ += ',';
    if (level.onePerLine)
        NewLine(open_.size());
    else if (!level.empty)
        out_ += ' ';
    level.empty = false;
}

void JsonWriter::NewLine(size_t depth)
{
    out_ += '\n';
    out_.append(2 * depth, ' ');
}

// After a key the separator is already out, so only the flag is cleared. Otherwise the value must
// be an array element or the single outermost value.
void JsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    assert(open_.empty() ? !started_ : !open_.back().isObject);
    started_ = true;
    if (!open_.empty())
        Separate();
}

void JsonWriter::BeginContainer(bool isObject, bool onePerLine, char opening)
{
    // Must precede the push, because the separator belongs to the parent's level. The stack is
    // still empty for the outermost container, which makes it one per line whatever was asked for.
    BeforeValue();
    out_ += opening;
    open_.push_back({isObject, onePerLine || open_.empty()});
}

void JsonWriter::EndContainer(bool isObject, char closing)
{
    assert(!open_.empty() && open_.back().isObject == isObject && !afterKey_);
    const bool outermost = open_.size() == 1;
    // Read before the pop, which removes the level. The closing bracket gets its own line at the
    // parent's depth, but an empty container closes at once, as [] or {}.
    const bool lineEnds = open_.back().onePerLine && !open_.back().empty;
    open_.pop_back();
    if (lineEnds)
        NewLine(open_.size());
    out_ += closing;
    if (outermost)
        out_ += '\n';
}

JsonWriter& JsonWriter::BeginObject()
{
    BeginContainer(true, false, '{');
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    EndContainer(true, '}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray(JsonLayout layout)
{
    BeginContainer(false, layout == JsonLayout::OnePerLine, '[');
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    EndContainer(false, ']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    assert(!open_.empty() && open_.back().isObject && !afterKey_);
    Separate();
    AppendJsonString(out_, name);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    AppendJsonString(out_, text);
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value)
{
    BeforeValue();
    // The longest values, -9223372036854775808 and 18446744073709551615, take 20 characters, so
    // to_chars cannot run out of room. It writes no terminator, hence the append up to result.ptr.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::UInt(uint64_t value)
{
    BeforeValue();
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    out_ += "null";
    return *this;
}

} // namespace vm::cli
