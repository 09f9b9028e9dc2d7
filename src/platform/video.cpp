/*
 * Reaches the text screen's state, which lives in the machine object.
 */
#include "platform/video.h"

#include "platform/machine.h"

namespace platform {

VideoState& Video() { return TheMachine().video; }

}  // namespace platform
