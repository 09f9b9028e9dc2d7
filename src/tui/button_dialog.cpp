/*
 * Shows a box of text lines above one row of buttons and returns the number of the button chosen,
 * counted from 1. Init empties the dialog, lines and buttons are then added, and Run draws it over
 * the saved screen and reads keys until Enter or Esc. Done drops the content.
 */
#include "tui/button_dialog.h"

#include <algorithm>

#include "platform/errors.h"
#include "tui/message_box.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace tui {

ButtonDialog::~ButtonDialog() {
  // A dialog left by an early end (a stop while it waits) still holds the screen under it.
  if (saved_) DropSavedScreen();
}

void ButtonDialog::Init(std::string title) {
  LineCount = 0;
  ButtonCount = 0;
  Width = 0;
  Title = std::move(title);
  Lines.clear();
  Buttons.clear();
}

void ButtonDialog::AddLine(std::string text) { AppendBoxLine(Lines, LineCount, Width, std::move(text), "a button dialog"); }

void ButtonDialog::AddButton(std::string caption) {
  if (ButtonCount >= kMaxButtons) throw platform::CapacityError("more than 10 buttons in a button dialog");
  if (caption.size() > 255) caption.resize(255);
  Buttons.push_back(std::move(caption));
  ++ButtonCount;
}

uint8_t ButtonDialog::Run(uint8_t default_button) {
  SaveScreen();
  saved_ = true;
  // Esc leaves this value untouched, so cancelling returns the default button, wherever the
  // highlight stood.
  uint8_t result = default_button;

  // The button row: each button takes its caption and four columns; the row is centred.
  int total = 0;
  for (const std::string& b : Buttons) total += static_cast<int>(b.size()) + 4;
  // Captions "Yes" and "No" total 7 + 6 = 13 columns, so start is 34 and the captions begin at
  // columns 36 and 43.
  const int start = 40 - total / 2;
  if (Width < total) Width = static_cast<uint8_t>(std::min(total, 255));

  const uint8_t y1 = DrawCentredBox(Width, LineCount, 3, Title);
  const WindowStyle& style = SharedWindowStyle();
  WriteCentredLines(Lines, y1 + 1, style.LineAttr);

  const int button_row = y1 + LineCount + 1;
  int selection = default_button;
  uint16_t key = 0;
  while (key != keys::Enter && key != keys::Esc) {
    int col = start + 2;
    for (int b = 1; b <= ButtonCount; ++b) {
      const std::string& caption = Buttons[b - 1];
      WriteAt(col, button_row, b == selection ? style.SelectedAttr : style.ButtonAttr, caption);
      col += static_cast<int>(caption.size()) + 4;
    }
    key = ReadKeyCode();
    switch (key) {
      case keys::Right: ++selection; break;
      case keys::Left: --selection; break;
      case keys::Home: selection = 1; break;
      case keys::End: selection = ButtonCount; break;
      case keys::Enter: result = static_cast<uint8_t>(selection); break;
      default: break;
    }
    // The selection wraps around at both ends of the row.
    if (selection > ButtonCount) selection = 1;
    // With three buttons, Left from 1 gives 0 and lands on 3.
    if (selection < 1) selection = ButtonCount;
  }

  RestoreScreen();
  // Cleared only after the restore, so the destructor does not drop a screen already given back.
  saved_ = false;
  return result;
}

void ButtonDialog::Done() {
  Lines.clear();
  Buttons.clear();
  LineCount = 0;
  ButtonCount = 0;
}

}  // namespace tui
