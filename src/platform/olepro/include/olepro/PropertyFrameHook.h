// The property frame's hook point: where a test stands in for the operator at the frame.
#pragma once

#include <functional>

namespace olepro {
class PropertyFrameWindow;
}

// Called inside the property frame's modal loop once the frame is shown. A frame still open
// when it returns is closed as by Cancel, so that no test can leave it waiting. NULL
// removes it. User-interface thread.
using PropertyFrameHook = std::function<void(olepro::PropertyFrameWindow& frame)>;
void oleproSetPropertyFrameHook(PropertyFrameHook hook);
