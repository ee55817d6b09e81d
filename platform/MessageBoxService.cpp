#include "platform/MessageBoxService.h"

#include <QMessageBox>

namespace vm {

void QtMessageBoxService::Show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
        QMessageBox::Ok, owner);
    box.exec();
}

void MessageBoxSink::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    service_.Show(owner_, QString::fromStdString(text), QString::fromStdString(caption), icon);
}

} // namespace vm
