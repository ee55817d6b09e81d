/*
 * Builds the whole About box in its constructor, with the icon beside a selectable text and the OK
 * button below; the widgets belong to the dialog, which deletes them.
 */
#include "browser/CAboutDlg.h"

#include "browser/ProgramIcon.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtGlobal>

namespace vm {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Vellumark"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIconPixmap(48));
    icon->setAlignment(Qt::AlignTop);
    QString version = QCoreApplication::applicationVersion();
    // An application that has set no version gets this one.
    if (version.isEmpty())
        version = QStringLiteral("1.0");
    // qVersion() names the Qt library loaded at run time and QT_VERSION_STR the headers compiled
    // against, so the two differ after Qt alone is updated.
    auto* text = new QLabel(QStringLiteral("Vellumark, Version %1\n\nBrowser for the Rhunevale data archive.\n\n"
                                           "Released under the MIT License (the file LICENSE).\n"
                                           "Qt %2 (built with Qt %3).")
                                .arg(version, QString::fromUtf8(qVersion()), QStringLiteral(QT_VERSION_STR)),
        this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(buttons);
    // Holds the dialog at the size its contents ask for, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace vm
