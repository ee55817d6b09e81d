#pragma once
// The save-file dialog behind a small interface: the program shows a
// QFileDialog; tests script what the user picks instead of blocking
// (tests/support/qt/ScriptedSaveFileDialog.h).

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace vm {

struct SaveFileRequest {
    // The file name field's initial text.
    QString fileName;
    // The folder the dialog opens in; empty: the dialog's own choice.
    QString folder;
    // The filters offered, as (text, pattern) pairs in order.
    std::vector<std::pair<QString, QString>> filters;
    // The filter selected when the dialog opens, 1-based.
    int filterIndex = 1;
    // Ask before an existing file is replaced; without it an existing file
    // is chosen without a question.
    bool overwritePrompt = false;
    // The name that will really be written for a chosen path and filter
    // (for example with an extension appended); the replace question is
    // about that name. Unset: the chosen path itself.
    std::function<QString(const QString& path, int filterIndex)> finalPath;

    QString FinalPath(const QString& path, int filterIndex) const
    {
        return finalPath ? finalPath(path, filterIndex) : path;
    }
};

struct SaveFileChoice {
    QString path;
    // The filter the user ended with, 1-based.
    int filterIndex = 1;
};

class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // Shows the dialog owned by `owner` (may be null) and returns the chosen
    // path and filter, or nothing when the user cancelled.
    virtual std::optional<SaveFileChoice> GetSaveFileName(QWidget* owner, const SaveFileRequest& request) = 0;
};

// The file dialog of Qt. The dialog's own replace question is turned off:
// it would be about the typed name, not about the name written once an
// extension is appended. When the final name exists the user is asked about
// it; "No" goes back to the dialog.
class QtSaveFileDialog : public SaveFileDialog {
public:
    std::optional<SaveFileChoice> GetSaveFileName(QWidget* owner, const SaveFileRequest& request) override;

    // The text of the replace question for `path`.
    static QString ReplaceQuestion(const QString& path);
};

} // namespace vm
