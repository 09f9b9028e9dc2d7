#include "platform/machine.h"

namespace platform {

constinit Machine g_machine;

void Machine::Reset() {
  video = BlankVideo();
  text_attr = 0x07;
  saved_screens.clear();
  window_style = WindowStyle{};
  keyboard.Clear();
  ClearFileFaults();
}

void Machine::ClearFileFaults() {
  file_faults.clear();
  for (int& n : file_op_counts) n = 0;
}

}  // namespace platform
