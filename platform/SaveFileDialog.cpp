#include "platform/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vm {

std::optional<SaveFileChoice> QtSaveFileDialog::GetSaveFileName(QWidget* owner, const SaveFileRequest& request)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    // Qt reads the patterns from the last parenthesised group of each filter.
    QStringList filters;
    for (const auto& [text, pattern] : request.filters)
        filters << text + QStringLiteral(" (") + pattern + QStringLiteral(")");
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
    return SaveFileChoice {files.first(), filter < 0 ? request.filterIndex : int(filter) + 1};
}

std::optional<SaveFileChoice> ScriptedSaveFileDialog::GetSaveFileName(QWidget*, const SaveFileRequest& request)
{
    requests.push_back(request);
    if (cancel)
        return std::nullopt;
    const QString name = typedName.isEmpty() ? request.fileName : typedName;
    const QString path = QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);
    if (request.overwritePrompt && QFileInfo::exists(path)) {
        ++overwriteQuestions;
        if (!replaceWhenAsked)
            return std::nullopt;
    }
    return SaveFileChoice {path, filterIndex};
}

} // namespace vm
