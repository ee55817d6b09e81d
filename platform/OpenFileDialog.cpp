#include "platform/OpenFileDialog.h"

#include <QFileDialog>

namespace vm {

std::optional<QString> QtOpenFileDialog::GetOpenFileName(QWidget* owner, const QString& title, const QString& filters)
{
    const QString path = QFileDialog::getOpenFileName(owner, title, QString(), filters);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> ScriptedOpenFileDialog::GetOpenFileName(QWidget*, const QString&, const QString&)
{
    if (size_t(asked) >= answers.size()) {
        ++asked;
        return std::nullopt;
    }
    return answers[size_t(asked++)];
}

} // namespace vm
