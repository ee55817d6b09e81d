// The image view: which scroll bars appear, what each pixel of the view
// shows (image, background brush under exactly the image area, button face
// elsewhere), and how scrolling moves the image but not the checkerboard.

#include "preview/CImagePreviewStatic.h"

#include <QScrollBar>
#include <QStyle>
#include <QtTest>

using namespace vm;

namespace {

// An unusual button face, so that areas showing it cannot be mistaken.
const QColor kFace(0x12, 0x34, 0x56);

// A pixel that tells where in the image it came from.
QRgb Coded(int x, int y) { return qRgba(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16 + 8, 255); }

// Fills an image with Coded pixels, all opaque. A colour names one pixel only while both sides are
// at most 1024: (300, 10) gives red 44, green 10, blue 72, and blue tells it apart from (44, 10),
// whose blue is 8.
QImage CodedImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, Coded(x, y));
    return image;
}

// Takes coordinates of the control, not of the image. At (40, 10) both remainders, 8 and 10, lie
// in the second half, so the square is white; at (8, 0) only one does, so it is grey.
QRgb CheckAt(int x, int y)
{
    // White squares at the top left and bottom right of each 16 x 16 tile.
    return ((x % 16 < 8) == (y % 16 < 8)) ? qRgb(255, 255, 255) : qRgb(200, 200, 200);
}

// Asks the widget's own style, so the expected geometry holds whatever bar width the platform
// uses.
int BarExtent(const QWidget& w) { return w.style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

} // namespace

// Every test gets a fresh 300 x 200 view from init, so no background, image or offset carries
// over. The tests set an image, paint the view with Shot and compare single pixels with the
// colours computed by Coded and CheckAt.
class ImageViewPaintTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CImagePreviewStatic> view;

    // Rendering goes through grab, child scroll bars included, so it does not depend on what lies
    // over the window. Some tests drop the result and call this just to have the view painted
    // before they read sizes or offsets.
    QImage Shot() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Forces alpha to 255, because qRgb, Coded and QColor::rgb give opaque values and QCOMPARE
    // compares all 32 bits.
    QRgb At(const QImage& shot, int x, int y) { return shot.pixel(x, y) | 0xFF000000u; }

