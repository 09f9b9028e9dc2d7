// A modal dialog that asks for one line of text, and the one-line editor under it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tui {

// The editor's fill character "·".
inline constexpr char kEditFill = static_cast<char>(0xFA);

class InputDialog {
 public:
  InputDialog() = default;
  ~InputDialog();  // releases a saved screen still held (an early end), without drawing
  InputDialog(const InputDialog&) = delete;
  InputDialog& operator=(const InputDialog&) = delete;

  void Init(uint8_t field_length, std::string text, std::string title);
  void AddLine(std::string text);  // a 51st line is refused with a fatal error
  // Shows the dialog, runs the editor, restores the screen and returns the editor's result.
  std::string Run();
  void Done();

  uint8_t LineCount = 0;
  uint8_t Width = 0;
  std::string Title;
  std::string Text;
  std::vector<std::string> Lines;
  uint8_t FieldLength = 0;

 private:
  bool saved_ = false;
};

// Edits text in a field of length cells at (col, row) in attr. Enter returns the field as
// exactly length characters with the fill turned into spaces; Esc returns text unchanged.
std::string EditLine(uint8_t col, uint8_t row, uint8_t length, const std::string& text, uint8_t attr);

}  // namespace tui
