/*
 * Defines the one global machine state and how it returns to power-on values.
 */
#include "platform/machine.h"

namespace platform {

constinit Machine g_machine;

void Machine::Reset() {
  video = BlankVideo();
  text_attr = 0x07;
  saved_screens.clear();
  keyboard.Clear();
  ClearFileFaults();
  // The hooks run after the machine's own fields are back at their starting values.
  for (void (*reset)() : reset_hooks) reset();
}

void Machine::AtReset(void (*reset)()) {
  for (void (*left)() : reset_hooks)
    if (left == reset) return;
  reset_hooks.push_back(reset);
}

void Machine::ClearFileFaults() {
  file_faults.clear();
  for (int& n : file_op_counts) n = 0;
  recording_file_calls = false;
  file_calls.clear();
}

}  // namespace platform
