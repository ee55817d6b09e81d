#pragma once
// The scroll request of a scroll bar's action, for the views that scroll by
// their own arithmetic (the hex dump and the image view).

#include "common/ScrollRequest.h"

namespace vm {

// The request of a QAbstractSlider::SliderAction; an action that moves
// nothing ends the scrolling.
ScrollRequest ScrollRequestForAction(int sliderAction);

} // namespace vm
