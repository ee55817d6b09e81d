#include "platform/OpenFileDialog.h"

#include <QFileDialog>

namespace vm {

std::optional<QString> QtOpenFileDialog::GetOpenFileName(QWidget* owner, const QString& title, const QString& filters,
    const QString& folder)
{
    const QString path = QFileDialog::getOpenFileName(owner, title, folder, filters);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace vm
