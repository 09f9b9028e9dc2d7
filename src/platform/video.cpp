#include "platform/video.h"

namespace platform {

VideoState& Video() {
  static VideoState state = [] {
    VideoState s{};
    for (int i = 0; i < kScreenBytes; i += 2) {
      s.cells[i] = ' ';
      s.cells[i + 1] = 0x07;
    }
    return s;
  }();
  return state;
}

}  // namespace platform
