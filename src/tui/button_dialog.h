// A modal dialog of centred lines above a row of buttons; returns the number of the button
// chosen with Enter, or the default on Esc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tui {

inline constexpr int kMaxButtons = 10;

class ButtonDialog {
 public:
  ButtonDialog() = default;
  ~ButtonDialog();  // releases a saved screen still held (an early end), without drawing
  ButtonDialog(const ButtonDialog&) = delete;
  ButtonDialog& operator=(const ButtonDialog&) = delete;

  void Init(std::string title);
  void AddLine(std::string text);       // a 51st line is refused with a fatal error
  void AddButton(std::string caption);  // an 11th button is refused with a fatal error
  // Saves the screen, draws, lets the user choose, restores the screen.
  uint8_t Run(uint8_t default_button);
  void Done();

  uint8_t LineCount = 0;
  uint8_t ButtonCount = 0;
  uint8_t Width = 0;
  std::string Title;
  std::vector<std::string> Lines;
  std::vector<std::string> Buttons;

 private:
  bool saved_ = false;
};

}  // namespace tui
