// The preview's arithmetic without windows: scroll bar choice, offsets and
// scroll requests, the export naming rules and the menu tables.

#include "archive/ContentType.h"
#include "dumpctrl/model/DumpTypes.h"
#include "dumpctrl/model/PreviewDumpSettings.h"
#include "preview/model/ExportRules.h"
#include "preview/model/ImageViewLayout.h"
#include "preview/model/PreviewCommands.h"
#include "preview/model/PreviewMenuTable.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

constexpr int kSv = 16; // vertical bar width
// Equal sizes would hide a mix-up of the two bars in the results below.
constexpr int kSh = 14; // horizontal bar height (deliberately different)

TEST(ImageViewLayout, ScrollBarChoiceFollowsTheFirstMatchingCase)
{
    struct Case {
        const char* name;
        int w, h, iw, ih;
        bool vertical, horizontal;
        int viewWidth, viewHeight;
    };
    // A bar takes room from the other direction and can force the second bar. An image of 285 x
    // 201 in 300 x 200 is too high; the vertical bar leaves 300 - 16 = 284 columns, one too few,
    // so the horizontal bar comes too and the view is 284 x 186. An image 284 wide needs the
    // vertical bar alone. A client of 10 x 10 is smaller than the bars, and the view's size stops
    // at 0 instead of going negative.
    const Case cases[] = {
        {"fits", 300, 200, 64, 64, false, false, 300, 200},
        {"exactly fits", 300, 200, 300, 200, false, false, 300, 200},
        {"too high, fits beside the bar", 300, 200, 300 - kSv, 201, true, false, 300 - kSv, 200},
        {"too high, one pixel too wide for the bar", 300, 200, 300 - kSv + 1, 201, true, true, 300 - kSv, 200 - kSh},
        {"too wide, fits above the bar", 300, 200, 400, 150, false, true, 300, 200 - kSh},
        {"too wide, exactly fits above the bar", 300, 200, 301, 200 - kSh, false, true, 300, 200 - kSh},
        {"too wide, one pixel too high for the bar", 300, 200, 301, 200 - kSh + 1, true, true, 300 - kSv, 200 - kSh},
        {"too large both ways", 300, 200, 512, 512, true, true, 300 - kSv, 200 - kSh},
        {"empty image", 300, 200, 0, 0, false, false, 300, 200},
        {"client smaller than a bar", 10, 10, 512, 512, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrollBarLayout l = ChooseScrollBars(c.w, c.h, c.iw, c.ih, kSv, kSh);
        EXPECT_EQ(l.vertical, c.vertical);
        EXPECT_EQ(l.horizontal, c.horizontal);
        EXPECT_EQ(l.viewWidth, c.viewWidth);
        EXPECT_EQ(l.viewHeight, c.viewHeight);
    }
}

TEST(ImageViewLayout, BarsShareTheEdgesAndLeaveTheCornerFree)
{
    const ScrollBarLayout both = ChooseScrollBars(300, 200, 512, 512, kSv, kSh);
    // Each bar stops where the other begins: the vertical one is 186 high, the horizontal one 284
    // wide, and the 16 x 14 left at the bottom right is the corner.
    EXPECT_EQ(both.verticalBar, ViewRect::FromSize(300 - kSv, 0, kSv, 200 - kSh));
    EXPECT_EQ(both.horizontalBar, ViewRect::FromSize(0, 200 - kSh, 300 - kSv, kSh));
    EXPECT_EQ(both.corner, ViewRect::FromSize(300 - kSv, 200 - kSh, kSv, kSh));

    // An image 100 wide fits beside the bar, so the bar gets the full height and the corner stays
    // an empty rectangle.
    const ScrollBarLayout one = ChooseScrollBars(300, 200, 100, 512, kSv, kSh);
    EXPECT_EQ(one.verticalBar, ViewRect::FromSize(300 - kSv, 0, kSv, 200));
    EXPECT_EQ(one.corner, ViewRect {});
}

TEST(ImageViewLayout, OffsetsStayWithinTheImage)
{
    EXPECT_EQ(ClampScrollOffset(-5, 512, 200), 0);
    EXPECT_EQ(ClampScrollOffset(100, 512, 200), 100);
    // The last offset that still fills the view is 512 - 200 = 312.
    EXPECT_EQ(ClampScrollOffset(400, 512, 200), 312);
    // A smaller image after a scrolled large one starts at its top left.
    EXPECT_EQ(ClampScrollOffset(312, 64, 200), 0);
}

TEST(ImageViewLayout, ScrollRequests)
{
    // A line step is 1 and a page step the view's 186, both held inside the range: 10 + 186 = 196,
    // but 200 + 186 stops at 312 and 100 - 186 at 0. ThumbPosition and EndScroll leave the
    // position as it is, even with a track value of 7.
    struct Case {
        ScrollRequest request;
        int position;
        // ThumbTrack moves to this value, holding 999 to 312; without one the request has no
        // result.
        std::optional<int> track;
        std::optional<int> expected;
    };
    // Range 0..312, view 186.
    const Case cases[] = {
        {ScrollRequest::LineForward, 10, {}, 11},
        {ScrollRequest::LineForward, 312, {}, 312},
        {ScrollRequest::LineBack, 10, {}, 9},
        {ScrollRequest::LineBack, 0, {}, 0},
        {ScrollRequest::PageForward, 10, {}, 196},
        {ScrollRequest::PageForward, 200, {}, 312},
        {ScrollRequest::PageBack, 200, {}, 14},
        {ScrollRequest::PageBack, 100, {}, 0},
        {ScrollRequest::ThumbTrack, 10, 250, 250},
        {ScrollRequest::ThumbTrack, 10, 999, 312},
        {ScrollRequest::ThumbTrack, 10, std::nullopt, std::nullopt},
        {ScrollRequest::ToStart, 150, {}, 0},
        {ScrollRequest::ToEnd, 150, {}, 312},
        {ScrollRequest::ThumbPosition, 150, 7, 150},
        {ScrollRequest::EndScroll, 150, {}, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.request));
        EXPECT_EQ(ScrolledPosition(c.request, c.position, 0, 312, 186, c.track), c.expected);
    }
    // No overflow near the ends of int.
    EXPECT_EQ(ScrolledPosition(ScrollRequest::PageForward, INT32_MAX - 1, 0, INT32_MAX, INT32_MAX), INT32_MAX);
}

