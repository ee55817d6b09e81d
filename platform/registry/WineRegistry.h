#pragma once
// Reads values from the text of a Wine registry file (system.reg, user.reg).
// The file is outside input: every line, escape and list is bounded, malformed
// lines are skipped, and the parser never reads past the text it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// Value types, numbered as the Win32 registry numbers them.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// A value as the registry hands it out: for the quoted string forms the data
// is UTF-16LE with its terminator (the file leaves the terminator out).
struct RegistryValue {
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;
};

struct WineRegistryLookup {
    bool keyFound = false;
    // The value when the key holds it on a well-formed line.
    std::optional<RegistryValue> value;
};

// Limits on what one value may hold; longer data makes the line malformed.
constexpr size_t kMaxRegistryStringUnits = 1u << 16;
constexpr size_t kMaxRegistryBinaryBytes = 1u << 20;

// Looks up `valueName` ("" for the default value) in the key `keyPath`
// (relative to the hive, components separated by one backslash). Key and value
// names compare without case. A text that does not start with the Wine
// registry header holds no keys.
WineRegistryLookup FindWineRegistryValue(std::string_view fileText, std::u16string_view keyPath,
    std::u16string_view valueName);

// Decodes a quoted string's inside starting at `pos`, up to the first
// unescaped `terminator` (which is consumed). Key names (`keyName`) also allow
// the escapes \[ and \]. nullopt for a malformed escape, a missing terminator
// or a string longer than kMaxRegistryStringUnits.
[[nodiscard]] std::optional<std::u16string> UnescapeRegistryText(std::string_view text, size_t& pos, char terminator,
    bool keyName);

} // namespace vm
