#pragma once
// "Export all shown...": asks for the folder to write the entries the list
// shows into, and the image format for textures.

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace vm {

struct ExportAllChoice {
    QString folder;
    // Position in the image export formats (PNG, BMP, JPEG, TIFF).
    int imageFormat = 0;
};

class CExportAllDlg : public QDialog {
    Q_OBJECT
public:
    CExportAllDlg(QWidget* parent, uint32_t entries, const QString& folder);

    ExportAllChoice Choice() const;

    // Shows the dialog; nothing when the user cancelled.
    static std::optional<ExportAllChoice> Ask(QWidget* parent, uint32_t entries, const QString& folder);

private:
    QLineEdit* folder_ = nullptr;
    QComboBox* format_ = nullptr;
};

} // namespace vm
