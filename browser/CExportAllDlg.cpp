/*
 * Asks for the folder and image format of an export of many entries. The constructor builds the
 * form and ties the folder field to two updates that run on every edit: the line showing the
 * absolute folder, and whether Export can be pressed. Ask runs the dialog modally and returns
 * Choice, or nothing if it was cancelled. Choice resolves the folder with the same call and home
 * folder as the line, so the result is the folder the user was shown.
 */
#include "browser/CExportAllDlg.h"

#include "browser/model/ExportAllPlan.h"
#include "preview/model/ExportRules.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vm {

// The std::string arguments select the other overload, which does the work, so this does not call
// itself. The text crosses as UTF-8 both ways.
QString AbsoluteExportFolder(const QString& typed, const QString& home)
{
    return QString::fromStdString(AbsoluteExportFolder(typed.toStdString(), home.toStdString()));
}

CExportAllDlg::CExportAllDlg(QWidget* parent, uint32_t entries, const QString& folder, int imageFormat, bool selected)
    : QDialog(parent)
    , home_(QDir::homePath())
{
    setWindowTitle(QString::fromUtf8(selected ? kExportSelectedCaption : kExportAllCaption));
    auto* form = new QFormLayout(this);
    // The count goes into this phrase before the phrase goes into the sentence, so 12 selected
    // entries read "the 12 selected entries".
    const QString which
        = selected ? QStringLiteral("the %1 selected entries") : QStringLiteral("the %1 entries the list shows");
    form->addRow(new QLabel(QStringLiteral("Writes %1, each as <index>_<Type>: textures as images, everything else "
                                           "as its raw content.")
                                .arg(which.arg(entries)),
        this));

    auto* folderRow = new QHBoxLayout;
    folder_ = new QLineEdit(folder, this);
    folder_->setObjectName(QStringLiteral("exportFolder"));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);
    form->addRow(QStringLiteral("Folder:"), folderRow);
    resolved_ = new QLabel(this);
    resolved_->setObjectName(QStringLiteral("exportFolderResolved"));
    resolved_->setWordWrap(true);
    form->addRow(QString(), resolved_);
    auto showResolved = [this] {
        const QString absolute = AbsoluteExportFolder(folder_->text(), home_);
        const QString home = QDir::toNativeSeparators(home_);
        resolved_->setText(absolute.isEmpty()
                ? QStringLiteral("A relative folder is taken from your home folder, %1.").arg(home)
                : QStringLiteral("Into %1 (a relative folder is taken from your home folder, %2).")
                      .arg(absolute, home));
    };
    // The field got its text before anything was connected to it, so the first update is made by
    // hand; updateOk below is called once for the same reason.
    showResolved();
    connect(folder_, &QLineEdit::textChanged, this, showResolved);
    // Typing replaces the folder offered rather than adding to it.
    folder_->selectAll();
    folder_->setFocus();

    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("exportFormat"));
    // Items are added in the table's order, so the box's index is also the index into
    // kImageExportFormats. Choice returns that index, and imageFormat is taken as one.
    for (const ImageExportFormat& f : kImageExportFormats)
        format_->addItem(QString::fromUtf8(f.filterText));
    // An index outside the table leaves the first format selected, as the box does by itself when
    // it gets its first item.
    if (imageFormat >= 0 && imageFormat < format_->count())
        format_->setCurrentIndex(imageFormat);
    form->addRow(QStringLiteral("Images as:"), format_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Export"));
    form->addRow(buttons);
    auto updateOk = [this, buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(!folder_->text().isEmpty()); };
    updateOk();
    connect(folder_, &QLineEdit::textChanged, this, updateOk);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Export into"), folder_->text());
        // Cancelling the folder dialog gives an empty string, and the typed text then stays.
        // setText emits textChanged, so the resolved line and the Export button follow a chosen
        // folder too.
        if (!chosen.isEmpty())
            folder_->setText(chosen);
    });
}

ExportAllChoice CExportAllDlg::Choice() const
{
    return {AbsoluteExportFolder(folder_->text(), home_), format_->currentIndex()};
}

std::optional<ExportAllChoice> CExportAllDlg::Ask(QWidget* parent, uint32_t entries, const QString& folder,
    int imageFormat, bool selected)
{
    CExportAllDlg dialog(parent, entries, folder, imageFormat, selected);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Reads the widgets while the dialog still exists; the returned values do not depend on it.
    return dialog.Choice();
}

} // namespace vm
