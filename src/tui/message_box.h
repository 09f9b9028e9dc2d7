// A modal box of centred lines that waits for a key, or for Enter or Esc when it has an OK
// line (a line that begins with "@").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tui {

inline constexpr int kMaxBoxLines = 50;

class MessageBox {
 public:
  MessageBox() = default;
  ~MessageBox();  // releases the lines and a saved screen still held, without drawing
  MessageBox(const MessageBox&) = delete;
  MessageBox& operator=(const MessageBox&) = delete;

  void Init(std::string title);
  // Appends a line; a 51st is refused with a fatal error.
  void AddLine(std::string text);
  // Saves the screen and draws the box; with wait, reads keys: without an OK line the first
  // key's code is returned, with one keys are read until Enter or Esc and 0 is returned.
  // Without wait it returns 0 at once.
  uint16_t Show(bool wait);
  // Restores the screen saved by Show and releases the lines.
  void Done();
  // Leaves the box on the screen for good: the saved screen under it is released unrestored.
  void Keep();

  uint8_t LineCount = 0;
  uint8_t Width = 0;
  std::string Title;
  std::vector<std::string> Lines;

 private:
  bool shown_ = false;
};

}  // namespace tui
