#pragma once
// The application: starts the widget framework, runs the main window as a
// modal dialog once, and ends.

#include "browser/CVellumarkDlg.h"

#include <QApplication>
#include <QString>

#include <optional>

namespace vm {

class CVellumarkApp {
public:
    CVellumarkApp(int& argc, char** argv);

    // Runs the main window; false: there is no message loop after it.
    bool InitInstance();
    int ExitInstance();
    // InitInstance, then ExitInstance's exit code.
    int Run();

    // Answers, before the window system starts (so also without a display),
    // what needs no window: --version and --help on standard output (exit
    // code 0), and more than one archive with the help on standard error
    // (exit code 2). Nothing when the window must start, and also when an
    // argument is an option unknown here: it may be one of Qt's own
    // (-platform, -style, ...), which only the window system knows.
    static std::optional<int> AnswerWithoutWindow(int argc, char** argv);

    // Runs the main window. When no archive could be opened (its messages
    // shown), offers the open dialog and runs it again with the file chosen;
    // cancelling ends the run. The exit code: 0, or 1 when it ended without
    // an archive.
    static int RunMainWindow(CVellumarkDlg::Options options);

private:
    QApplication app_;
    std::optional<QString> archiveArgument_;
    int exitCode_ = 0;
};

} // namespace vm