TEST(ImageViewLayout, PreviewGoesBesideItsOwner)
{
    // The first owner's right edge is 800, so the preview starts at 800 + 8 = 808. With the edge
    // at 1100, 1108 + 270 passes 1280, and the left side gives 400 - 8 - 270 = 122. The lowest top
    // is 800 - 290 = 510. In the last case the left side would start at 200 - 278 = -78, off the
    // screen, so there is no place.
    const ViewRect screen = ViewRect::FromSize(0, 0, 1280, 800);
    // Room on the right.
    EXPECT_EQ(PlaceBeside(ViewRect::FromSize(100, 50, 700, 450), 270, 290, screen, 8), (ViewPoint {808, 50}));
    // Not on the right, but on the left.
    EXPECT_EQ(PlaceBeside(ViewRect::FromSize(400, 50, 700, 450), 270, 290, screen, 8), (ViewPoint {122, 50}));
    // Level with the owner, but never below the screen's bottom edge.
    EXPECT_EQ(PlaceBeside(ViewRect::FromSize(100, 700, 700, 450), 270, 290, screen, 8), (ViewPoint {808, 510}));
    // Neither side: the default placement.
    EXPECT_EQ(PlaceBeside(ViewRect::FromSize(200, 50, 900, 450), 270, 290, screen, 8), std::nullopt);
}

