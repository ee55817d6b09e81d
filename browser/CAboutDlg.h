#pragma once
// The About box: program icon, name, version and an OK button.

#include <QDialog>

namespace vm {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace vm
