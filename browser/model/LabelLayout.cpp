#include "browser/model/LabelLayout.h"

#include <algorithm>

namespace vm {

LabelTextFlags LabelTextFlagsFor(uint32_t style, std::u16string_view text)
{
    LabelTextFlags f;
    if (style & kStaticRight)
        f.align = LabelAlign::Right;
    else if (style & kStaticCenter)
        f.align = LabelAlign::Center;
    f.noPrefix = (style & kStaticNoPrefix) != 0;
    f.wordEllipsis = (style & kStaticWordEllipsis) != 0;
    f.endEllipsis = (style & kStaticEndEllipsis) != 0;
    f.pathEllipsis = (style & kStaticPathEllipsis) != 0;
    f.expandTabs = text.find(u'\t') != std::u16string_view::npos;
    f.centerVertically = (style & kStaticCenterImage) != 0;
    return f;
}

std::vector<std::u16string> SplitLabelLines(std::u16string_view text, int width, bool wordWrap,
    const LabelTextWidth& textWidth)
{
    std::vector<std::u16string> lines;
    if (!wordWrap) {
        lines.emplace_back(text);
        return lines;
    }

    // A text without line breaks that fits as a whole has no break to make
    // (a prefix is never wider than the text): skip measuring every prefix.
    if (text.find_first_of(u"\r\n") == std::u16string_view::npos && textWidth(text) <= width) {
        if (!text.empty())
            lines.emplace_back(text);
        return lines;
    }

    std::u16string_view rem = text;
    char16_t pending = 0; // the CR or LF waiting for its partner, or 0
    size_t i = 1;         // length of the candidate line (1-based index of its last character)
    while (i <= rem.size()) {
        const char16_t c = rem[i - 1];
        if (c == u'\r' || c == u'\n') {
            if (pending == 0) {
                pending = c;
            } else if (c != pending) {
                // A CR LF or LF CR pair ends the line before the pair.
                lines.emplace_back(rem.substr(0, i >= 2 ? i - 2 : 0));
                rem.remove_prefix(i);
                pending = 0;
                i = 1;
                continue;
            }
        }
        if (textWidth(rem.substr(0, i)) > width) {
            std::u16string_view fits = rem.substr(0, i - 1);
            const size_t blank = fits.rfind(u' ');
            if (blank != std::u16string_view::npos && fits.back() != u' ') {
                lines.emplace_back(fits.substr(0, blank));
                rem.remove_prefix(blank + 1);
            } else {
                // No blank to break at: break between characters, keeping at
                // least one so that the split always moves on.
                const size_t take = std::max<size_t>(fits.size(), 1);
                lines.emplace_back(rem.substr(0, take));
                rem.remove_prefix(take);
            }
            i = 1;
            continue;
        }
        ++i;
    }
    if (!rem.empty())
        lines.emplace_back(rem);
    return lines;
}

int LabelFirstLineTop(int top, int bottom, int lineCount, int lineHeight, bool centerVertically)
{
    if (!centerVertically)
        return top;
    const long long free = (long long)bottom - (long long)lineCount * lineHeight - top;
    return int(std::clamp<long long>(free / 2, -(1LL << 30), 1LL << 30));
}

int StatusLineCount(size_t splitLines) { return int(std::clamp<size_t>(splitLines, 1, size_t(kMaxStatusLines))); }

bool IsBitmapFileName(std::u16string_view path)
{
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    std::u16string_view ext = path.substr(dot);
    static constexpr char16_t kBmp[] = u".bmp";
    if (ext.size() != 4)
        return false;
    for (size_t k = 0; k < 4; ++k) {
        char16_t ch = ext[k];
        if (ch >= u'A' && ch <= u'Z')
            ch = char16_t(ch + 32);
        if (ch != kBmp[k])
            return false;
    }
    return true;
}

} // namespace vm
