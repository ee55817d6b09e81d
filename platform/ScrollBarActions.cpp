#include "platform/ScrollBarActions.h"

#include <QAbstractSlider>

namespace vm {

ScrollRequest ScrollRequestForAction(int sliderAction)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollRequest::LineBack;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollRequest::LineForward;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollRequest::PageBack;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollRequest::PageForward;
    case QAbstractSlider::SliderMove:
        return ScrollRequest::ThumbTrack;
    case QAbstractSlider::SliderToMinimum:
        return ScrollRequest::ToStart;
    case QAbstractSlider::SliderToMaximum:
        return ScrollRequest::ToEnd;
    default:
        return ScrollRequest::EndScroll;
    }
}

} // namespace vm
