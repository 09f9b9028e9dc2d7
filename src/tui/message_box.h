// A modal box of centred lines that waits for a key, or for Enter or Esc when it has an OK
// line (a line that begins with "@").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tui {

inline constexpr int kMaxBoxLines = 50;

// Shared by the boxes and dialogs. Appends a line cut to 255 characters and widens width to
// it; a 51st line is refused with a fatal error naming the component.
void AppendBoxLine(std::vector<std::string>& lines, uint8_t& line_count, uint8_t& width, std::string text,
                   const char* component);
// Loads the default window style and draws the window of a box as wide as width with
// line_count lines and extra_rows rows below them, centred on the screen (in the 8-bit
// arithmetic of the screen bytes). Returns the top frame row.
uint8_t DrawCentredBox(uint8_t width, uint8_t line_count, uint8_t extra_rows, std::string_view title);
// Writes line i of lines at row first_row + i, centred on the screen, in attr.
void WriteCentredLines(const std::vector<std::string>& lines, int first_row, uint8_t attr);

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
