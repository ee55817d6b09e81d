/*
 * Reads the command line, then shows the main window again and again until it closes without
 * asking for another archive or the user picks none. Run is the entry point: it calls
 * InitInstance, which does all the work and leaves the exit code for ExitInstance to return. The
 * code is 0 after a normal close, 1 when no archive was picked and 2 for too many arguments.
 */
#include "browser/CVellumarkApp.h"

#include "browser/CVellumarkDlg.h"

#include <QCommandLineParser>

#include <cstdio>

namespace vm {

// QApplication keeps a reference to argc, so the caller's variable must outlive this object.
CVellumarkApp::CVellumarkApp(int& argc, char** argv)
    : app_(argc, argv)
{
}

bool CVellumarkApp::InitInstance()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Browser for the Rhunevale data archive. Without ARCHIVE the game's RV.dat is found through its registry "
        "entry."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("archive"), QStringLiteral("The archive to open."),
        QStringLiteral("[ARCHIVE]"));
    const QCommandLineOption quitAfterScan(QStringLiteral("quit-after-scan"),
        QStringLiteral(
            "For benchmarks: quit once the scan is over, printing its wall time and the CPU time of the "
            "interface thread and of the whole process, from the program's start and from the scan's start."));
    parser.addOption(quitAfterScan);
    // Ends the process itself for help, version or an unknown option, so the code below sees only
    // valid options.
    parser.process(app_);
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        exitCode_ = 2;
        return false;
    }
    if (!args.isEmpty())
        archiveArgument_ = args.front();

    CVellumarkDlg::Options options;
    options.archiveArgument = archiveArgument_;
    options.quitAfterScan = parser.isSet(quitAfterScan);
    exitCode_ = RunMainWindow(options);
    // False on this path too: the window has already run and closed inside the call above, so no
    // message loop is left to start.
    return false;
}

int CVellumarkApp::RunMainWindow(CVellumarkDlg::Options options)
{
    QtOpenFileDialog qtDialog;
    // A dialog supplied in the options takes the place of the Qt one, and it must stay alive for
    // the whole loop.
    OpenFileDialog& dialog = options.openDialog ? *options.openDialog : qtDialog;
    for (;;) {
        {
            CVellumarkDlg dlg(options);
            dlg.DoModal();
            if (!dlg.EndRequested())
                return 0;
        }
        // No archive: after the messages, the user may pick one.
        const std::optional<QString> path
            = dialog.GetOpenFileName(nullptr, QStringLiteral("Open archive"), QString::fromUtf8(kArchiveFileFilters));
        if (!path)
            return 1;
        // Only the archive changes for the next round; the other options, quitting after the scan
        // included, stay in force.
        options.archiveArgument = *path;
    }
}

int CVellumarkApp::ExitInstance() { return exitCode_; }

int CVellumarkApp::Run()
{
    InitInstance();
    return ExitInstance();
}

} // namespace vm
