/*
 * Builds the help window: the key table is turned into HTML once, in the constructor, and the
 * About button is passed on as a signal for the owner to handle.
 */
#include "browser/CHelpDlg.h"

#include "res/KeyTable.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <optional>

namespace vm {
namespace {

// Escaped so that a "<" or "&" in the table's text is shown and not read as markup.
QString Html(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())).toHtmlEscaped(); }

// The table as one HTML table, a heading row for each area: the text wraps
// at any window width.
QString KeyTableHtml()
{
    QString html = QStringLiteral("<table cellspacing=0 cellpadding=3 width=\"100%\">");
    std::optional<KeyArea> area;
    for (const KeyAction& key : KeyTable()) {
        // A heading is written whenever the area differs from the row before, so the table must
        // keep each area's rows together; an area that came back later would get a second heading.
        if (area != key.area) {
            area = key.area;
            html += QStringLiteral("<tr><td colspan=2><br><b>%1</b></td></tr>").arg(Html(KeyAreaTitle(key.area)));
        }
        html += QStringLiteral("<tr><td width=\"38%\">%1</td><td>%2</td></tr>").arg(Html(key.keys), Html(key.action));
    }
    return html + QStringLiteral("</table>");
}

} // namespace

CHelpDlg::CHelpDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Vellumark Keys and Mouse"));
    keys_ = new QTextBrowser(this);
    keys_->setObjectName(QStringLiteral("helpKeys"));
    keys_->setHtml(KeyTableHtml());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role leaves the window open when the button is clicked.
    about_ = buttons->addButton(QStringLiteral("&About Vellumark..."), QDialogButtonBox::ActionRole);
    connect(about_, &QPushButton::clicked, this, &CHelpDlg::AboutRequested);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* column = new QVBoxLayout(this);
    column->addWidget(keys_, 1);
    column->addWidget(buttons);
    resize(640, 640);
}

} // namespace vm
