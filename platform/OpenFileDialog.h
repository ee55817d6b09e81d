#pragma once
// The open-file dialog behind a small interface: the program shows a
// QFileDialog; tests script what the user picks instead of blocking
// (tests/support/qt/ScriptedOpenFileDialog.h).

#include <QString>

#include <optional>

class QWidget;

namespace vm {

// The file types an open-archive dialog offers.
inline const char* const kArchiveFileFilters = "Rhunevale archives (*.dat);;All files (*)";

class OpenFileDialog {
public:
    virtual ~OpenFileDialog() = default;
    // Asks for an existing file to open, starting in `folder` (empty: the
    // dialog's own choice); nothing when the user cancelled.
    virtual std::optional<QString> GetOpenFileName(QWidget* owner, const QString& title, const QString& filters,
        const QString& folder = QString())
        = 0;
};

class QtOpenFileDialog : public OpenFileDialog {
public:
    std::optional<QString> GetOpenFileName(QWidget* owner, const QString& title, const QString& filters,
        const QString& folder = QString()) override;
};

} // namespace vm
