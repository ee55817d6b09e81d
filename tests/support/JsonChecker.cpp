/*
 * Reads JSON by recursive descent into a tree of JsonValue, and checks UTF-8 with the same
 * sequence reader that strings use. Value picks a reader by the next character, and Object and
 * Array call it again for what they hold. The readers share one position and one error message,
 * and a false result passes straight up to Document, which turns it into the error text and drops
 * the partial tree. Numbers stay as text until Integer converts them.
 */
#include "tests/support/JsonChecker.h"

#include <charconv>

namespace vm::test {

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

namespace {

// Nesting deeper than this is refused rather than risking the stack.
constexpr int kMaxDepth = 256;

// One parser serves one text and one walk, since neither the position nor the recorded problem is
// ever reset. Methods that return bool record a problem through Fail before the first false, so
// callers need only pass the false on.
class Parser {
public:
    // Walks `text_` as UTF-8 only; for IsValidUtf8.
    bool AllUtf8()
    {
        // Utf8Sequence appends what it accepts, so it needs a target even when just checking.
        std::string ignored;
        while (!AtEnd()) {
            // Plain char may be signed, hence the cast. ASCII, control characters included, must
            // be stepped over here because Utf8Sequence refuses every lead byte below 0xC2.
            if (static_cast<unsigned char>(Peek()) < 0x80)
                ++pos_;
            else if (!Utf8Sequence(ignored))
                return false;
        }
        return true;
    }

    explicit Parser(std::string_view text)
        : text_(text)
    {
    }

    std::optional<JsonValue> Document(std::string* error)
    {
        JsonValue value;
        SkipSpace();
        bool ok = Value(value, 0);
        if (ok) {
            // Value stops right after the value, so "1 2" parses as 1 and is refused here.
            SkipSpace();
            if (pos_ != text_.size())
                ok = Fail("text after the value");
        }
        if (!ok) {
            // The position is a zero-based byte offset to where reading stopped. For "[1,]" it is
            // 3, the bracket found where a value was due.
            if (error)
                *error = problem_ + " at byte " + std::to_string(pos_);
            return std::nullopt;
        }
        return value;
    }

private:
    bool Fail(const char* what)
    {
        // The first problem is kept, as it is the closest to the cause.
        if (problem_.empty())
            problem_ = what;
        return false;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches nothing in the grammar, so callers can peek without a bounds
    // check. A real NUL byte looks the same, and Value asks AtEnd to tell the two apart in its
    // message.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++pos_;
    }

    bool Literal(std::string_view word)
    {
        // substr shortens its result at the end of the text, so a cut-off "tru" compares unequal
        // instead of reading past the end.
        if (text_.substr(pos_, word.size()) != word)
            return Fail("unknown literal");
        pos_ += word.size();
        return true;
    }

    // Expects white space already skipped and a freshly constructed `out`: the 'f' case relies on
    // boolean still being false, and String appends to the text it is given.
    bool Value(JsonValue& out, int depth)
    {
        // The outermost value has depth 0, so 257 nested arrays are accepted if the innermost is
        // empty, and any value inside that one is refused.
        if (depth > kMaxDepth)
            return Fail("nesting too deep");
        switch (Peek()) {
        case '{':
            return Object(out, depth);
        case '[':
            return Array(out, depth);
        case '"':
            out.kind = JsonValue::Kind::String;
            return String(out.text);
        case 't':
            out.kind = JsonValue::Kind::Bool;
            out.boolean = true;
            return Literal("true");
        case 'f':
            out.kind = JsonValue::Kind::Bool;
            return Literal("false");
        case 'n':
            out.kind = JsonValue::Kind::Null;
            return Literal("null");
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9'))
                return Number(out);
            return Fail(AtEnd() ? "missing value" : "unexpected character");
        }
    }

    bool Object(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Object;
        ++pos_;
        SkipSpace();
        // The empty object is settled before the loop. Inside it, a '}' after a comma meets the
        // key check and fails, which is what rules out trailing commas.
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            if (Peek() != '"')
                return Fail("expected a key");
            std::string key;
            if (!String(key))
                return false;
            for (const auto& m : out.members)
                if (m.first == key)
                    return Fail("repeated key");
            SkipSpace();
            if (Peek() != ':')
                return Fail("expected ':'");
            ++pos_;
            SkipSpace();
            JsonValue value;
            // Depth grows by one per container, here and in Array, which is what makes the limit
            // in Value bound the recursion.
            if (!Value(value, depth + 1))
                return false;
            out.members.emplace_back(std::move(key), std::move(value));
            SkipSpace();
            if (Peek() == '}') {
                ++pos_;
                return true;
            }
            if (Peek() != ',')
                return Fail("expected ',' or '}'");
            ++pos_;
            SkipSpace();
        }
    }

    bool Array(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Array;
        ++pos_;
        SkipSpace();
        // As in Object, only an empty array may close here; after a comma, Value refuses the ']'
        // as an unexpected character.
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            JsonValue value;
            if (!Value(value, depth + 1))
                return false;
            out.items.push_back(std::move(value));
            SkipSpace();
            if (Peek() == ']') {
                ++pos_;
                return true;
            }
            if (Peek() != ',')
                return Fail("expected ',' or ']'");
            ++pos_;
            SkipSpace();
        }
    }

