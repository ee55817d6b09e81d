/*
 * Holds a position within a range and leaves the drawing to the widget style. Setters clamp their
 * input and call update(), which merges repeated requests into one later paint event that reads
 * the fields as they then are.
 */
#include "platform/CProgressCtrl.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace vm {

CProgressCtrl::CProgressCtrl(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CProgressCtrl::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    // A narrower range can move the position: 80 becomes 50 when 0..100 changes to 0..50.
    value_ = std::clamp(value_, minimum_, maximum_);
    update();
}

void CProgressCtrl::setValue(int value)
{
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_)
        return;
    value_ = value;
    update();
}

QSize CProgressCtrl::sizeHint() const
{
    const int h = fontMetrics().height() + 4;
    return {h * 8, h};
}

void CProgressCtrl::paintEvent(QPaintEvent*)
{
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.minimum = minimum_;
    option.maximum = maximum_;
    option.progress = value_;
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}

} // namespace vm
