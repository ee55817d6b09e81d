// Every way of ending the main window while its scan runs stops the scan and
// waits for it before the archive goes, without a deadlock: the close box,
// Esc, destruction, and the end of the program's event loops. (Enter shows
// the selected row's preview instead; it no longer ends the program.)

#include "archive/ScanThread.h"
#include "browser/CVellumarkDlg.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#endif

using namespace vm;

namespace {

class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override { ++count; }
    int count = 0;
};

// Enough entries that the scan is far from its end when the window closes.
constexpr int kEntries = 2000000;

bool IsScanThreadName(const QByteArray& name) { return name == "vm-scan" || name == "vm-decode"; }

// The scan's threads (the scan thread and its decoders, named "vm-scan"
// and "vm-decode"), or -1 where the system cannot tell: on Linux from
// /proc/self/task, on Windows from the thread list and the threads'
// descriptions. Qt's own threads come and go on their own schedule and are
// not counted.
int ScanThreadCount()
{
#ifdef _WIN32
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    static const auto getDescription = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (getDescription == nullptr)
        return -1;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr)
            continue; // the thread has just ended
        PWSTR description = nullptr;
        if (SUCCEEDED(getDescription(thread, &description)) && description != nullptr) {
            count += IsScanThreadName(QString::fromWCharArray(description).toLatin1()) ? 1 : 0;
            LocalFree(description);
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return count;
#else
    QDir tasks(QStringLiteral("/proc/self/task"));
    if (!tasks.exists())
        return -1;
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the thread has just ended
        count += IsScanThreadName(comm.readAll().trimmed()) ? 1 : 0;
    }
    return count;
#endif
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
        if (ScanThreadCount() < 0)
            QSKIP("skipped: this system does not tell the names of a process's threads");
        auto dlg = Scanning();
        QVERIFY(ScanThreadCount() > 0);
        const uint32_t read = dlg->archive().counters().filesRead.load();
        dlg.reset(); // stops and joins the scan before the archive is destroyed
        // A joined thread can still be listed for a moment: the join returns
        // when the kernel clears the thread's id, a little before it removes
        // the thread from its lists.
        QTRY_COMPARE_WITH_TIMEOUT(ScanThreadCount(), 0, 1000);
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
