// The state of the one machine the program runs on, in one place: video memory and the
// cursor, the console's text attribute, the saved screens, the toolkit's shared window style,
// the keyboard buffer that the next program reads, the back end, the files held open and the
// file-fault seam. Everything that draws, reads keys or opens files works on this object, and
// Reset puts it back as it is at power-on, so a test or a fuzz input starts from a clean
// machine without knowing its parts.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/keyboard_buffer.h"
#include "platform/video.h"

namespace platform {

class Backend;

// The one record of window colours and frame characters (the toolkit draws every window with
// it); it holds its defaults from power-on, and loading them again is assigning a fresh one.
struct WindowStyle {
  uint8_t FrameAttr = 0x1B;     // frame, the list's scroll bar and counter
  uint8_t TitleAttr = 0x3F;     // title in the top edge
  uint8_t BodyAttr = 0x1F;      // interior fill
  uint8_t CurrentAttr = 0xF0;   // current row of a list
  uint8_t ItemAttr = 0x17;      // ordinary row of a list
  uint8_t MarkedAttr = 0x4F;    // marked row of a list
  uint8_t EditAttr = 0x5B;      // edit field of the input dialog
  uint8_t SearchColor = 0x1F;   // colour of the matched search prefix in a list
  uint8_t LineAttr = 0x1F;      // text lines of boxes and dialogs
  uint8_t ButtonAttr = 0x1A;    // unselected button
  uint8_t SelectedAttr = 0x2F;  // selected button, OK line
  uint8_t FillChar = ' ';       // interior character
  uint8_t FrameLength = 8;      // FrameChars as a counted text of up to 8
  // top-left, top, top-right, right, bottom-right, bottom, bottom-left, left: ┌─┐│┘─└│
  uint8_t FrameChars[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
};
static_assert(sizeof(WindowStyle) == 21);

using SavedScreen = std::array<uint8_t, kScreenBytes>;

struct Machine {
  VideoState video = BlankVideo();
  uint8_t text_attr = 0x07;
  std::vector<std::unique_ptr<SavedScreen>> saved_screens;  // slot k is saved_screens[k-1]
  WindowStyle window_style;
  KeyboardBuffer keyboard;
  // Installed by its owner (main's terminal, a test's headless back end) for as long as it
  // lives; Reset leaves it in place.
  Backend* backend = nullptr;
  // The files held open, by device and inode.
  std::vector<std::pair<uint64_t, uint64_t>> open_files;
  // The targets of the new versions of users' files under way (their folder's real path and
  // their name): a second one of the same target is refused. Like the open files, they stay
  // for as long as their files do.
  std::vector<std::string> pending_replacements;
  // The injected faults, and the operations of each kind counted since they were cleared.
  std::vector<FileFault> file_faults;
  int file_op_counts[6] = {0, 0, 0, 0, 0, 0};

  // Everything as at power-on but the back end. Files still open stay registered as open.
  void Reset();
  // The fault seam alone: no faults, every count back to zero.
  void ClearFileFaults();

  static constexpr VideoState BlankVideo() {
    VideoState v{};
    for (int i = 0; i < kScreenBytes; i += 2) {
      v.cells[i] = ' ';
      v.cells[i + 1] = 0x07;
    }
    return v;
  }
};

// Built at compile time, so it stands before any other static object is made.
extern Machine g_machine;
inline Machine& TheMachine() { return g_machine; }

}  // namespace platform
