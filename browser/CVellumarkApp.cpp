/*
 * Answers the command line and runs the main window until the user is done with it. Help, version
 * and surplus archives can be settled without a QApplication; everything else goes through Run,
 * where InitInstance parses again and shows the window before ExitInstance winds up. The outcome
 * passes between those two in exitCode_, and both parses share one option table so that they
 * agree.
 */
#include "browser/CVellumarkApp.h"

#include "browser/CVellumarkDlg.h"
#include "browser/SettingsStore.h"
#include "browser/model/EntryColumns.h"
#include "preview/SoundPlayer.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace vm {
namespace {

const QString kQuitAfterScan = QStringLiteral("quit-after-scan");
const QString kResetSettings = QStringLiteral("reset-settings");

// The program's options, the same before and after the window system starts.
void DescribeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Browser for the Rhunevale data archive. Without ARCHIVE the game's RV.dat is found through its registry "
        "entry."));
    parser.addHelpOption();
    parser.addVersionOption();
    // This only feeds the help text: the parser accepts any number of archives, so both callers
    // check the count themselves.
    parser.addPositionalArgument(QStringLiteral("archive"), QStringLiteral("The archive to open."),
        QStringLiteral("[ARCHIVE]"));
    parser.addOption(QCommandLineOption(kQuitAfterScan,
        QStringLiteral(
            "For benchmarks: quit once the scan is over, printing its wall time and the CPU time of the "
            "interface thread and of the whole process, from the program's start and from the scan's start.")));
    parser.addOption(QCommandLineOption(kResetSettings,
        QStringLiteral("Forget the window places, column widths, folders, image format and recent archives "
                       "remembered from earlier runs, and start as on the first run.")));
}

} // namespace

// QApplication keeps referring to argc and argv, so both must outlive this object.
CVellumarkApp::CVellumarkApp(int& argc, char** argv)
    : app_(argc, argv)
{
}

std::optional<int> CVellumarkApp::AnswerWithoutWindow(int argc, char** argv)
{
    // The usage line below takes arguments.front(), which needs at least one argument.
    if (argc < 1)
        return std::nullopt;
    // The version wins wherever it stands before "--", even beside unknown options: "--foo -v"
    // prints it, while "-- -v" leaves -v as an archive name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("vellumark %s\n", VELLUMARK_VERSION);
            // Output may be buffered, so a failed write can first show at the flush.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    // "-platformtheme" is one unknown option here, not -p -l -a ... -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    DescribeOptions(parser);
    // The help-all option also lists Qt's own options, which needs the application object, so it
    // is left to process().
    if (!parser.parse(arguments) || parser.isSet(QStringLiteral("help-all")))
        return std::nullopt;
    // Without an application object the usage line names no program; the
    // window's parser names it as it was started.
    QString help = parser.helpText();
    help.replace(QStringLiteral("<executable_name>"), arguments.front());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(help), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Help was tested first, so "--help a b" ends with 0 and "a b" with 2.
    if (parser.positionalArguments().size() > 1) {
        std::fputs(qPrintable(help), stderr);
        return 2;
    }
    return std::nullopt;
}

bool CVellumarkApp::InitInstance()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    // Must precede process(), whose --version prints this value.
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));

    QCommandLineParser parser;
    DescribeOptions(parser);
    // QApplication has already taken out Qt's own options; for one still unknown, process() prints
    // an error and exits the program itself.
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
    options.quitAfterScan = parser.isSet(kQuitAfterScan);
    // A benchmark run neither reads nor leaves anything behind.
    SettingsStore settings;
    if (parser.isSet(kResetSettings))
        settings.Forget(false);
    // The pointer is to a local, which outlives every window because RunMainWindow returns first.
    if (!options.quitAfterScan)
        options.settings = &settings;
    exitCode_ = RunMainWindow(options);
    return false;
}

int CVellumarkApp::RunMainWindow(CVellumarkDlg::Options options)
{
    QtOpenFileDialog qtDialog;
    OpenFileDialog& dialog = options.openDialog ? *options.openDialog : qtDialog;
    for (;;) {
        {
            // The inner scope destroys the window, and with it the scan and archive, before the
            // file dialog opens; hence that dialog has no parent.
            CVellumarkDlg dlg(options);
            dlg.DoModal();
            if (!dlg.EndRequested())
                return 0;
        }
        // No archive: after the messages, the user may pick one, starting in
        // the folder an archive was last picked from.
        RememberedSettings remembered;
        if (options.settings)
            remembered = options.settings->Load(size_t(kEntryColumnCount));
        const std::optional<QString> path = dialog.GetOpenFileName(nullptr, QStringLiteral("Open archive"),
            QString::fromUtf8(kArchiveFileFilters), QString::fromStdU16String(remembered.openFolder));
        if (!path)
            return 1;
        // Saved before the next window starts, since that window loads its own copy. Only the
        // folder changes in the record just loaded.
        if (options.settings) {
            remembered.openFolder = QFileInfo(*path).absolutePath().toStdU16String();
            options.settings->Save(remembered);
            options.settings->Sync();
        }
        options.archiveArgument = *path;
    }
}

int CVellumarkApp::ExitInstance()
{
    SoundPlayer::WaitForSettlingPipelines(2000);
    return exitCode_;
}

int CVellumarkApp::Run()
{
    // The result can be ignored: it is false on both paths, and the window has already closed.
    InitInstance();
    return ExitInstance();
}

} // namespace vm
