/*
 * Plays the save dialog from preset fields, logging each request before deciding, so cancelled
 * ones are recorded too.
 */
#include "tests/support/qt/ScriptedSaveFileDialog.h"

#include <QDir>
#include <QFileInfo>

namespace vm::test {

std::optional<SaveFileChoice> ScriptedSaveFileDialog::GetSaveFileName(QWidget*, const SaveFileRequest& request)
{
    requests.push_back(request);
    if (cancel)
        return std::nullopt;
    const QString name = typedName.isEmpty() ? request.fileName : typedName;
    const QString path = QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);
    if (request.overwritePrompt && QFileInfo::exists(request.FinalPath(path, filterIndex))) {
        ++overwriteQuestions;
        if (!replaceWhenAsked)
            return std::nullopt;
    }
    // The path goes back as it was before FinalPath, with the filter index used for the check.
    return SaveFileChoice {path, filterIndex};
}

} // namespace vm::test
