// The status label's dropped background picture, its painting over it, and
// its own copy of the font.

#include "browser/CStatusLabel.h"
#include "browser/CVellumarkDlg.h"
#include "tests/support/TestFiles.h"

#include <QMimeData>
#include <QtTest>

using namespace vm;

namespace {

// Delivers both events with sendEvent, which returns only after the target has handled them, so a
// caller can check the label straight after the call.
void Drop(QWidget& target, const QStringList& paths)
{
    // The two events keep only a pointer to this object, so it has to outlive both sendEvent
    // calls.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.push_back(QUrl::fromLocalFile(p));
    mime.setUrls(urls);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
}

} // namespace

// Every test makes its own label, but dir_ is shared by all of them, so each picture needs a file
// name that no other test uses.
class StatusLabelDropTest : public QObject {
    Q_OBJECT

    test::TempDir dir_;

    // The format is handed to save() instead of being taken from the name, which lets a caller
    // store BMP data in a file called .png.
    QString Picture(const QString& name, QColor colour, const char* format = "BMP")
    {
        const QString path = QString::fromStdString((dir_.path() / name.toStdString()).string());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        image.save(path, format);
        return path;
    }

    // Calls PreSubclassWindow by hand, with the template style and an empty text. The fixed size
    // of 200 x 20 puts the sampled point (195, 10) near the right edge, at half height.
    std::unique_ptr<CStatusLabel> Label()
    {
        auto label = std::make_unique<CStatusLabel>();
        label->PreSubclassWindow(kStatusLabelTemplateStyle, QString());
        label->resize(200, 20);
        return label;
    }

private slots:
    void oneBitmapFileBecomesTheBackgroundWhateverTheCaseOfItsExtension()
    {
        auto label = Label();
        QVERIFY(label->acceptDrops());
        Drop(*label, {Picture("back.BMP", Qt::red)});
        QVERIFY(label->hasBackBitmap());
        QCOMPARE(label->backBitmapSize(), QSize(4, 4));

        // Stretched over the whole control; the text's line sits on a band of
        // the background colour.
        const QColor back = label->palette().color(QPalette::Button);
        // A single letter keeps the text's band short, so x = 195 shows the picture while (0, 0)
        // lies in the band. The picture has one colour, so stretching cannot blend it into another
        // red.
        label->SetLabelText("X");
        const QImage shot = label->grab().toImage();
        QCOMPARE(shot.pixelColor(195, 10), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(0, 0), back);
    }

    // All four drops go to the same label, and the check comes once, after the last.
    void otherDropsChangeNothing()
    {
        auto label = Label();
        const QString bmp = Picture("a.bmp", Qt::blue);
        Drop(*label, {bmp, Picture("b.bmp", Qt::green)}); // two files
        Drop(*label, {Picture("c.png", Qt::green, "PNG")});
        Drop(*label, {Picture("bmp-inside.png", Qt::green, "BMP")}); // a bitmap under another name
        QFile broken(QString::fromStdString((dir_.path() / "broken.bmp").string()));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("BM not really");
        // Closing writes the buffered bytes to disk before the label is given the file.
        broken.close();
        Drop(*label, {broken.fileName()});
        QVERIFY(!label->hasBackBitmap());
        const QImage shot = label->grab().toImage();
        QCOMPARE(shot.pixelColor(195, 10), label->palette().color(QPalette::Button));
    }

    void keepsItsOwnCopyOfANewFont()
    {
        auto label = Label();
        QFont big = label->font();
        // Ten points more make the new font differ from the label's first one, so the comparison
        // below cannot pass on the old font.
        big.setPointSize(big.pointSize() + 10);
        label->setFont(big);
        QCOMPARE(label->labelFont(), big);
        QCOMPARE(label->templateStyle(), kStatusLabelTemplateStyle);
    }
};

QTEST_MAIN(StatusLabelDropTest)
#include "statuslabel_drop_test.moc"