    bool Digits()
    {
        const size_t start = pos_;
        while (Peek() >= '0' && Peek() <= '9')
            ++pos_;
        // At least one digit is required, so "1." and "1e" fail.
        return pos_ > start || Fail("expected a digit");
    }

    bool Number(JsonValue& out)
    {
        out.kind = JsonValue::Kind::Number;
        const size_t start = pos_;
        if (Peek() == '-')
            ++pos_;
        // A zero must stand alone before the fraction or exponent: "0.5" and "-0" pass, "01"
        // fails. A lone "-" falls through to Digits and fails there.
        if (Peek() == '0') {
            ++pos_;
            if (Peek() >= '0' && Peek() <= '9')
                return Fail("leading zero");
        } else if (!Digits()) {
            return false;
        }
        if (Peek() == '.') {
            ++pos_;
            if (!Digits())
                return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-')
                ++pos_;
            if (!Digits())
                return false;
        }
        // Keeping the source text loses no precision and sets no range limit on what the grammar
        // allows.
        out.text = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    bool Hex4(uint32_t& unit)
    {
        // The position never passes the end of the text, so the subtraction cannot wrap.
        if (text_.size() - pos_ < 4)
            return Fail("short \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            // Each digit pushes the earlier ones up four bits: "00e9" goes through 0, 0, 0xE and
            // ends as 0xE9.
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= uint32_t(c - 'A' + 10);
            else
                return Fail("bad \\u escape");
        }
        return true;
    }

    // Encodes one code point: U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates
    // are not checked for here; Escape has to rule them out or join them first.
    static void AppendUtf8(std::string& out, uint32_t cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    bool Escape(std::string& out)
    {
        ++pos_; // the backslash
        if (AtEnd())
            return Fail("unterminated escape");
        const char c = text_[pos_++];
        switch (c) {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return Fail("unknown escape");
        }
        uint32_t unit = 0;
        if (!Hex4(unit))
            return false;
        // A low surrogate has meaning only after a high one, so it must not come first.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return Fail("unpaired low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u")
                return Fail("unpaired high surrogate");
            pos_ += 2;
            if (!Hex4(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return Fail("unpaired high surrogate");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, unit);
        return true;
    }

    // One well-formed UTF-8 sequence (RFC 3629: no overlong forms, no
    // surrogates, nothing above U+10FFFF), copied to `out`.
    bool Utf8Sequence(std::string& out)
    {
        const auto b0 = static_cast<unsigned char>(text_[pos_]);
        int length = 0;
        // Only the second byte has a range that depends on the lead byte. The limits after E0 and
        // F0 shut out overlong forms, the one after ED shuts out surrogates, and the one after F4
        // keeps the value within U+10FFFF. C0 and C1 could only begin overlong forms, so two-byte
        // leads start at C2.
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0)
                low = 0xA0;
            if (b0 == 0xED)
                high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0)
                low = 0x90;
            if (b0 == 0xF4)
                high = 0x8F;
        } else {
            return Fail("invalid UTF-8");
        }
        // Must come before the loop, which reads the continuation bytes without a bounds check.
        if (text_.size() - pos_ < size_t(length))
            return Fail("truncated UTF-8");
        for (int i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(text_[pos_ + size_t(i)]);
            const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
            if (b < lo || b > hi)
                return Fail("invalid UTF-8");
        }
        // The position moves only once the whole sequence has passed, so an error points at its
        // lead byte.
        out.append(text_.substr(pos_, size_t(length)));
        pos_ += size_t(length);
        return true;
    }

    // Starts on the opening quote, which the caller has already seen, and ends just past the
    // closing one. Decoded bytes are appended to `out`.
    bool String(std::string& out)
    {
        ++pos_; // the opening quote
        for (;;) {
            if (AtEnd())
                return Fail("unterminated string");
            // Without the cast, bytes from 0x80 up could be negative and be taken for control
            // characters.
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20)
                return Fail("raw control character in a string");
            if (c == '\\') {
                if (!Escape(out))
                    return false;
            } else if (c < 0x80) {
                out += char(c);
                ++pos_;
            } else if (!Utf8Sequence(out)) {
                return false;
            }
        }
    }

    // A view, not a copy: the caller's text must outlive the parser.
    std::string_view text_;
    size_t pos_ = 0;
    std::string problem_;
};

} // namespace

// The pointer refers into this object's own members, so it lasts only while they are neither
// changed nor destroyed.
const JsonValue* JsonValue::Find(std::string_view key) const
{
    if (kind != Kind::Object)
        return nullptr;
    for (const auto& m : members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

std::optional<int64_t> JsonValue::Integer() const
{
    if (kind != Kind::Number)
        return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not part of an integer, so the end check
    // turns away "1.0" and "1e3" although both are whole numbers. A value beyond int64_t sets ec.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<JsonValue> ParseJsonStrict(std::string_view text, std::string* error)
{
    return Parser(text).Document(error);
}

bool IsValidUtf8(std::string_view text) { return Parser(text).AllUtf8(); }

} // namespace vm::test