private slots:
    // A failed check in here makes Qt Test skip the test function, so no test runs on a view that
    // never appeared.
    void init()
    {
        view = std::make_unique<CImagePreviewStatic>();
        QPalette pal = view->palette();
        pal.setColor(QPalette::Button, kFace);
        view->setPalette(pal);
        view->resize(300, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void cleanup() { view.reset(); }

    void smallImageNeedsNoBarsAndTheBackgroundCoversOnlyTheImage()
    {
        // Left half opaque, right half transparent.
        QImage image = CodedImage(64, 64);
        // Alpha 0 in columns 32 to 63 lets the brush show there, while columns 0 to 31 must hide
        // it.
        for (int y = 0; y < 64; ++y)
            for (int x = 32; x < 64; ++x)
                image.setPixel(x, y, 0);
        view->SetBackground(int32_t(PreviewBackground::White));
        view->SetImage(&image);
        const QImage shot = Shot();
        QVERIFY(view->verticalBar()->isHidden());
        QVERIFY(view->horizontalBar()->isHidden());
        QCOMPARE(view->viewWidth(), 300);
        QCOMPARE(view->viewHeight(), 200);
        // The corners on both sides of each border are probed: column 31 is the last opaque one,
        // 32 the first to show white, and column 64 and row 64 are the first outside the image,
        // where the brush must have stopped.
        QCOMPARE(At(shot, 0, 0), Coded(0, 0));
        QCOMPARE(At(shot, 31, 63), Coded(31, 63));
        QCOMPARE(At(shot, 32, 0), qRgb(255, 255, 255));
        QCOMPARE(At(shot, 63, 63), qRgb(255, 255, 255));
        QCOMPARE(At(shot, 64, 63), kFace.rgb());
        QCOMPARE(At(shot, 63, 64), kFace.rgb());
        QCOMPARE(At(shot, 299, 199), kFace.rgb());
    }

    void everyBackgroundShowsThroughTransparentPixels_data()
    {
        QTest::addColumn<int>("background");
        QTest::addColumn<QRgb>("expected"); // at control point (40, 10)
        QTest::newRow("White") << 0 << qRgb(255, 255, 255);
        QTest::newRow("Black") << 1 << qRgb(0, 0, 0);
        QTest::newRow("Grey") << 2 << qRgb(0x80, 0x80, 0x80);
        QTest::newRow("Check") << 3 << CheckAt(40, 10);
        QTest::newRow("None") << 4 << kFace.rgb();
        // A number beyond the named backgrounds has to behave like None: no brush, and the button
        // face shows through.
        QTest::newRow("above 3") << 9 << kFace.rgb();
    }

    void everyBackgroundShowsThroughTransparentPixels()
    {
        QFETCH(int, background);
        QFETCH(QRgb, expected);
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // One half-transparent red pixel: blended over what lies beneath.
        image.setPixel(5, 5, qRgba(255, 0, 0, 128));
        // The number goes in raw, without a PreviewBackground cast, so that the out-of-range row
        // can be passed too.
        view->SetBackground(background);
        view->SetImage(&image);
        const QImage shot = Shot();
        QCOMPARE(At(shot, 40, 10), expected);
        QCOMPARE(view->backgroundBrush() == nullptr, background > 3);
        // The checkerboard's colour depends on the place, so the value fetched for (40, 10) cannot
        // serve for (5, 5). The other backgrounds are one flat colour.
        const QRgb under = background == 3 ? CheckAt(5, 5) : expected;
        const QRgb blended = At(shot, 5, 5);
        // Alpha 128 is about one half: over white the red pixel becomes about (255, 127, 127),
        // over the button face about (136, 26, 43). The tolerance of 2 absorbs rounding, as
        // 128/255 is slightly more than a half.
        QVERIFY(qAbs(qRed(blended) - (255 + qRed(under)) / 2) <= 2);
        QVERIFY(qAbs(qGreen(blended) - qGreen(under) / 2) <= 2);
        QVERIFY(qAbs(qBlue(blended) - qBlue(under) / 2) <= 2);
    }

    void largeImageGetsBothBarsAndAButtonFaceCorner()
    {
        const QImage image = CodedImage(512, 512);
        view->SetImage(&image);
        const QImage shot = Shot();
        const int sv = BarExtent(*view), sh = BarExtent(*view);
        QVERIFY(view->verticalBar()->isVisible());
        QVERIFY(view->horizontalBar()->isVisible());
        QCOMPARE(view->viewWidth(), 300 - sv);
        QCOMPARE(view->viewHeight(), 200 - sh);
        // Each bar stops short of the other, which leaves a corner of sv x sh that belongs to
        // neither and must show the button face.
        QCOMPARE(view->verticalBar()->geometry(), QRect(300 - sv, 0, sv, 200 - sh));
        QCOMPARE(view->horizontalBar()->geometry(), QRect(0, 200 - sh, 300 - sv, sh));
        QCOMPARE(At(shot, 300 - sv / 2, 200 - sh / 2), kFace.rgb());
        QCOMPARE(At(shot, 299, 199), kFace.rgb());
        // The last pixel before both bars. With nothing scrolled, view and image coordinates are
        // the same.
        QCOMPARE(At(shot, 300 - sv - 1, 200 - sh - 1), Coded(300 - sv - 1, 200 - sh - 1));
    }

    void wideShortImageGetsOnlyTheHorizontalBar()
    {
        // 400 exceeds the width of 300, but 150 still fits the height after the horizontal bar has
        // taken its share, so the second bar must not follow from the first.
        const QImage image = CodedImage(400, 150);
        view->SetImage(&image);
        const QImage shot = Shot();
        const int sh = BarExtent(*view);
        QVERIFY(view->verticalBar()->isHidden());
        QVERIFY(view->horizontalBar()->isVisible());
        QCOMPARE(view->viewWidth(), 300);
        QCOMPARE(view->viewHeight(), 200 - sh);
        QCOMPARE(view->horizontalBar()->geometry(), QRect(0, 200 - sh, 300, sh));
        QCOMPARE(At(shot, 299, 149), Coded(299, 149));
        QCOMPARE(At(shot, 299, 150), kFace.rgb()); // below the image
    }

    void pagesLinesAndEndsScrollTheImage()
    {
        const QImage image = CodedImage(512, 512);
        view->SetImage(&image);
        Shot();
        QScrollBar* v = view->verticalBar();
        QScrollBar* h = view->horizontalBar();
        const int viewH = view->viewHeight(), viewW = view->viewWidth();

        // A page is the visible height. It fits into the range of 512 - viewH without being cut
        // off, so the offset equals viewH exactly.
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(view->verticalOffset(), viewH);
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(view->verticalOffset(), 0);

        // A line is one pixel, and 600 of them are more than the range holds, so the offset has to
        // stop at the end instead of running on.
        for (int i = 0; i < 600; ++i)
            v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(view->verticalOffset(), 512 - viewH);
        QCOMPARE(v->value(), 512 - viewH);

        h->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(view->horizontalOffset(), 512 - viewW);
        QImage shot = Shot();
        // Both bars stand at their ends here, the vertical one still from the line steps above, so
        // the view shows the image's bottom right part.
        QCOMPARE(At(shot, 0, 0), Coded(512 - viewW, 512 - viewH));
        QCOMPARE(At(shot, viewW - 1, viewH - 1), Coded(511, 511));

        h->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(view->horizontalOffset(), 0);
        h->setSliderPosition(77); // dragging the thumb
        QCOMPARE(view->horizontalOffset(), 77);
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(view->horizontalOffset(), 76);
        shot = Shot();
        QCOMPARE(At(shot, 0, 0), Coded(76, 512 - viewH));
    }

    void checkerboardStaysAtTheControlsTopLeftWhileScrolling()
    {
        QImage image(512, 512, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        view->SetBackground(int32_t(PreviewBackground::Check));
        view->SetImage(&image);
        Shot();
        // One line down is enough to tell: a board tied to the image would show its row 8 at row 7
        // of the view and swap the colours there.
        view->verticalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        view->horizontalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QVERIFY(view->horizontalOffset() > 0);
        const QImage shot = Shot();
        // The values lie on both sides of the square border at 8 and the tile border at 16, with
        // one point further in.
        for (int y : {0, 7, 8, 15, 16, 100})
            for (int x : {0, 7, 8, 15, 16, 101})
                QCOMPARE(At(shot, x, y), CheckAt(x, y));
        QCOMPARE(At(shot, 0, 0), qRgb(255, 255, 255));
    }

    void smallImageAfterAScrolledLargeOneStartsAtItsTopLeft()
    {
        const QImage large = CodedImage(512, 512);
        view->SetImage(&large);
        Shot();
        // Both offsets must be above zero first, or the zeros expected after the small image would
        // prove nothing.
        view->verticalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        view->horizontalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QVERIFY(view->verticalOffset() > 0 && view->horizontalOffset() > 0);

        const QImage small = CodedImage(64, 64);
        view->SetImage(&small);
        const QImage shot = Shot();
        QCOMPARE(view->verticalOffset(), 0);
        QCOMPARE(view->horizontalOffset(), 0);
        QCOMPARE(At(shot, 0, 0), Coded(0, 0));
        QCOMPARE(At(shot, 63, 63), Coded(63, 63));
        QVERIFY(view->verticalBar()->isHidden());
    }

    void resizingRechoosesTheBars()
    {
        const QImage image = CodedImage(400, 150);
        view->SetImage(&image);
        view->horizontalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        // The range is 400 - 300 = 100.
        QCOMPARE(view->horizontalOffset(), 100);
        // At 420 the 400 pixel width fits, so the bar must go, the old offset of 100 must fall to
        // 0 and the bar's height must return to the view.
        view->resize(420, 200);
        Shot();
        QVERIFY(view->horizontalBar()->isHidden());
        QCOMPARE(view->horizontalOffset(), 0);
        QCOMPARE(view->viewHeight(), 200);
    }
};

// The class stands in a .cpp file, so the moc output with its meta-object has to be included after
// it.
QTEST_MAIN(ImageViewPaintTest)
#include "imageview_paint_test.moc"
