#pragma once
// Line splitting and text flags of the status label, as plain code: the label
// widget measures with its font and draws; everything it decides lives here.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// Static-control style bits of the label's template style.
constexpr uint32_t kStaticCenter = 0x0001;
constexpr uint32_t kStaticRight = 0x0002;
constexpr uint32_t kStaticTypeMask = 0x001F;
constexpr uint32_t kStaticOwnerDraw = 0x000D;
constexpr uint32_t kStaticNoPrefix = 0x0080;
constexpr uint32_t kStaticCenterImage = 0x0200;
constexpr uint32_t kStaticEndEllipsis = 0x4000;
constexpr uint32_t kStaticPathEllipsis = 0x8000;
constexpr uint32_t kStaticWordEllipsis = 0xC000;

enum class LabelAlign { Left, Center, Right };

// How each line is drawn, derived from the template style and the text.
struct LabelTextFlags {
    LabelAlign align = LabelAlign::Left;
    bool noPrefix = false;     // "&" is drawn as it stands instead of marking a mnemonic
    bool wordEllipsis = false; // any ellipsis style
    bool endEllipsis = false;
    bool pathEllipsis = false;
    bool expandTabs = false; // the text holds a tab
    bool centerVertically = false;
};

LabelTextFlags LabelTextFlagsFor(uint32_t templateStyle, std::u16string_view text);

// Width of a piece of text in the drawing font, in pixels.
using LabelTextWidth = std::function<int(std::u16string_view)>;

// Splits `text` into the lines the label draws. Without word wrap the text is
// one line. With it, the text breaks at a CR LF or LF CR pair (a lone CR or LF
// stays in the line) and wherever it grows wider than `width`: at the last
// blank that fits, which is dropped, or between characters when no blank
// helps. Every line holds at least one character of a non-empty text, so the
// split ends even when not one character fits the width.
std::vector<std::u16string> SplitLabelLines(std::u16string_view text, int width, bool wordWrap,
    const LabelTextWidth& textWidth);

// The lines the main window's status line shows: the text as the label
// splits it at its width, at least one line and at most kMaxStatusLines, so
// that the counts at the end of a long status line are not cut off while
// the window is too narrow for them (the label's second line would fall
// below a one-line label).
constexpr int kMaxStatusLines = 2;
int StatusLineCount(size_t splitLines);

// Top of the first line in a rectangle from `top` to `bottom` (exclusive):
// `top`, or with vertical centring half of the free height (truncated toward
// zero, which may be negative when the lines overflow).
int LabelFirstLineTop(int top, int bottom, int lineCount, int lineHeight, bool centerVertically);

// True when a dropped file's name selects it as the label's background: the
// text from its last "." is ".bmp", ignoring case.
bool IsBitmapFileName(std::u16string_view path);

} // namespace vm
