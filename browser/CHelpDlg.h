#pragma once
// The help window (F1): every key and mouse action of the main window, the
// list and its find bar, the preview, the image view and the hex dump, area
// by area, as the key table (res/KeyTable.h) lists them, and the way to the
// About box. It is not modal: the windows it describes go on working.

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace vm {

class CHelpDlg : public QDialog {
    Q_OBJECT
public:
    explicit CHelpDlg(QWidget* parent = nullptr);

    QTextBrowser* keyList() const { return keys_; }
    QPushButton* aboutButton() const { return about_; }

signals:
    void AboutRequested();

private:
    QTextBrowser* keys_ = nullptr;
    QPushButton* about_ = nullptr;
};

} // namespace vm
