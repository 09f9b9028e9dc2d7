#include "platform/machine.h"

namespace platform {

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

VideoState Machine::BlankVideo() {
  VideoState v{};
  for (int i = 0; i < kScreenBytes; i += 2) {
    v.cells[i] = ' ';
    v.cells[i + 1] = 0x07;
  }
  return v;
}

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
