#pragma once
// The save-file dialog behind a small interface: the program shows a
// QFileDialog, tests script what the user picks instead of blocking.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace vm {

struct SaveFileRequest {
    // The file name field's initial text.
    QString fileName;
    // The filters offered, as (text, pattern) pairs in order.
    std::vector<std::pair<QString, QString>> filters;
    // The filter selected when the dialog opens, 1-based.
    int filterIndex = 1;
    // Ask before an existing file is replaced; without it an existing file
    // is chosen without a question.
    bool overwritePrompt = false;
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

class QtSaveFileDialog : public SaveFileDialog {
public:
    std::optional<SaveFileChoice> GetSaveFileName(QWidget* owner, const SaveFileRequest& request) override;
};

// A user who answers the dialog as told: cancels, or saves in `folder` under
// `typedName` (the proposed name when empty; an absolute typed path is taken
// as it stands) with filter `filterIndex`. When the request asks before
// replacing and the chosen file exists, the question is counted and answered
// with `replaceWhenAsked`; a "no" ends like a cancel.
class ScriptedSaveFileDialog : public SaveFileDialog {
public:
    std::optional<SaveFileChoice> GetSaveFileName(QWidget* owner, const SaveFileRequest& request) override;

    bool cancel = false;
    QString folder;
    QString typedName;
    int filterIndex = 1;
    bool replaceWhenAsked = true;

    std::vector<SaveFileRequest> requests;
    int overwriteQuestions = 0;
};

} // namespace vm
