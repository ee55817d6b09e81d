// The image view's additions: zoom by wheel, keys and fit (sharp squares
// when enlarged, smooth when reduced, bars that follow the zoomed size),
// channel views, the pixel under the pointer and the clipboard copy.

#include "preview/CImagePreviewStatic.h"
#include "preview/model/ImageCommands.h"

#include <QClipboard>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QtTest>

using namespace vm;

namespace {

// Shows wherever the view paints neither image nor brush, and marks the edge of the zoomed image.
const QColor kFace(0x12, 0x34, 0x56);

QRgb Coded(int x, int y) { return qRgba(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16 + 8, 255); }

// As every pixel differs from its neighbours, a sample taken one texel off is noticed.
QImage CodedImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, Coded(x, y));
    return image;
}

// Sends one wheel event with Ctrl held; a delta of 120 is one notch of a common wheel. sendEvent
// returns after the view has handled it, so the new zoom can be checked at once.
void CtrlWheel(QWidget* w, QPoint at, int delta)
{
    QWheelEvent event(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Each test works on its own 300 x 200 view, driven by commands, wheel events or keys, and then
// checks both the reported state, such as zoom and offsets, and the painted pixels.
class ImageViewZoomTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CImagePreviewStatic> view;

    QImage Shot() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb At(const QImage& shot, int x, int y) { return shot.pixel(x, y) | 0xFF000000u; }

private slots:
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

    void enlargingDrawsEveryTexelAsASharpSquare()
    {
        const QImage image = CodedImage(6, 8);
        view->SetImage(&image);
        QCOMPARE(view->zoom(), 1.0);
        // Each step adds one whole factor here: 1, 2, 3, 4.
        view->RunCommand(ID_IMAGE_ZOOMIN);
        view->RunCommand(ID_IMAGE_ZOOMIN);
        view->RunCommand(ID_IMAGE_ZOOMIN);
        QCOMPARE(view->zoom(), 4.0);
        const QImage shot = Shot();
        // At 400 % the 6 x 8 image covers 24 x 32 pixels. Integer division finds the texel: (7, 5)
        // must show texel (1, 1). Any smoothing would change the pixels at the borders of the
        // squares.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 24; ++x)
                QCOMPARE(At(shot, x, y), Coded(x / 4, y / 4));
        QCOMPARE(At(shot, 24, 0), kFace.rgb());
        QCOMPARE(At(shot, 0, 32), kFace.rgb());
        QVERIFY(view->verticalBar()->isHidden());
    }

    void reducingIsSmooth()
    {
        // Alternating black and white columns average to grey at 50 %.
        QImage image(64, 64, QImage::Format_ARGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        view->SetImage(&image);
        // Each shown pixel covers one black and one white column, so it averages to about 128.
        // Picking the nearest column would give 0 or 255 and miss the tolerance of 20.
        view->ZoomTo(0.5, QPoint(0, 0));
        const QImage shot = Shot();
        for (int x : {0, 5, 30})
            QVERIFY2(qAbs(qRed(At(shot, x, 10)) - 128) < 20, qPrintable(QString::number(qRed(At(shot, x, 10)))));
        // 64 pixels at half size end at column 31.
        QCOMPARE(At(shot, 32, 10), kFace.rgb());
    }

    void ctrlWheelZoomsAtThePointerAndTheBarsFollow()
    {
        const QImage image = CodedImage(512, 512);
        view->SetImage(&image);
        Shot();
        const QPoint pointer(100, 80);
        // At 100 % and unscrolled, the point in the view is also the pixel in the image.
        const QString before = view->PixelTextAt(pointer);
        QVERIFY(before.startsWith("Pixel 100, 80\n"));
        CtrlWheel(view.get(), pointer, 120);
        QCOMPARE(view->zoom(), 2.0);
        // Just the first line is compared, since the last one names the zoom and changes with it.
        // The pixel stays put because the view scrolls as it zooms: at 200 % pixel 100 starts at
        // 200, so the offset must grow by about 100.
        QCOMPARE(view->PixelTextAt(pointer).section('\n', 0, 0), before.section('\n', 0, 0));
        // Half a notch does nothing until the other half comes.
        CtrlWheel(view.get(), pointer, 60);
        QCOMPARE(view->zoom(), 2.0);
        CtrlWheel(view.get(), pointer, 60);
        QCOMPARE(view->zoom(), 3.0);
        QCOMPARE(view->PixelTextAt(pointer).section('\n', 0, 0), before.section('\n', 0, 0));
        const QImage shot = Shot();
        QCOMPARE(At(shot, pointer.x(), pointer.y()), Coded(100, 80));
        // The bars range over the zoomed image by the usual rules.
        QCOMPARE(view->verticalBar()->maximum(), 3 * 512 - view->viewHeight());
        QCOMPARE(view->horizontalBar()->maximum(), 3 * 512 - view->viewWidth());
        QCOMPARE(view->verticalBar()->pageStep(), view->viewHeight());
        // Two notches back in one event, from 3 to 1.
        CtrlWheel(view.get(), pointer, -240);
        QCOMPARE(view->zoom(), 1.0);
        // Without Ctrl the wheel still scrolls.
        QWheelEvent plain(QPointF(pointer), QPointF(view->mapToGlobal(pointer)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Read before the plain event, because zooming back has moved the offset too.
        const int offset = view->verticalOffset();
        QApplication::sendEvent(view.get(), &plain);
        QCOMPARE(view->zoom(), 1.0);
        QVERIFY(view->verticalOffset() > offset);
    }

    void keysZoomFitAndChooseChannels()
    {
        QImage image(64, 32, QImage::Format_ARGB32);
        image.fill(qRgba(200, 100, 50, 128));
        view->SetBackground(int32_t(PreviewBackground::White));
        view->SetImage(&image);
        view->setFocus();
        // Ctrl with the plain equals key counts as zoom in, as on keyboards where plus needs
        // Shift; the next click sends the shifted form.
        QTest::keyClick(view.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 2.0);
        QTest::keyClick(view.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view->zoom(), 3.0);
        QTest::keyClick(view.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 2.0);
        QTest::keyClick(view.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 1.0);
        // Fit: 300 x 200 holds 64 x 32 four times over, and follows a resize.
        QTest::keyClick(view.get(), Qt::Key_F);
        QVERIFY(view->fitToWindow());
        Shot();
        // The width is the limit: 300 / 64 is 4.69 and 200 / 32 is 6.25, and the smaller one is
        // rounded down to a whole factor.
        QCOMPARE(view->zoom(), 4.0);
        view->resize(600, 400);
        Shot();
        // 600 / 64 is 9.375, so 9. No key was pressed in between: the fit is worked out again from
        // the new size.
        QCOMPARE(view->zoom(), 9.0);
        QTest::keyClick(view.get(), Qt::Key_F);
        QVERIFY(!view->fitToWindow());

        // The single channel and alpha views show a grey of that value. Rgb shows the stored
        // colour unblended, although alpha is 128.
        const struct {
            Qt::Key key;
            ImageChannels channels;
            QRgb shown; // at (0, 0), over white where alpha shows
        } keys[] = {
            {Qt::Key_C, ImageChannels::Rgb, qRgb(200, 100, 50)},
            {Qt::Key_A, ImageChannels::Alpha, qRgb(128, 128, 128)},
            {Qt::Key_R, ImageChannels::Red, qRgb(200, 200, 200)},
            {Qt::Key_G, ImageChannels::Green, qRgb(100, 100, 100)},
            {Qt::Key_B, ImageChannels::Blue, qRgb(50, 50, 50)},
        };
        // Each key differs from the view shown before it, as pressing the same key twice would go
        // back to Rgba. The loop ends on Blue, which the next click relies on.
        for (const auto& k : keys) {
            QTest::keyClick(view.get(), k.key);
            QCOMPARE(view->channels(), k.channels);
            QCOMPARE(At(Shot(), 0, 0), k.shown);
        }
        // The key of the channels shown returns to all of them.
        QTest::keyClick(view.get(), Qt::Key_B);
        QCOMPARE(view->channels(), ImageChannels::Rgba);
        const QRgb blended = At(Shot(), 0, 0);
        // With all channels back, alpha 128 blends again: red 200 over white gives about 227.
        QVERIFY(qAbs(qRed(blended) - (200 + 255) / 2) <= 2);
        QTest::keyClick(view.get(), Qt::Key_A);
        QTest::keyClick(view.get(), Qt::Key_N);
        QCOMPARE(view->channels(), ImageChannels::Rgba);
    }

    void aNewImageStartsAtActualSizeKeepingTheChannels()
    {
        const QImage large = CodedImage(512, 512);
        view->SetImage(&large);
        // Two notches give 300 %, and keeping the pixel under (150, 100) in place scrolls the
        // view, so that the offsets have something to lose.
        CtrlWheel(view.get(), QPoint(150, 100), 240);
        view->SetChannels(ImageChannels::Red);
        QVERIFY(view->horizontalOffset() > 0);
        const QImage small = CodedImage(20, 20);
        view->SetImage(&small);
        QCOMPARE(view->zoom(), 1.0);
        QCOMPARE(view->horizontalOffset(), 0);
        QCOMPARE(view->verticalOffset(), 0);
        QCOMPARE(view->channels(), ImageChannels::Red);
        // The red of pixel (19, 0) is 19, and the Red view shows it as grey.
        QCOMPARE(At(Shot(), 19, 0), qRgb(19, 19, 19));
    }

    void tooltipNamesThePixelAndCopyKeepsAlpha()
    {
        QImage image(16, 8, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 40));
        image.setPixel(5, 3, qRgba(200, 100, 50, 0));
        view->SetTextureVariant("DDS DXT5");
        view->SetImage(&image);
        view->ZoomTo(4, QPoint(0, 0));
        Shot();
        // At 400 % the point (21, 13) divides to pixel (5, 3). Its colour is reported as stored,
        // although alpha 0 makes it invisible.
        QCOMPARE(view->PixelTextAt(QPoint(21, 13)),
            QString("Pixel 5, 3\nR 200  G 100  B 50  A 0\n16 x 8 DDS DXT5, 400 %"));
        // 16 x 8 at 400 % ends at column 63 and row 31, so both points are the first ones outside
        // and get no text.
        QCOMPARE(view->PixelTextAt(QPoint(64, 0)), QString());
        QCOMPARE(view->PixelTextAt(QPoint(0, 32)), QString());

        // The decoded image goes to the clipboard whatever channels are shown.
        view->SetChannels(ImageChannels::Alpha);
        // Ctrl makes the difference: C alone would choose the Rgb view.
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(16, 8));
        QVERIFY(copied.hasAlphaChannel());
        QCOMPARE(copied.pixel(0, 0), qRgba(10, 20, 30, 40));
        // Colour is left out here, because a fully transparent pixel can lose it on the way
        // through a premultiplied format.
        QCOMPARE(qAlpha(copied.pixel(5, 3)), 0);
    }
};

QTEST_MAIN(ImageViewZoomTest)
#include "imageview_zoom_test.moc"
