/*
 * Hands out the machine's own keystroke buffer, shared by every caller.
 */
#include "platform/keyboard_buffer.h"

#include "platform/machine.h"

namespace platform {

KeyboardBuffer& Keyboard() { return TheMachine().keyboard; }

}  // namespace platform
