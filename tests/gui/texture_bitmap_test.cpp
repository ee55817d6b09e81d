// Decoded textures as Qt images over their own memory, and their export
// through the image encoders read back pixel for pixel.

#include "common/ByteReader.h"
#include "common/Diagnostics.h"
#include "platform/ImageEncoders.h"
#include "platform/TextureBitmap.h"
#include "tests/support/qt/DecodeTextureBitmap.h"
#include "writer/TextureWriter.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

using namespace vm;

namespace {

// Pixels and container get the same width and height, so the picture fills the texture exactly.
// The variant character selects the encoding; the tests here use '1', '3' and '5'.
std::vector<uint8_t> SampleContainer(SamplePicture kind, char variant, uint16_t width, uint16_t height)
{
    TextureContainerOptions options;
    options.variant = variant;
    options.streamFlags = 0x1F;
    return EncodeTexture(MakeSamplePicture(kind, width, height), width, height, options);
}

// A file that cannot be read gives a null image, which stays null through the conversion, so the
// caller's size comparison fails. Converting to ARGB32 evens out the layouts the different readers
// return.
QImage ReadBack(const QString& path)
{
    QImageReader reader(path);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each slot builds its own textures, so the tests share no state and can run singly.
class TextureBitmapTest : public QObject {
    Q_OBJECT

private slots:
    void wrapsThePixelMemoryWithoutCopying()
    {
        // Three pixels by two rows at 4 bytes each: 24 bytes.
        auto pixels = ByteBuffer::Zeroed(3 * 2 * 4);
        QVERIFY(pixels);
        // In memory the bytes are 20 40 FF 80, which a little-endian machine reads back as the
        // QRgb 0x80FF4020.
        StoreLE32(pixels->data(), 0x80FF4020); // blue 0x20, green 0x40, red 0xFF, alpha 0x80
        std::unique_ptr<QImage> image = CreateTextureBitmap(pixels->data(), 3, 2);
        QVERIFY(image);
        QCOMPARE(image->format(), QImage::Format_ARGB32);
        QCOMPARE(image->size(), QSize(3, 2));
        // 3 pixels of 4 bytes, with no padding between rows.
        QCOMPARE(image->bytesPerLine(), qsizetype(12));
        QCOMPARE(image->pixel(0, 0), QRgb(0x80FF4020));
        // Non-const access must not detach into a copy.
        QCOMPARE(static_cast<const void*>(image->bits()), static_cast<const void*>(pixels->data()));
        // Byte 20 is row 1 (12 bytes) plus column 2 (8 bytes), the last pixel. It is written after
        // the image was made, so the image shows it only if both use the same memory.
        StoreLE32(pixels->data() + 20, 0xFF00FF00);
        QCOMPARE(image->pixel(2, 1), QRgb(0xFF00FF00));

        // A zero width or height gives a null pointer, not an empty image.
        QVERIFY(!CreateTextureBitmap(pixels->data(), 0, 2));
        QVERIFY(!CreateTextureBitmap(pixels->data(), 3, 0));
    }

    void decodedTextureKeepsImageAndPixelsTogether()
    {
        const std::vector<uint8_t> entry = SampleContainer(SamplePicture::Logo, '5', 32, 16);
        DecodedTexture texture = test::DecodeTextureBitmap(entry);
        QVERIFY(!texture.empty());
        QCOMPARE(texture.bitmap->size(), QSize(32, 16));
        QCOMPARE(static_cast<const void*>(texture.bitmap->constBits()),
            static_cast<const void*>(texture.pixels.data()));

        // The plain decoder, run on the same entry, is the reference. Comparing byte arrays checks
        // the length as well as the content.
        const auto core = DecodeTexture(entry);
        QVERIFY(core.ok());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(texture.bitmap->constBits()), int(texture.pixels.size())),
            QByteArray(reinterpret_cast<const char*>(core.image.pixels.data()), int(core.image.pixels.size())));

        // Moving keeps the image over the same memory.
        const void* memory = texture.pixels.data();
        // The address was noted first, because the moved-from texture no longer vouches for it.
        DecodedTexture moved = std::move(texture);
        QCOMPARE(static_cast<const void*>(moved.bitmap->constBits()), memory);
        QCOMPARE(static_cast<const void*>(moved.pixels.data()), memory);
        // Assigning over a texture that still holds an image must replace image and pixels as a
        // pair.
        moved = test::DecodeTextureBitmap(SampleContainer(SamplePicture::Shapes, '1', 8, 8));
        QCOMPARE(static_cast<const void*>(moved.bitmap->constBits()), static_cast<const void*>(moved.pixels.data()));

        // Failed and empty decodes give neither image nor pixels.
        std::string messages;
        const DiagnosticSink previous = SetDiagnosticSink([&](std::string_view text) { messages += text; });
        std::vector<uint8_t> bad = entry;
        bad[0] = 'X';
        // The first input fails on its changed signature. The second has a good signature but ends
        // after its 8 bytes, before any dimensions. Their order gives the order of the two
        // messages expected below.
        for (const auto& failing : {bad, std::vector<uint8_t> {'A', 'T', 'E', 'X', 'D', 'X', 'T', '1'}}) {
            DecodedTexture none = test::DecodeTextureBitmap(failing);
            QVERIFY(none.empty());
            QVERIFY(none.pixels.empty());
        }
        // Put back before the comparison: a failed QCOMPARE returns at once, and the sink refers
        // to the local string.
        SetDiagnosticSink(previous);
        QCOMPARE(messages, std::string("File NOT an ATEX/ATTX file!\nBlockCount zero\n"));
    }

