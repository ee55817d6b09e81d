/*
 * Keeps one tooltip text and decides on a help event whether QToolTip shows it. Update carries out
 * the model's verdict by replacing the text or switching the tip on or off, and Show reads the
 * result. Nothing appears before the first SetFormat, which alone sets toolAdded_.
 */
#include "dumpctrl/widget/DumpTooltip.h"

#include "dumpctrl/model/DumpModel.h"

#include <QHelpEvent>
#include <QToolTip>

namespace vm {

DumpTooltip::DumpTooltip(DumpModel& model)
    : model_(model)
{
}

DumpTooltip::~DumpTooltip()
{
    if (shown_)
        QToolTip::hideText();
}

void DumpTooltip::Ensure()
{
    // Show calls this on every help event, so a repeat must not set active_ again and undo a
    // Forget.
    if (created_)
        return;
    created_ = true;
    active_ = true;
}

void DumpTooltip::SetFormat(const QString& format, bool activate)
{
    Ensure();
    model_.SetTooltipFormat(format.toStdU16String());
    if (format.isEmpty())
        activate = false;
    if (!toolAdded_) {
        // The tool covers the client area, whatever size it takes later.
        toolAdded_ = true;
        text_.clear();
    }
    SetActive(activate);
}

void DumpTooltip::SetActive(bool active)
{
    active_ = active;
    // QToolTip is shared by the whole application, so hide it only after Show has put a tip up.
    if (!active && shown_) {
        QToolTip::hideText();
        shown_ = false;
    }
}

void DumpTooltip::Forget()
{
    SetActive(false);
    model_.ForgetTipItem();
}

void DumpTooltip::Update()
{
    switch (model_.UpdateTooltipState(created_)) {
    case TooltipAction::None:
        break;
    case TooltipAction::SetText: {
        // A tip on screen would still carry the previous item's text.
        SetActive(false);
        // The text breaks its lines with "\r\n"; a tip breaks them at "\n".
        QString text = QString::fromStdU16String(model_.BuildTooltipText(model_.hover.tipItem));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text_ = text;
        break;
    }
    case TooltipAction::Activate:
        SetActive(true);
        break;
    case TooltipAction::Clear:
        text_.clear();
        SetActive(false);
        break;
    }
}

bool DumpTooltip::Show(const QHelpEvent& help, QWidget* widget, const QRect& client)
{
    Ensure();
    if (toolAdded_ && active_ && !text_.isEmpty() && client.contains(help.pos())) {
        // Qt hides the tip by itself once the mouse leaves client.
        QToolTip::showText(help.globalPos(), text_, widget, client);
        shown_ = true;
        return true;
    }
    if (shown_)
        QToolTip::hideText();
    shown_ = false;
    return false;
}

} // namespace vm
