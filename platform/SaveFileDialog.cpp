#include "platform/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace vm {
namespace {

// A name is taken by a file, a folder or a link, even one that points nowhere.
bool PathIsTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString QtSaveFileDialog::ReplaceQuestion(const QString& path)
{
    return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
}

std::optional<SaveFileChoice> QtSaveFileDialog::GetSaveFileName(QWidget* owner, const SaveFileRequest& request)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Qt reads the patterns from the last parenthesised group of each filter.
    QStringList filters;
    for (const auto& [text, pattern] : request.filters)
        filters << text + QStringLiteral(" (") + pattern + QStringLiteral(")");
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.first().isEmpty())
            return std::nullopt;
        const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
        const SaveFileChoice choice {files.first(), filter < 0 ? request.filterIndex : int(filter) + 1};
        const QString finalPath = request.FinalPath(choice.path, choice.filterIndex);
        if (!request.overwritePrompt || !PathIsTaken(finalPath))
            return choice;
        const auto answer = QMessageBox::question(&dialog, dialog.windowTitle(), ReplaceQuestion(finalPath),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return choice;
        // Back to the dialog, with the name the user typed.
        dialog.selectFile(QFileInfo(choice.path).fileName());
    }
}

} // namespace vm