    void findsEncodersByExactMimeType()
    {
        for (const char* mime : {"image/png", "image/bmp", "image/jpeg", "image/tiff"}) {
            QByteArray format;
            const int index = FindEncoderByMimeType(mime, &format);
            QVERIFY2(index >= 0, mime);
            // The index counts in Qt's own list of writable MIME types.
            QCOMPARE(QImageWriter::supportedMimeTypes().at(index), QByteArray(mime));
            QVERIFY(!format.isEmpty());
        }
        // Case matters, and an unknown or empty type gives -1. The preset text shows that a failed
        // search leaves the output argument alone.
        for (const char* mime : {"IMAGE/PNG", "image/x-none", ""}) {
            QByteArray format = "untouched";
            QCOMPARE(FindEncoderByMimeType(mime, &format), -1);
            QCOMPARE(format, QByteArray("untouched"));
        }
    }

    // Qt Test runs the slot of the same name without _data once for each row. The match column
    // selects how strictly the pixels are compared there.
    void exportsReadBackExactly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<char>("variant");
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("match");
        // Translucent pictures where the format keeps alpha; opaque ones for
        // BMP (24 bit) and JPEG (lossy). TIFF stores alpha premultiplied, so
        // translucent pixels come back as the same premultiplied colour.
        QTest::newRow("png") << "logo.png" << '5' << int(SamplePicture::Logo) << "exact";
        QTest::newRow("tiff opaque") << "shapes.tif" << '1' << int(SamplePicture::Shapes) << "exact";
        // The upper-case extension here and in the last row must be accepted like the lower-case
        // ones.
        QTest::newRow("tiff translucent") << "logo.TIFF" << '3' << int(SamplePicture::Logo) << "premultiplied";
        QTest::newRow("bmp") << "gradient.bmp" << '1' << int(SamplePicture::Gradient) << "rgb";
        QTest::newRow("jpeg") << "gradient.jpeg" << '5' << int(SamplePicture::Gradient) << "lossy";
        QTest::newRow("jpg") << "gradient.JPG" << '1' << int(SamplePicture::Gradient) << "lossy";
    }

    void exportsReadBackExactly()
    {
        QFETCH(QString, file);
        QFETCH(char, variant);
        QFETCH(int, picture);
        QFETCH(QString, match);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const DecodedTexture texture
            = test::DecodeTextureBitmap(SampleContainer(SamplePicture(picture), variant, 64, 48));
        QVERIFY(!texture.empty());
        const QString path = dir.filePath(file);
        QVERIFY(ExportTextureImage(*texture.bitmap, path.toStdString()));

        QImage back = ReadBack(path);
        QImage expected = texture.bitmap->copy();
        QCOMPARE(back.size(), expected.size());
        // Premultiplying rounds away colour at low alpha: at alpha 1, reds of 200 and 255 both
        // become 1. Both images are converted so that they lose the same detail.
        if (match == "premultiplied") {
            back = back.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            expected = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        // Stays 0 for the exact and premultiplied rows, which skip the sum. For a 64 x 48 picture
        // the limit below is 4 * 64 * 48 * 3 = 36,864.
        long totalError = 0;
        for (int y = 0; y < back.height(); ++y) {
            for (int x = 0; x < back.width(); ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = back.pixel(x, y);
                if (match == "exact" || match == "premultiplied") {
                    QCOMPARE(got, want);
                    continue;
                }
                // The error below leaves alpha out, so the source has to be opaque for these rows.
                QCOMPARE(qAlpha(want), 255);
                // Wanting (100, 50, 200) and getting (98, 53, 200) gives 2 + 3 + 0 = 5.
                const int error = std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want))
                    + std::abs(qBlue(got) - qBlue(want));
                if (match == "rgb")
                    QCOMPARE(error, 0);
                totalError += error;
            }
        }
        // JPEG: a mean error of at most 4 per channel on a smooth gradient.
        QVERIFY(totalError <= 4L * back.width() * back.height() * 3);
    }

    void exportRefusesWhatItCannotWrite()
    {
        QTemporaryDir dir;
        const DecodedTexture texture = test::DecodeTextureBitmap(SampleContainer(SamplePicture::Logo, '5', 8, 8));
        QVERIFY(!texture.empty());
        // Only the file name's last extension counts: .raw hides the .png before it, and a dot in
        // the folder's name is no extension. A refusal must leave no file behind.
        for (const char* name : {"noextension", "picture.gif", "picture.png.raw", "folder.png/picture"}) {
            const QString path = dir.filePath(name);
            QVERIFY2(!ExportTextureImage(*texture.bitmap, path.toStdString()), name);
            QVERIFY(!QFile::exists(path));
        }
        // Both paths end in a supported extension, so the causes here are the null image and the
        // folder that does not exist, which the export does not create.
        QVERIFY(!ExportTextureImage(QImage(), dir.filePath("empty.png").toStdString()));
        QVERIFY(!ExportTextureImage(*texture.bitmap, dir.filePath("missing/dir/picture.png").toStdString()));
    }
};

// The generated moc file has to be included here, because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TextureBitmapTest)
#include "texture_bitmap_test.moc"
