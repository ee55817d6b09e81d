// Every way of ending the main window while its scan runs stops the scan and
// waits for it before the archive goes, without a deadlock: the close box,
// Esc, destruction, and the end of the program's event loops. (Enter shows
// the selected row's preview instead; it no longer ends the program.)

#include "archive/ScanThread.h"
#include "browser/CVellumarkDlg.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <QDir>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace vm;

namespace {

class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override { ++count; }
    int count = 0;
};

// Enough entries that the scan is far from its end when the window closes.
constexpr int kEntries = 2000000;

// Threads of this process, or -1 where /proc cannot tell.
int ThreadCount()
{
    QDir tasks(QStringLiteral("/proc/self/task"));
    return tasks.exists() ? int(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()) : -1;
}

} // namespace

class BrowserCloseTest : public QObject {
    Q_OBJECT

    test::TempDir dir_;
    QString path_;
    SilentMessageBoxes boxes_;

    // A shown main window whose scan has got going.
    std::unique_ptr<CVellumarkDlg> Scanning()
    {
        auto dlg = std::make_unique<CVellumarkDlg>(CVellumarkDlg::Options {path_, &boxes_, {}});
        dlg->OnInitDialog();
        dlg->show();
        [&] { QTRY_VERIFY(dlg->archive().counters().filesRead.load() >= 50); }();
        return dlg;
    }

    static void VerifyStoppedEarly(CVellumarkDlg& dlg)
    {
        QVERIFY(dlg.ScanFinished());
        QVERIFY(!dlg.isVisible());
        QVERIFY(dlg.archive().counters().filesRead.load() < uint32_t(kEntries));
    }

private slots:
    void initTestCase()
    {
        std::vector<WriterEntry> entries(static_cast<size_t>(kEntries));
        for (auto& e : entries)
            e.stored = {';', '*', '*', '*', ' ', 't'};
        ArchiveWriterOptions options;
        options.alignEntriesToSector = false;
        path_ = QString::fromStdString(dir_.Write("RV.dat", BuildArchiveBytes(entries, options)));
    }

    void escapeEndsTheDialogAndTheScanWithoutTheGlobalFlag()
    {
        auto dlg = Scanning();
        QTest::keyClick(dlg->entryList(), Qt::Key_Escape);
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        VerifyStoppedEarly(*dlg);
        QVERIFY(!stopScan.load());
    }

    void enterKeepsTheDialogAndItsScan()
    {
        auto dlg = Scanning();
        QTest::keyClick(dlg->entryList(), Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->ScanFinished());
        QVERIFY(dlg->close());
        VerifyStoppedEarly(*dlg);
    }

    void escapeDuringTheModalLoop()
    {
        CVellumarkDlg dlg({path_, &boxes_, {}});
        QTimer::singleShot(200, &dlg, [&] { QTest::keyClick(dlg.entryList(), Qt::Key_Escape); });
        QCOMPARE(dlg.DoModal(), int(QDialog::Rejected));
        VerifyStoppedEarly(dlg);
    }

    void destructionWhileScanningJoinsTheScanThread()
    {
        // Qt's own threads are started by the first window; counted after it.
        Scanning().reset();
        const int before = ThreadCount();
        if (before < 0)
            QSKIP("skipped: /proc/self/task is not there to count threads");
        auto dlg = Scanning();
        QVERIFY(ThreadCount() > before); // the scan's threads
        const uint32_t read = dlg->archive().counters().filesRead.load();
        dlg.reset(); // stops and joins the scan before the archive is destroyed
        QCOMPARE(ThreadCount(), before);
        QVERIFY(read < uint32_t(kEntries));
    }

    void closeBoxSetsTheProcessWideFlag()
    {
        auto dlg = Scanning();
        QVERIFY(dlg->close());
        VerifyStoppedEarly(*dlg);
        QVERIFY(stopScan.load());
    }

    void endOfTheProgramsEventLoops()
    {
        // Runs last: once the application is told to exit, modal loops end
        // at once.
        CVellumarkDlg dlg({path_, &boxes_, {}});
        QTimer::singleShot(200, qApp, [] { QCoreApplication::exit(0); });
        dlg.DoModal();
        QVERIFY(dlg.archive().counters().filesRead.load() > 0);
    }
};

QTEST_MAIN(BrowserCloseTest)
#include "browser_close_test.moc"
