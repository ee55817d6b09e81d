#pragma once
// The application: starts the widget framework, runs the main window as a
// modal dialog once, and ends.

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

private:
    QApplication app_;
    std::optional<QString> archiveArgument_;
    int exitCode_ = 0;
};

} // namespace vm
