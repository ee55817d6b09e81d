#pragma once
// The About box: program icon, name, version, licence, the Qt version it
// runs on and was built with, and an OK button.

#include <QDialog>

namespace vm {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace vm
