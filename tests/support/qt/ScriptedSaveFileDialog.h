#pragma once
// A user who answers the save-file dialog as told.

#include "platform/SaveFileDialog.h"

#include <vector>

namespace vm::test {

// Answers the dialog as told: cancels, or saves in `folder` under
// `typedName` (the proposed name when empty; an absolute typed path is taken
// as it stands) with filter `filterIndex`. When the request asks before
// replacing and the chosen file exists, the question is counted and answered
// with `replaceWhenAsked`; a "no" ends like a cancel. The question is about
// the request's final path.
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

} // namespace vm::test
