// The export commands: the dialog they ask, the file name they end with, the
// formats written (read back by Qt's image readers), the overwrite rules,
// and that cancelling or a failing write leaves nothing behind.

#include "archive/ContentType.h"
#include "platform/SaveFileDialog.h"
#include "preview/Exports.h"
#include "tests/support/TestFiles.h"
#include "tests/support/qt/ScriptedSaveFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstdlib>
#include <functional>

using namespace vm;

namespace {

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

QImage TestImage()
{
    // A smooth opaque gradient (JPEG keeps it close) and one half-transparent
    // pixel, 40 x 24.
    QImage image(40, 24, QImage::Format_ARGB32);
    // The factors keep each channel below 256 at the far corner: x = 39, y = 23 gives red 234,
    // green 230 and blue 248, so nothing wraps and the gradient stays smooth.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgba(x * 6, y * 10, (x + y) * 4, 255));
    // Set after the loop, which would otherwise paint it opaque again. It is the one pixel that
    // shows whether a format keeps alpha, and the colour samples in the format test stay away from
    // it.
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    return image;
}

QStringList Files(const QString& folder)
{
    // Hidden files are listed too, so a leftover whose name starts with a dot still counts.
    // Subfolders are not entered or listed, and the order by name makes whole lists comparable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Only the content type is stored; all other fields keep their defaults, so a raw export in these
// tests can depend on nothing else in the entry but its type.
ArchiveEntry EntryOf(int32_t type)
{
    ArchiveEntry e;
    StoreContentType(e, type);
    return e;
}

#ifdef _WIN32
// Windows has no file size limit that a process sets itself: the Windows test
// stage runs the case again in a Wine process that has one, named in
// VELLUMARK_TEST_FILE_SIZE_LIMIT.
class FileSizeLimit {
public:
    // Ignores its argument, since the limit is already set on the process from outside. The class
    // exists here so that the tests compile the same on both platforms.
    explicit FileSizeLimit(long long) {}
    // Only the presence of the variable counts; its value is not read.
    static bool Available() { return std::getenv("VELLUMARK_TEST_FILE_SIZE_LIMIT") != nullptr; }
};
#else
// Files may grow to `bytes` while alive; writing past it fails (EFBIG)
// instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Must come before the limit is lowered: the default action of SIGXFSZ ends the process,
        // while with the signal ignored the write returns an error that the export can handle.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit goes first, so there is no moment when it is still
        // low and the old signal handler is already back.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    static bool Available() { return true; }

private:
    // Both members hold what the process had before the constructor ran. The limit and the handler
    // belong to the whole process, so two overlapping objects would have to end in reverse order
    // of creation.
    rlimit previous_ {};
    void (*previousHandler_)(int) = nullptr;
};
#endif

} // namespace

