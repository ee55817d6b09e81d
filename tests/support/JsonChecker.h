#pragma once
// A strict JSON reader for tests and fuzz targets: it accepts exactly the
// grammar of RFC 8259 and nothing looser (no trailing commas, comments, single
// quotes, leading zeros, NaN, raw control characters in strings, invalid
// UTF-8 or unpaired surrogate escapes), and also refuses a repeated key in one
// object, which no document of ours should ever hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm::test {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // a string's decoded UTF-8, or a number's literal text
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // Defined where JsonValue is complete: clang with libstdc++ cannot make
    // the members' destructor while the class is still being defined.
    JsonValue();
    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;
    ~JsonValue();

    // The member `key` of an object; nullptr when absent or not an object.
    const JsonValue* Find(std::string_view key) const;
    // A number that is a whole number in range, else nullopt.
    std::optional<int64_t> Integer() const;
    bool IsString() const { return kind == Kind::String; }
    bool IsNull() const { return kind == Kind::Null; }
};

// Parses one complete JSON text (surrounding white space allowed). On failure
// returns nullopt and, when `error` is given, says what is wrong and where.
std::optional<JsonValue> ParseJsonStrict(std::string_view text, std::string* error = nullptr);

// True when `text` is well-formed UTF-8 (RFC 3629), by the same rules the
// reader applies inside strings.
bool IsValidUtf8(std::string_view text);

} // namespace vm::test
