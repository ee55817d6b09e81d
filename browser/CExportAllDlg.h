#pragma once
// "Export all shown..." and "Export selected...": asks for the folder to
// write the entries the list shows (or those selected) into, and the image
// format for textures. The folder comes back
// absolute: "~" is the home folder, and a relative folder is taken from it
// (the window's own working folder is no place a user can see).

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vm {

// The folder an export goes into for the text typed (the export plan's
// AbsoluteExportFolder): "~" and "~/..." are in `home`, and so is any other
// relative folder; an absolute folder stays.
QString AbsoluteExportFolder(const QString& typed, const QString& home);

struct ExportAllChoice {
    // Absolute.
    QString folder;
    // Position in the image export formats (PNG, BMP, JPEG, TIFF).
    int imageFormat = 0;
};

class CExportAllDlg : public QDialog {
    Q_OBJECT
public:
    // `folder` and the image format `imageFormat` (a position as in
    // ExportAllChoice) are offered first. `selected`: the entries are the
    // selected ones, not all those shown.
    CExportAllDlg(QWidget* parent, uint32_t entries, const QString& folder, int imageFormat = 0, bool selected = false);

    // The folder (absolute, see AbsoluteExportFolder) and the format.
    ExportAllChoice Choice() const;

    // Shows the dialog; nothing when the user cancelled.
    static std::optional<ExportAllChoice> Ask(QWidget* parent, uint32_t entries, const QString& folder,
        int imageFormat = 0, bool selected = false);

private:
    QString home_;
    QLineEdit* folder_ = nullptr;
    // Where the typed folder is, below the field.
    QLabel* resolved_ = nullptr;
    QComboBox* format_ = nullptr;
};

} // namespace vm