// Qt Test runs a slot once per row of the table that the slot with the same name plus "_data"
// fills, and QFETCH finds a column by its name and type, so both must match. Cases that write
// files make their own temporary folder and dialog, so they do not depend on the order they run
// in.
class ExportFilesTest : public QObject {
    Q_OBJECT

private slots:
    void imageExportWritesTheChosenFormat_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("readerFormat");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("PNG") << 1 << "41_ATEXDXT5.png" << QByteArray("png") << true;
        QTest::newRow("Bitmap") << 2 << "41_ATEXDXT5.bmp" << QByteArray("bmp") << true;
        QTest::newRow("Jpeg") << 3 << "41_ATEXDXT5.jpg" << QByteArray("jpeg") << false;
        QTest::newRow("Tiff") << 4 << "41_ATEXDXT5.tiff" << QByteArray("tiff") << true;
        // Filter indexes count from 1 and there are four filters, so 9 matches none of them and
        // the export has to fall back to PNG.
        QTest::newRow("unknown index is PNG") << 9 << "41_ATEXDXT5.png" << QByteArray("png") << true;
    }

    void imageExportWritesTheChosenFormat()
    {
        QFETCH(int, filterIndex);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, readerFormat);
        QFETCH(bool, lossless);
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        dialog.filterIndex = filterIndex;
        const QImage image = TestImage();
        ExportImage(nullptr, &image, QStringLiteral("41_ATEXDXT5"), dialog);

        // QCOMPARE leaves the test function when it fails, so the index 0 below is not reached
        // with an empty list.
        QCOMPARE(dialog.requests.size(), size_t(1));
        const SaveFileRequest& asked = dialog.requests[0];
        QCOMPARE(asked.fileName, QString("41_ATEXDXT5"));
        // The request starts on the first filter in each row; the row's own index is what the
        // scripted user answers with, not what the export proposes.
        QCOMPARE(asked.filterIndex, 1);
        QVERIFY(asked.overwritePrompt);
        QCOMPARE(asked.filters.size(), size_t(4));
        QCOMPARE(asked.filters[0], std::make_pair(QString("PNG (.png)"), QString("*.png")));
        QCOMPARE(asked.filters[3], std::make_pair(QString("Tiff (.tiff)"), QString("*.tiff")));

        QCOMPARE(Files(dialog.folder), QStringList {fileName});
        QImageReader reader(QDir(dialog.folder).filePath(fileName));
        // Asked before read(), because format() describes an image that the reader can still read.
        QCOMPARE(reader.format(), readerFormat);
        // Readers choose their own pixel format, so the result is brought to the layout of the
        // source image before pixels are compared.
        const QImage back = reader.read().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back.size(), image.size());
        // Points inside the gradient and at its far corner. For example (17, 3) was painted with
        // red 102, green 30 and blue 80.
        for (auto [x, y] : {std::pair {5, 5}, {39, 23}, {17, 3}}) {
            const QRgb want = image.pixel(x, y), got = back.pixel(x, y);
            // Lossless formats must match exactly. JPEG may be off by 40 in each channel, so a red
            // of 102 passes from 62 to 142.
            const int tolerance = lossless ? 0 : 40;
            QVERIFY2(qAbs(qRed(want) - qRed(got)) <= tolerance && qAbs(qGreen(want) - qGreen(got)) <= tolerance
                    && qAbs(qBlue(want) - qBlue(got)) <= tolerance,
                qPrintable(QString::number(got, 16)));
        }
        // Alpha is checked only for PNG and TIFF. JPEG cannot store it, and the bitmap row makes
        // no claim about it.
        if (readerFormat == "png" || readerFormat == "tiff")
            QCOMPARE(qAlpha(back.pixel(0, 0)), 128);
    }

    void extensionIsAppendedWhenItDiffers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("written");
        // A name is kept only when it already ends in the chosen filter's extension, compared with
        // case. "tree.PNG" under filter 1 therefore becomes "tree.PNG.png", and "tree.png" under
        // filter 3 becomes "tree.png.jpg".
        QTest::newRow("kept") << "tree.png" << 1 << "tree.png";
        QTest::newRow("case differs") << "tree.PNG" << 1 << "tree.PNG.png";
        QTest::newRow("other filter") << "tree.png" << 3 << "tree.png.jpg";
        // The dot in the folder name must not be taken for the start of an extension, or the file
        // would be written without one.
        QTest::newRow("dot only in a folder") << "maps.old/tree" << 1 << "maps.old/tree.png";
    }

    void extensionIsAppendedWhenItDiffers()
    {
        QFETCH(QString, typed);
        QFETCH(int, filterIndex);
        QFETCH(QString, written);
        test::TempDir dir;
        // The last row types a path into this folder, and the export is not expected to create
        // folders. For the other rows it is just an empty folder that Files() does not list.
        QDir(Q(dir.path())).mkdir("maps.old");
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        dialog.typedName = typed;
        dialog.filterIndex = filterIndex;
        const QImage image = TestImage();
        ExportImage(nullptr, &image, QStringLiteral("7_ATTXDXT1"), dialog);
        QVERIFY(QFile::exists(QDir(dialog.folder).filePath(written)));
        // Together with the check above, this shows that the expected name is the only file: no
        // second one was left under the name as typed.
        QCOMPARE(Files(dialog.folder).size() + Files(dialog.folder + "/maps.old").size(), qsizetype(1));
    }

    // The column "asked" is true exactly where "existing" is the name with the extension appended.
    // An empty "typed" stands for accepting the proposed name.
    void bothExportsAskAboutTheNameReallyWritten_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("asked");
        // The default name has no extension: the file written (and asked
        // about) is the one with the extension appended.
        QTest::newRow("raw, default name") << false << "" << 1 << "169_ATEXDXT5.raw" << true;
        QTest::newRow("image, default name") << true << "" << 1 << "169_ATEXDXT5.png" << true;
        QTest::newRow("image, other filter") << true << "tree.png" << 3 << "tree.png.jpg" << true;
        // "tree.png" under filter 3 is written as "tree.png.jpg", so the existing "tree.png" is
        // not in danger and no question may come up.
        QTest::newRow("typed name exists, written name does not") << true << "tree.png" << 3 << "tree.png" << false;
        QTest::newRow("raw, typed name exists only without extension") << false << "" << 1 << "169_ATEXDXT5" << false;
    }

    void bothExportsAskAboutTheNameReallyWritten()
    {
        QFETCH(bool, image);
        QFETCH(QString, typed);
        QFETCH(int, filterIndex);
        QFETCH(QString, existing);
        QFETCH(bool, asked);
        test::TempDir dir;
        // Ten equal bytes can't be mistaken for the three bytes of the raw export, so a replaced
        // file is recognised by its content.
        const std::vector<uint8_t> old(10, 'x');
        const std::string existingPath = dir.Write(existing.toStdString(), old);
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        dialog.typedName = typed;
        dialog.filterIndex = filterIndex;
        // The first round declines, so a file that is asked about must survive it.
        dialog.replaceWhenAsked = false;
        const QImage picture = TestImage();
        const uint8_t bytes[] = {1, 2, 3};
        if (image)
            ExportImage(nullptr, &picture, QStringLiteral("169_ATEXDXT5"), dialog);
        else
            ExportRawData(EntryOf(ATEXDXT5), nullptr, bytes, 3, QStringLiteral("169_ATEXDXT5"), dialog);
        QCOMPARE(dialog.overwriteQuestions, asked ? 1 : 0);
        QCOMPARE(test::ReadFileBytes(existingPath), old);
        // After a declined question only the old file is there. Without a question the export went
        // through, and the new file lies beside the old one, which makes two.
        QCOMPARE(Files(dialog.folder).size(), qsizetype(asked ? 1 : 2));

        // Answered with yes, the file is replaced.
        dialog.replaceWhenAsked = true;
        if (image)
            ExportImage(nullptr, &picture, QStringLiteral("169_ATEXDXT5"), dialog);
        else
            ExportRawData(EntryOf(ATEXDXT5), nullptr, bytes, 3, QStringLiteral("169_ATEXDXT5"), dialog);
        // In rows without a question, the second export meets the file made by the first, not the
        // one at existingPath. That file has no reason to change, so it is compared only where it
        // was the target.
        if (asked)
            QVERIFY(test::ReadFileBytes(existingPath) != old);
    }

    // Neither a missing image nor a null QImage may get as far as the dialog, so the user is not
    // asked for a name that nothing could be written to.
    void imageExportNeedsAnImage()
    {
        test::ScriptedSaveFileDialog dialog;
        ExportImage(nullptr, nullptr, QStringLiteral("5_ATEXDXT1"), dialog);
        const QImage null;
        ExportImage(nullptr, &null, QStringLiteral("5_ATEXDXT1"), dialog);
        QVERIFY(dialog.requests.empty());
    }

    // The real file dialog: its own replace question is off (it would be
    // about the typed name), and ours is about the name written; "No" goes
    // back to the dialog.
    void theRealDialogAsksAboutTheWrittenNameAndNoReturnsToIt()
    {
        test::TempDir dir;
        const std::vector<uint8_t> old(5, 'o');
        const std::string existing = dir.Write("169_ATEXDXT5.raw", old);
        QStringList seen;
        int dialogsShown = 0;
        // Answers whatever modal window comes up: the file dialog gets the
        // name typed and accepted (the second time it is cancelled); the
        // question is answered "No".
        std::function<void()> answer = [&] {
            // This may be null while no window is up yet. Both casts then give null, no branch is
            // taken, and the timer below tries again.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* fileDialog = qobject_cast<QFileDialog*>(modal)) {
                ++dialogsShown;
                // The option is a negative one: when DontConfirmOverwrite is set, the dialog's own
                // question is off, so this records "confirm=off".
                seen << QStringLiteral("dialog confirm=%1")
                            .arg(fileDialog->testOption(QFileDialog::DontConfirmOverwrite) ? "off" : "on");
                if (dialogsShown == 1) {
                    // The folder is set before the file is selected, so that the bare name refers
                    // to the temporary folder and meets the existing .raw file there.
                    fileDialog->setDirectory(Q(dir.path()));
                    fileDialog->selectFile(QStringLiteral("169_ATEXDXT5"));
                    // QFileDialog declares accept() as protected, so it is called by name through
                    // the meta-object system.
                    QMetaObject::invokeMethod(fileDialog, "accept");
                } else {
                    QMetaObject::invokeMethod(fileDialog, "reject");
                    // Ends the chain of timers. The lambda captures locals of this test by
                    // reference, so no timer may still be pending when the test returns.
                    return;
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << QStringLiteral("question: ") + box->text();
                box->button(QMessageBox::No)->click();
            }
            // Each run arms the next one, as the windows come up one after the other at times the
            // test can't know.
            QTimer::singleShot(50, answer);
        };
        // Armed before the export starts: the modal windows run their own event loop inside that
        // call, and only a timer can act while it blocks.
        QTimer::singleShot(50, answer);
        QtSaveFileDialog dialog;
        const uint8_t fresh[] = {'n', 'e', 'w'};
        // Declining the question and then cancelling the reopened dialog counts as no export, so
        // the result is false.
        QVERIFY(!ExportRawData(EntryOf(ATEXDXT5), nullptr, fresh, 3, QStringLiteral("169_ATEXDXT5"), dialog));
        QCOMPARE(seen,
            (QStringList {"dialog confirm=off",
                "question: 169_ATEXDXT5.raw already exists.\nDo you want to replace it?", "dialog confirm=off"}));
        QCOMPARE(test::ReadFileBytes(existing), old);
    }

    void theRealDialogAsksAboutTheImageFormatChosenAndYesReplaces()
    {
        // The user picks JPEG in the dialog and types the name without an
        // extension: the question is about the .jpg that will be written, and
        // "Yes" replaces that file (the PNG of the same name stays).
        test::TempDir dir;
        const std::vector<uint8_t> old(5, 'o');
        const std::string existingJpeg = dir.Write("1_ATEXDXT1.jpg", old);
        // Has the same content as the JPEG file but must not change; it would if the question or
        // the write went by the first filter instead of the chosen one.
        const std::string existingPng = dir.Write("1_ATEXDXT1.png", old);
        QStringList seen;
        std::function<void()> answer = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* fileDialog = qobject_cast<QFileDialog*>(modal)) {
                seen << QStringLiteral("dialog");
                fileDialog->setDirectory(Q(dir.path()));
                // The dialog lists a filter as its text followed by the pattern in brackets. The
                // string has to match that entry exactly, otherwise the selection stays on the
                // filter set before.
                fileDialog->selectNameFilter(QStringLiteral("Jpeg (.jpg) (*.jpg)"));
                fileDialog->selectFile(QStringLiteral("1_ATEXDXT1"));
                QMetaObject::invokeMethod(fileDialog, "accept");
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << QStringLiteral("question: ") + box->text();
                box->button(QMessageBox::Yes)->click();
                // After "Yes" no further window is expected, so the chain of timers stops here,
                // before the locals it refers to go away.
                return;
            }
            QTimer::singleShot(50, answer);
        };
        QTimer::singleShot(50, answer);
        QtSaveFileDialog dialog;
        const QImage image = TestImage();
        QVERIFY(ExportImage(nullptr, &image, QStringLiteral("1_ATEXDXT1"), dialog));
        QCOMPARE(seen,
            (QStringList {"dialog", "question: 1_ATEXDXT1.jpg already exists.\nDo you want to replace it?"}));
        const std::vector<uint8_t> written = test::ReadFileBytes(existingJpeg);
        // FF D8 is the marker that starts a JPEG stream, whereas the old file began with 'o'. The
        // size is tested first so that both indexes are valid.
        QVERIFY(written.size() > 2 && written[0] == 0xFF && written[1] == 0xD8); // a JPEG now
        QCOMPARE(test::ReadFileBytes(existingPng), old);
    }

    void emptyDefaultNameProposesExportedFile()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        const uint8_t bytes[] = {1, 2, 3};
        ExportRawData(EntryOf(FFNA), nullptr, bytes, 3, QString(), dialog);
        // The proposal has no extension, even for the fallback name; ".raw" appears only in the
        // file that is written.
        QCOMPARE(dialog.requests.at(0).fileName, QString("exported_file"));
        QCOMPARE(Files(dialog.folder), QStringList {"exported_file.raw"});
    }

    void cancellingWritesNothing()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        dialog.cancel = true;
        const QImage image = TestImage();
        const uint8_t bytes[] = {1, 2, 3};
        ExportImage(nullptr, &image, QStringLiteral("1_ATEXDXT1"), dialog);
        ExportRawData(EntryOf(Text), nullptr, bytes, 3, QStringLiteral("2_Text"), dialog);
        // Two requests show that both exports reached the dialog, so the empty folder below is the
        // result of cancelling and not of an export that gave up earlier.
        QCOMPARE(dialog.requests.size(), size_t(2));
        QVERIFY(Files(dialog.folder).isEmpty());
    }

    void rawExportOffersOneFilterByTypeAndWritesTheBytes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("filterText");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("Text") << int(Text) << "Text (.txt)"
                              << "3_Text.txt";
        QTest::newRow("FFNA") << int(FFNA) << "raw (.raw)"
                              << "3_FFNA.raw";
        // Amp and Sound share one filter, while types without a format of their own, such as FFNA
        // and the texture, fall back to raw.
        QTest::newRow("Amp") << int(Amp) << "mp3 (.mp3)"
                             << "3_Amp.mp3";
        QTest::newRow("Sound") << int(Sound) << "mp3 (.mp3)"
                               << "3_Sound.mp3";
        QTest::newRow("DDS") << int(DDS) << "DDS (.dds)"
                             << "3_DDS.dds";
        QTest::newRow("texture") << int(ATEXDXT5) << "raw (.raw)"
                                 << "3_ATEXDXT5.raw";
    }

    void rawExportOffersOneFilterByTypeAndWritesTheBytes()
    {
        QFETCH(int, type);
        QFETCH(QString, filterText);
        QFETCH(QString, fileName);
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        std::vector<uint8_t> bytes(70000);
        // The i / 256 term shifts each block of 256 bytes by one against the block before: byte 0
        // is 0 and byte 256 is 1. A block that was dropped or written twice would therefore show
        // up in the comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + i / 256);
        // Takes the type's name from the same table the program uses, so the expected file names
        // in the rows check that table as well.
        const QString name = QString::number(3) + "_" + QString::fromUtf8(ContentTypeName(type).data());
        ExportRawData(EntryOf(type), nullptr, bytes.data(), uint32_t(bytes.size()), name, dialog);
        const SaveFileRequest& asked = dialog.requests.at(0);
        QCOMPARE(asked.filters.size(), size_t(1));
        QCOMPARE(asked.filters[0].first, filterText);
        QVERIFY(asked.overwritePrompt);
        QCOMPARE(Files(dialog.folder), QStringList {fileName});
        QCOMPARE(test::ReadFileBytes(dir.path() / fileName.toStdString()), bytes);
    }

    void rawExportAsksBeforeReplacing()
    {
        test::TempDir dir;
        const std::vector<uint8_t> old(5, 'o');
        const std::string path = dir.Write("9_Text.txt", old);
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        dialog.replaceWhenAsked = false;
        const uint8_t fresh[] = {'n', 'e', 'w'};
        // The name already ends in the extension for text, so nothing is appended and the question
        // is about this very file.
        ExportRawData(EntryOf(Text), nullptr, fresh, 3, QStringLiteral("9_Text.txt"), dialog);
        QCOMPARE(dialog.overwriteQuestions, 1);
        QCOMPARE(test::ReadFileBytes(path), old);

        dialog.replaceWhenAsked = true;
        ExportRawData(EntryOf(Text), nullptr, fresh, 3, QStringLiteral("9_Text.txt"), dialog);
        // The counter runs on across both exports, because the same dialog object serves them: one
        // question from the declined round and one from this.
        QCOMPARE(dialog.overwriteQuestions, 2);
        QCOMPARE(test::ReadFileBytes(path), std::vector<uint8_t>(fresh, fresh + 3));
        QCOMPARE(Files(dialog.folder), QStringList {"9_Text.txt"});
    }

    // A name outside ASCII (and outside Windows' ANSI code pages) is written
    // under that name.
    void namesOutsideAsciiAreWrittenAsNamed()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        // The name is spelled as UTF-8 bytes, which keeps it independent of the source file's
        // encoding. It already ends in ".raw", so it must come out unchanged.
        dialog.typedName = QString::fromUtf8("R\xC3\xBCnen \xE2\x9C\x93.raw");
        const uint8_t bytes[] = {'f', 'f', 'n', 'a'};
        ExportRawData(EntryOf(FFNA), nullptr, bytes, 4, QStringLiteral("1_FFNA"), dialog);
        QCOMPARE(Files(dialog.folder), QStringList {dialog.typedName});
        // QFile takes the name as a QString, so reading back needs no conversion to a narrow path.
        QFile written(QDir(dialog.folder).filePath(dialog.typedName));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("ffna"));
    }

    void zeroLengthEntryMakesAnEmptyFile()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        // A null pointer is valid input when the size is 0. The export must still ask and create
        // the file instead of treating the entry as having nothing to write.
        ExportRawData(EntryOf(Unknown), nullptr, nullptr, 0, QStringLiteral("4_Unknown"), dialog);
        QCOMPARE(Files(dialog.folder), QStringList {"4_Unknown.raw"});
        QCOMPARE(QFileInfo(QDir(dialog.folder).filePath("4_Unknown.raw")).size(), qint64(0));
    }

    void failingWritesLeaveNoFile()
    {
        // QSKIP returns from the function, so without a limit in force none of the writes below
        // are tried.
        if (!FileSizeLimit::Available())
            QSKIP("skipped: on Windows this runs only under a file size limit (VELLUMARK_TEST_FILE_SIZE_LIMIT)");
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        dialog.folder = Q(dir.path());
        // 200000 bytes are well above both the 4096 set here and the 32 KiB possible under Wine,
        // so the raw write can't finish.
        const std::vector<uint8_t> bytes(200000, 0xAB);
        // The colours jump from pixel to pixel, for example red 77, green 2 and blue 3 at (2, 1),
        // so that compression can't shrink the picture below the limit as it might a flat image.
        QImage noise(256, 256, QImage::Format_ARGB32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                noise.setPixel(x, y, qRgba((x * 131 + y * 71) % 256, (x * y) % 256, (x ^ y) & 255, 255));
        {
            // Both writes run out of room part way through (a limit under
            // Wine is at most 32 KiB).
            FileSizeLimit limit(4096);
            ExportRawData(EntryOf(FFNA), nullptr, bytes.data(), uint32_t(bytes.size()), QStringLiteral("1_FFNA"),
                dialog);
            ExportImage(nullptr, &noise, QStringLiteral("2_ATEXDXT1"), dialog);
        }
        // The block above has ended by now, so the old limit is back before anything is checked.
        // Two requests prove that both exports got past the dialog and failed while writing.
        QCOMPARE(dialog.requests.size(), size_t(2));
        QVERIFY2(Files(dialog.folder).isEmpty(), qPrintable(Files(dialog.folder).join(' ')));
    }

    void nothingIsWrittenIntoAFolderThatDoesNotExist()
    {
        test::TempDir dir;
        test::ScriptedSaveFileDialog dialog;
        const std::vector<uint8_t> bytes(10, 0xAB);
        // This folder is named but not created. The write has to fail, and the export must not
        // make the folder to get round that.
        dialog.folder = Q(dir.path() / "missing");
        ExportRawData(EntryOf(FFNA), nullptr, bytes.data(), uint32_t(bytes.size()), QStringLiteral("1_FFNA"), dialog);
        QVERIFY(!QDir(dialog.folder).exists());
    }
};

// Supplies main() with the application object that the real dialogs, message boxes and timers
// above need.
QTEST_MAIN(ExportFilesTest)
#include "export_files_test.moc"
