/*
 * Looks up one value in the text of a Wine registry file by scanning it once from the top,
 * building no tree of keys. FindWineRegistryValue checks the header, follows which key heading the
 * lines belong to, and hands the matching line to ParseData. Names and quoted data go through
 * UnescapeRegistryText, hex data through ParseHexList. The LineReader is shared by reference, so
 * continuation lines taken by ParseHexList are not seen again by the main loop. A malformed piece
 * comes back as nullopt and the scan moves on.
 */
#include "platform/registry/WineRegistry.h"

#include "platform/registry/TextCodec.h"

namespace vm {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Physical lines of the text without their CR LF or LF.
class LineReader {
public:
    explicit LineReader(std::string_view text)
        : text_(text)
    {
    }
    // The views point into the given text, which must outlive them. A last line without LF is
    // still returned; pos_ then passes the end, so the next call gives false.
    bool Next(std::string_view& line)
    {
        if (pos_ >= text_.size())
            return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Drops empty parts, so leading, trailing and doubled backslashes make no difference to SameKey.
std::vector<std::u16string> SplitKeyPath(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool SameKey(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b)
{
    // Equal counts first: a subkey does not match its parent, and b[i] stays in range.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!unicode::EqualsIgnoringCase(a[i], b[i]))
            return false;
    return true;
}

void AppendUnits(std::vector<uint8_t>& data, std::u16string_view units)
{
    for (char16_t u : units) {
        // Low byte first, as the registry stores UTF-16 on Windows: u'A' gives 41 00.
        data.push_back(uint8_t(u & 0xFF));
        data.push_back(uint8_t(u >> 8));
    }
}

// Parses "<hex digits>)" at pos into a type number.
std::optional<uint32_t> ParseTypeNumber(std::string_view line, size_t& pos)
{
    uint32_t value = 0;
    size_t digits = 0;
    while (pos < line.size() && HexDigit(line[pos]) >= 0) {
        // Eight digits fill the 32 bits; a ninth would shift the first one out.
        if (++digits > 8)
            return std::nullopt;
        value = (value << 4) | uint32_t(HexDigit(line[pos]));
        ++pos;
    }
    // "2)" returns 2 with pos behind the bracket; a bracket without a digit before it fails.
    if (digits == 0 || pos >= line.size() || line[pos] != ')')
        return std::nullopt;
    ++pos;
    return value;
}

bool OnlyBlanksFrom(std::string_view line, size_t pos)
{
    for (; pos < line.size(); ++pos)
        if (line[pos] != ' ' && line[pos] != '\t')
            return false;
    return true;
}

// A comma-separated list of two-digit hex bytes that may continue on the
// following lines after a trailing backslash.
std::optional<std::vector<uint8_t>> ParseHexList(std::string_view line, size_t pos, LineReader& lines)
{
    std::vector<uint8_t> bytes;
    for (;;) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        // A line that ends without a backslash ends the list, so an empty list is valid and gives
        // no bytes.
        if (pos >= line.size())
            return bytes;
        // "01,02,\" followed by "  03" gives 01 02 03. A backslash with text after it, or on the
        // last line of the file, is malformed.
        if (line[pos] == '\\') {
            if (!OnlyBlanksFrom(line, pos + 1) || !lines.Next(line))
                return std::nullopt;
            pos = 0;
            continue;
        }
        if (pos + 1 >= line.size() || HexDigit(line[pos]) < 0 || HexDigit(line[pos + 1]) < 0)
            return std::nullopt;
        if (bytes.size() >= kMaxRegistryBinaryBytes)
            return std::nullopt;
        bytes.push_back(uint8_t(HexDigit(line[pos]) << 4 | HexDigit(line[pos + 1])));
        pos += 2;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        // After a byte come a comma, a backslash or the end of the line; "01 02" is refused.
        if (pos < line.size()) {
            if (line[pos] == ',')
                ++pos;
            else if (line[pos] != '\\')
                return std::nullopt;
        }
    }
}

// The data after "=": one of the forms the file uses.
std::optional<RegistryValue> ParseData(std::string_view line, size_t pos, LineReader& lines)
{
    RegistryValue value;
    auto rest = line.substr(pos);
    auto quoted = [&](uint32_t type, size_t at) -> std::optional<RegistryValue> {
        size_t p = at;
        auto text = UnescapeRegistryText(line, p, '"', false);
        if (!text || !OnlyBlanksFrom(line, p))
            return std::nullopt;
        value.type = type;
        AppendUnits(value.data, *text);
        // The length is given because a view made from the literal alone would stop at its zero
        // and be empty.
        AppendUnits(value.data, std::u16string_view(u"\0", 1));
        return value;
    };
    if (rest.starts_with("\""))
        return quoted(kRegSz, pos + 1);
    if (rest.starts_with("str(")) {
        size_t p = pos + 4;
        auto type = ParseTypeNumber(line, p);
        if (!type || line.substr(p, 2) != ":\"")
            return std::nullopt;
        return quoted(*type, p + 2);
    }
    if (rest.starts_with("dword:")) {
        size_t p = pos + 6;
        uint32_t v = 0;
        size_t digits = 0;
        // Stops after eight digits; a ninth is left for OnlyBlanksFrom, which refuses the line.
        while (p < line.size() && HexDigit(line[p]) >= 0 && digits < 8) {
            v = (v << 4) | uint32_t(HexDigit(line[p]));
            ++p, ++digits;
        }
        if (digits == 0 || !OnlyBlanksFrom(line, p))
            return std::nullopt;
        value.type = kRegDword;
        // Low byte first: dword:0000012c becomes 2C 01 00 00.
        for (int k = 0; k < 4; ++k)
            value.data.push_back(uint8_t(v >> (8 * k)));
        return value;
    }
    if (rest.starts_with("hex:") || rest.starts_with("hex(")) {
        size_t p = pos + 3;
        value.type = kRegBinary;
        // line[p] exists, as the four-character prefix matched. "hex:" keeps the binary type,
        // while "hex(7):" replaces it with 7.
        if (line[p] == '(') {
            ++p;
            auto type = ParseTypeNumber(line, p);
            if (!type || p >= line.size() || line[p] != ':')
                return std::nullopt;
            value.type = *type;
        }
        ++p; // ':'
        auto bytes = ParseHexList(line, p, lines);
        if (!bytes)
            return std::nullopt;
        value.data = std::move(*bytes);
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::u16string> UnescapeRegistryText(std::string_view text, size_t& pos, char terminator, bool keyName)
{
    std::u16string out;
    while (pos < text.size()) {
        // Tested once per pass: a string of exactly kMaxRegistryStringUnits still reaches its
        // terminator, one unit more fails.
        if (out.size() > kMaxRegistryStringUnits)
            return std::nullopt;
        const char c = text[pos];
        if (c == terminator) {
            ++pos;
            return out;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            // The file is ASCII; should raw UTF-8 appear, decode the run.
            size_t end = pos;
            // Takes the whole run, so that no multi-byte character is split between two
            // conversions.
            while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
                ++end;
            out += unicode::Utf8ToUtf16(text.substr(pos, end - pos));
            pos = end;
            continue;
        }
        if (c != '\\') {
            out += char16_t(static_cast<unsigned char>(c));
            ++pos;
            continue;
        }
        if (++pos >= text.size())
            return std::nullopt;
        const char e = text[pos++];
        switch (e) {
        case '\\':
            out += u'\\';
            break;
        case '"':
            out += u'"';
            break;
        case 'a':
            out += u'\a';
            break;
        case 'b':
            out += u'\b';
            break;
        case 't':
            out += u'\t';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'v':
            out += u'\v';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'r':
            out += u'\r';
            break;
        case 'e':
            out += char16_t(0x1B);
            break;
        case '[':
        case ']':
            // A bare ']' ends a key name, so one inside it is escaped; in value names and data the
            // escape is malformed.
            if (!keyName)
                return std::nullopt;
            out += char16_t(e);
            break;
        case 'x': {
            // One to four hex digits: the writer uses exactly four when a hex
            // digit follows, so a reader never takes more.
            uint32_t v = 0;
            int digits = 0;
            while (digits < 4 && pos < text.size() && HexDigit(text[pos]) >= 0) {
                v = (v << 4) | uint32_t(HexDigit(text[pos]));
                ++pos, ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            out += char16_t(v);
            break;
        }
        default:
            // Up to three octal digits, the first already read: \101 gives 1, 8, 65, which is
            // u'A'. \400 is 256, above 0377, so it is refused.
            if (e >= '0' && e <= '7') {
                uint32_t v = uint32_t(e - '0');
                for (int digits = 1; digits < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++digits)
                    v = (v << 3) | uint32_t(text[pos++] - '0');
                if (v > 0377)
                    return std::nullopt;
                out += char16_t(v);
                break;
            }
            return std::nullopt;
        }
    }
    // The text ran out before the terminator; a quoted string cannot go on to the next line.
    return std::nullopt;
}

WineRegistryLookup FindWineRegistryValue(std::string_view fileText, std::u16string_view keyPath,
    std::u16string_view valueName)
{
    WineRegistryLookup result;
    LineReader lines(fileText);
    std::string_view line;
    if (!lines.Next(line) || !line.starts_with(kHeader))
        return result;

    const auto wanted = SplitKeyPath(keyPath);
    bool inKey = false;
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        if (line[0] == '[') {
            size_t p = 1;
            // Whatever follows the ']' is ignored. Decoding turns the name's doubled backslashes
            // into single ones before SplitKeyPath cuts at them.
            auto name = UnescapeRegistryText(line, p, ']', true);
            // A malformed heading gives no name, so inKey goes false and the values below it are
            // not credited to the key before.
            inKey = name && SameKey(SplitKeyPath(*name), wanted);
            result.keyFound = result.keyFound || inKey;
            continue;
        }
        // The first value that parses wins; if ParseData fails, result.value stays empty and a
        // later line of the same name can still fill it.
        if (!inKey || result.value)
            continue;
        std::optional<std::u16string> name;
        size_t p = 0;
        if (line[0] == '@') {
            name = std::u16string();
            p = 1;
        } else if (line[0] == '"') {
            p = 1;
            name = UnescapeRegistryText(line, p, '"', false);
        }
        // Lines without a name, such as the indented continuation of a skipped hex list, drop out
        // here.
        if (!name || p >= line.size() || line[p] != '=' || !unicode::EqualsIgnoringCase(*name, valueName))
            continue;
        result.value = ParseData(line, p + 1, lines);
    }
    return result;
}

} // namespace vm
