#include "platform/keyboard_buffer.h"

namespace platform {

KeyboardBuffer& Keyboard() {
  static KeyboardBuffer buffer;
  return buffer;
}

}  // namespace platform
