/*
 * Turns raw bytes into UTF-16 in one pass. DecodeEntryText handles line breaks itself, asks
 * Utf8Sequence for the length and code point of everything else, and hands the result to Append,
 * which replaces controls and splits large code points. A length of 0 makes the loop take a single
 * byte as Latin-1, so each round consumes input and the loop ends on any data.
 */
#include "preview/model/EntryText.h"

#include <algorithm>

namespace vm {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, and its code point; 0
// when the byte there does not start one.
size_t Utf8Sequence(std::span<const uint8_t> b, size_t i, char32_t& cp)
{
    const uint8_t lead = b[i];
    size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        // The smallest code point that needs this length; the check after the loop rejects
        // anything lower as overlong, such as E0 80 80, which would give 0.
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > b.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b[i + k] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void Append(std::u16string& out, char32_t cp)
{
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    if (control && cp != U'\t') {
        out.push_back(0xFFFD);
    } else if (cp >= 0x10000) {
        // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(char16_t(cp));
    }
}

} // namespace

EntryText DecodeEntryText(std::span<const uint8_t> bytes, size_t maxBytes)
{
    EntryText result;
    result.cut = bytes.size() > maxBytes;
    // The limit may fall inside a sequence; its leftover bytes are then read as Latin-1.
    const std::span<const uint8_t> b = bytes.first(std::min(bytes.size(), maxBytes));
    std::u16string& out = result.text;
    out.reserve(b.size());
    size_t i = 0;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        i = 3;
    size_t lineStart = 0;
    while (i < b.size()) {
        if (b[i] == '\r') {
            out.push_back(u'\n');
            lineStart = out.size();
            i += (i + 1 < b.size() && b[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (b[i] == '\n') {
            out.push_back(u'\n');
            lineStart = out.size();
            ++i;
            continue;
        }
        // Tested between characters, so the added break never splits a surrogate pair. A real line
        // break was handled above, so one that follows a full line adds no empty line.
        if (out.size() - lineStart >= kMaxEntryTextLine) {
            out.push_back(u'\n');
            lineStart = out.size();
        }
        char32_t cp = 0;
        const size_t length = Utf8Sequence(b, i, cp);
        if (length == 0) {
            // Bytes 0x80 to 0x9F are controls in Latin-1, so Append turns them into U+FFFD.
            Append(out, b[i]); // Latin-1
            ++i;
        } else {
            Append(out, cp);
            i += length;
        }
    }
    return result;
}

} // namespace vm
