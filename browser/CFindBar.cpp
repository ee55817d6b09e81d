#include "browser/CFindBar.h"

#include "archive/ContentType.h"
#include "browser/model/MainWindowKeys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace vm {

CFindBar::CFindBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("findKind"));
    kind_->addItem(QStringLiteral("All"), kAllKinds);
    const std::span<const KindGroup> groups = KindGroups();
    for (size_t group = 0; group < groups.size(); ++group)
        kind_->addItem(QString::fromUtf8(groups[group].name.data(), qsizetype(groups[group].name.size())),
            KindGroupChoice(group));
    kind_->addItem(QStringLiteral("Not read"), int(NotRead));
    fixedKinds_ = kind_->count();
    kind_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("findNumber"));
    number_->setPlaceholderText(
        QStringLiteral("ID (decimal or 0x hex, 110* for a start), #list number, @entry index, size>1M"));

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("findCount"));

    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("findClose"));
    close_->setText(QStringLiteral("\u00D7"));
    close_->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    close_->setAutoRaise(true);

    auto* label = new QLabel(QStringLiteral("Show:"), this);
    layout->addWidget(label);
    layout->addWidget(kind_);
    layout->addWidget(number_, 1);
    layout->addWidget(count_);
    layout->addWidget(close_);
    setFocusProxy(number_);
    // Enter and Down reach the field before it takes them.
    number_->installEventFilter(this);

    connect(kind_, &QComboBox::currentIndexChanged, this, &CFindBar::QueryChanged);
    connect(number_, &QLineEdit::textChanged, this, [this] {
        // Text that names nothing is marked, and shows no entry.
        QPalette p = number_->palette();
        p.setColor(QPalette::Base, Query() ? palette().color(QPalette::Base) : QColor(0xFF, 0xD8, 0xD8));
        number_->setPalette(p);
        emit QueryChanged();
    });
    connect(close_, &QToolButton::clicked, this, &CFindBar::HideRequested);
}

void CFindBar::SetKinds(const std::vector<int32_t>& types)
{
    const int current = kind_->currentData().toInt();
    const std::vector<int32_t> offered = KindsToOffer(types, current);
    // The same kinds again (the scan offers them a few times a second): the
    // box is left as it is.
    bool same = kind_->count() == fixedKinds_ + int(offered.size());
    for (size_t i = 0; same && i < offered.size(); ++i)
        same = kind_->itemData(fixedKinds_ + int(i)).toInt() == offered[i];
    if (same)
        return;
    QSignalBlocker quiet(kind_);
    while (kind_->count() > fixedKinds_)
        kind_->removeItem(fixedKinds_);
    for (int32_t type : offered)
        kind_->addItem(QString::fromUtf8(ContentTypeName(type).data(), qsizetype(ContentTypeName(type).size())), type);
    kind_->setCurrentIndex(std::max(0, kind_->findData(current)));
}

FindBarState CFindBar::State() const { return {kind_->currentData().toInt(), number_->text().toStdString()}; }

void CFindBar::Clear()
{
    {
        // With both fields silent, listeners get the one signal below instead of one for each
        // field, and never see a half-cleared query.
        QSignalBlocker quietKind(kind_);
        QSignalBlocker quietNumber(number_);
        kind_->setCurrentIndex(0);
        number_->clear();
        // The blocked textChanged handler would have removed the mark for invalid text, so it is
        // done by hand.
        number_->setPalette(palette());
    }
    emit QueryChanged();
}

void CFindBar::SetCount(uint32_t shown, uint32_t total)
{
    count_->setText(QStringLiteral("%1 of %2 entries").arg(shown).arg(total));
}

void CFindBar::showEvent(QShowEvent* event)
{
    // The clear button's icon comes from the icon theme, whose look-up can
    // take tens of milliseconds (a theme without a current cache is searched
    // folder by folder). The bar is hidden at start-up, so the button is
    // made when the bar is first shown.
    number_->setClearButtonEnabled(true);
    QWidget::showEvent(event);
}

void CFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Never passed on: Esc in the bar must not end the main window.
        if (EscapeInMainWindow(true, IsClear()) == EscapeAction::HideFindBar)
            emit HideRequested();
        else
            Clear();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == number_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        const NavigationKey which = !plain                                ? NavigationKey::Other
            : key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? NavigationKey::Enter
            : key->key() == Qt::Key_Down                                  ? NavigationKey::Down
                                                                          : NavigationKey::Other;
        if (FieldKeyMovesToResults(which)) {
            emit ResultsRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vm
