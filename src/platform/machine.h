// The state of the one machine the program runs on, in one place: video memory and the
// cursor, the console's text attribute, the saved screens, the keyboard buffer that the next
// program reads, the back end, the files held open and the file-fault seam. Everything that
// draws, reads keys or opens files works on this object, and Reset puts it back as it is at
// power-on, so a test or a fuzz input starts from a clean machine without knowing its parts;
// the layers above put back the state of their own there too (the toolkit's window style),
// through the functions they leave with AtReset.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_faults.h"
#include "platform/keyboard_buffer.h"
#include "platform/video.h"

namespace platform {

class Backend;

using SavedScreen = std::array<uint8_t, kScreenBytes>;

struct Machine {
  VideoState video = BlankVideo();
  uint8_t text_attr = 0x07;
  std::vector<std::unique_ptr<SavedScreen>> saved_screens;  // slot k is saved_screens[k-1]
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
  // The record of the calls that bring files to the disk, while a test asks for it.
  bool recording_file_calls = false;
  std::vector<FileCallEntry> file_calls;

  // What the layers above put back at each Reset, in the order they were left.
  std::vector<void (*)()> reset_hooks;

  // Everything as at power-on but the back end. Files still open stay registered as open.
  void Reset();
  // Leaves a function that Reset runs from now on (each function once, however often left).
  void AtReset(void (*reset)());
  // The fault seam alone: no faults, every count back to zero, no record.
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
