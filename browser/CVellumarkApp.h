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
