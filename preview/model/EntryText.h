#pragma once
// An entry's bytes as text for the preview's text view.

#include <cstdint>
#include <span>
#include <string>

namespace vm {

// Most bytes the text view decodes; the rest of a larger entry is left out
// and a last line says so.
inline constexpr size_t kMaxEntryTextBytes = size_t(2) << 20;

// Longest line of the text view, in UTF-16 units: a longer run without a
// line break (a block of zeros, a minified file) is broken there, since
// laying out one line of megabytes keeps the window busy for minutes.
inline constexpr size_t kMaxEntryTextLine = 4096;

struct EntryText {
    std::u16string text;
    bool cut = false; // only the first kMaxEntryTextBytes were decoded
};

// Decodes UTF-8; a byte that does not start or continue a well-formed
// sequence (overlong forms, surrogates, code points above U+10FFFF, cut
// sequences) is read as Latin-1 instead. A leading byte order mark is
// dropped. Line breaks (CR LF, LF or CR) become "\n"; tabs stay; every
// other control character shows as U+FFFD, so nothing invisible hides in
// the text. A line longer than kMaxEntryTextLine is broken before the
// character that would pass it.
EntryText DecodeEntryText(std::span<const uint8_t> bytes, size_t maxBytes = kMaxEntryTextBytes);

} // namespace vm
