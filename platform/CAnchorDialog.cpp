/*
 * Keeps registered controls in place while the dialog is resized. Registration stores a control's
 * rectangle together with the dialog size at that moment, and each resize computes the new
 * rectangle from that stored pair, not from the current geometry, so rounding does not build up.
 */
#include "platform/CAnchorDialog.h"

#include <QResizeEvent>

namespace vm {

CAnchorDialog::CAnchorDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setSizeGripEnabled(true);
}

void CAnchorDialog::AddAnchor(QWidget* control, AnchorPoint topLeft, AnchorPoint bottomRight)
{
    // The rectangle only has meaning relative to size(), so the dialog must already have the size
    // this layout was made for.
    anchors_.push_back(Anchor {control, control->geometry(), size(), topLeft, bottomRight});
}

void CAnchorDialog::SetAnchoredGeometry(QWidget* control, const QRect& rect, AnchorPoint topLeft,
    AnchorPoint bottomRight)
{
    control->setGeometry(rect);
    for (Anchor& a : anchors_)
        if (a.control == control) {
            a = Anchor {control, rect, size(), topLeft, bottomRight};
            return;
        }
    anchors_.push_back(Anchor {control, rect, size(), topLeft, bottomRight});
}

void CAnchorDialog::SetMinTrackSize(const QSize& size)
{
    setMinimumSize(size);
    minTrackSizeSet_ = true;
}

QRect CAnchorDialog::AnchoredRect(const QRect& original, const QSize& originalClient, AnchorPoint topLeft,
    AnchorPoint bottomRight, const QSize& client)
{
    // Each corner keeps its distance to its anchor point; the anchor point
    // moves with the client size.
    auto along = [](int value, int pct, int from, int to) { return value - from * pct / 100 + to * pct / 100; };
    const int left = along(original.left(), topLeft.x, originalClient.width(), client.width());
    const int top = along(original.top(), topLeft.y, originalClient.height(), client.height());
    // left + width is used because QRect::right() is one less. At 100 percent, an edge at 190 in a
    // width of 200 moves to 190 - 200 + 300 = 290 for a width of 300.
    const int right = along(original.left() + original.width(), bottomRight.x, originalClient.width(), client.width());
    const int bottom
        = along(original.top() + original.height(), bottomRight.y, originalClient.height(), client.height());
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void CAnchorDialog::ApplyAnchors()
{
    // The QPointer becomes null when its control is deleted; such entries stay in the list and are
    // skipped.
    for (const Anchor& a : anchors_)
        if (a.control)
            a.control->setGeometry(AnchoredRect(a.original, a.client, a.topLeft, a.bottomRight, size()));
}

void CAnchorDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ApplyAnchors();
}

void CAnchorDialog::showEvent(QShowEvent* event)
{
    if (!minTrackSizeSet_)
        SetMinTrackSize(size());
    QDialog::showEvent(event);
}

} // namespace vm