TEST(ExportRules, ExtensionCheck)
{
    struct Case {
        const char16_t* path;
        const char16_t* extension;
        const char16_t* expected;
    };
    // The extension is added unless the path already ends in it exactly, letter case included.
    // Nothing is replaced or removed: "tree.png" with .jpg becomes "tree.png.jpg" and "tree."
    // keeps its dot. Dots in directory names play no part.
    const Case cases[] = {
        {u"/out/41_ATEXDXT5", u".png", u"/out/41_ATEXDXT5.png"},
        {u"tree.png", u".png", u"tree.png"},
        {u"tree.PNG", u".png", u"tree.PNG.png"},
        {u"tree.png", u".jpg", u"tree.png.jpg"},
        {u"C:\\maps.old\\tree", u".png", u"C:\\maps.old\\tree.png"},
        {u"/home/a.b/tree", u".raw", u"/home/a.b/tree.raw"},
        {u"notes.txt", u".txt", u"notes.txt"},
        {u"tree.", u".png", u"tree..png"},
        {u"", u".raw", u".raw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithExportExtension(c.path, c.extension), std::u16string(c.expected));
}

TEST(ExportRules, ImageFilterIndexPicksTheFormat)
{
    // Filter indexes count from 1; the ones tried outside 1 to 4 fall back to PNG.
    const std::pair<int, const char*> cases[] = {
        {1, "image/png"},
        {2, "image/bmp"},
        {3, "image/jpeg"},
        {4, "image/tiff"},
        {0, "image/png"},
        {5, "image/png"},
        {-1, "image/png"},
    };
    for (const auto& [index, mime] : cases)
        EXPECT_STREQ(ImageExportFormatFor(index).mimeType, mime) << index;
    EXPECT_STREQ(ImageExportFormatFor(3).extension, ".jpg");
    EXPECT_STREQ(ImageExportFormatFor(4).extension, ".tiff");
    EXPECT_STREQ(kImageExportFormats[1].filterText, "Bitmap (.bmp)");
}

TEST(ExportRules, RawFilterByContentType)
{
    // The two ends, -1 and kContentTypeCount itself, must get a filter as well.
    for (int32_t type = -1; type <= kContentTypeCount; ++type) {
        const char* expected = "raw (.raw)";
        if (type == Amp || type == Sound)
            expected = "mp3 (.mp3)";
        else if (type == Text)
            expected = "Text (.txt)";
        else if (type == DDS)
            expected = "DDS (.dds)";
        EXPECT_STREQ(RawExportFilterFor(type).filterText, expected) << type;
    }
    EXPECT_STREQ(RawExportFilterFor(Text).extension, ".txt");
    EXPECT_STREQ(RawExportFilterFor(FFNA).pattern, "*.raw");
}

TEST(ExportRules, DefaultAndInitialNames)
{
    EXPECT_EQ(DefaultExportName(41, ATEXDXT5), u"41_ATEXDXT5");
    EXPECT_EQ(DefaultExportName(0, Sound), u"0_Sound");
    EXPECT_EQ(InitialFileName(u""), u"exported_file");
    EXPECT_EQ(InitialFileName(u"7_Sound"), u"7_Sound");

    const std::u16string longName(2000, u'a');
    EXPECT_EQ(InitialFileName(longName).size(), kFileNameCapacity - 1);
    // A character outside the BMP that straddles the cut is dropped whole.
    std::u16string straddling(kFileNameCapacity - 2, u'a');
    // The added character takes two UTF-16 units, at kFileNameCapacity - 2 and kFileNameCapacity -
    // 1. The limit of kFileNameCapacity - 1 units would keep only its first half, so the name ends
    // one unit earlier.
    straddling += u"\U0001F600tail";
    EXPECT_EQ(InitialFileName(straddling), std::u16string(kFileNameCapacity - 2, u'a'));
}

TEST(PreviewMenuTable, InitialHexChecksMatchThePreviewStyle)
{
    // Each item's initial check must agree with the bits of this style, so a change to one of them
    // needs the same change to the other.
    const uint32_t style = PreviewDumpStyle(kDefaultDumpStyle);
    for (const HexCheckItem& item : kHexCheckItems)
        EXPECT_EQ((style & item.styleBit) != 0, item.initially) << item.command;
    // Binary is listed before Octal in the menu but toggles the bit after it.
    EXPECT_EQ(kHexCheckItems[size_t(*HexCheckPosition(ID_COLUMNS_SHOWBINARY))].styleBit, uint32_t(DUMP_COL_BIN));
    EXPECT_EQ(kHexCheckItems[size_t(*HexCheckPosition(ID_COLUMNS_SHOWOCTAL))].styleBit, uint32_t(DUMP_COL_OCT));
    EXPECT_EQ(*HexCheckPosition(ID_COLUMNS_SHOWHEADER), 12);
    EXPECT_FALSE(HexCheckPosition(32793));
    EXPECT_FALSE(HexCheckPosition(ID_BACKGROUND_NONE));
}

TEST(PreviewMenuTable, BackgroundCommands)
{
    for (const BackgroundItem& item : kBackgroundItems) {
        EXPECT_EQ(BackgroundForCommand(item.command), item.background);
        EXPECT_EQ(BackgroundCommandFor(item.background), item.command);
    }
    // A background that no item stands for maps to the None item, while a command that is no
    // background item gives no value at all.
    EXPECT_EQ(BackgroundCommandFor(7), ID_BACKGROUND_NONE);
    EXPECT_EQ(BackgroundCommandFor(-1), ID_BACKGROUND_NONE);
    EXPECT_FALSE(BackgroundForCommand(ID_IMAGE_EXPORTIMAGE));
}

TEST(PreviewMenuTable, TitleShowsTheZeroBasedIndexAndStoredSize)
{
    // Without an entry the title is the bare word, with no parentheses.
    EXPECT_EQ(PreviewTitle(nullptr), "Preview");
    ArchiveEntry e;
    e.index = 0;
    e.size = 1234;
    StoreContentType(e, ATEXDXT1);
    EXPECT_EQ(PreviewTitle(&e), "Preview (# 0 Type: ATEXDXT1 Size: 1234)");
    e.index = 41;
    e.size = -3;
    StoreContentType(e, NotRead);
    // NotRead shows an empty type name, which leaves two blanks after "Type:", and a negative size
    // is printed with its sign.
    EXPECT_EQ(PreviewTitle(&e), "Preview (# 41 Type:  Size: -3)");
}

} // namespace
