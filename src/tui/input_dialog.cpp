#include "tui/input_dialog.h"

#include <algorithm>

#include "tui/message_box.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "util/text.h"

namespace tui {

InputDialog::~InputDialog() {
  // A dialog left by an early end (a stop while the editor waits) still holds the screen.
  if (saved_) DropSavedScreen();
}

void InputDialog::Init(uint8_t field_length, std::string text, std::string title) {
  LineCount = 0;
  Width = 0;
  Title = std::move(title);
  Text = util::Cut255(text);
  FieldLength = field_length;
  Lines.clear();
}

void InputDialog::AddLine(std::string text) { AppendBoxLine(Lines, LineCount, Width, std::move(text), "an input dialog"); }

std::string InputDialog::Run() {
  SaveScreen();
  saved_ = true;
  if (Width < FieldLength) Width = FieldLength;
  const uint8_t y1 = DrawCentredBox(Width, LineCount, 3, Title);
  const WindowStyle& style = SharedWindowStyle();
  WriteCentredLines(Lines, y1 + 1, style.LineAttr);
  // The field is centred on the screen, on the row below the last prompt line.
  std::string result = EditLine(static_cast<uint8_t>(40 - FieldLength / 2), static_cast<uint8_t>(y1 + LineCount + 1),
                                FieldLength, Text, style.EditAttr);
  RestoreScreen();
  saved_ = false;
  return result;
}

void InputDialog::Done() {
  Lines.clear();
  LineCount = 0;
}

namespace {

// The cursor is visible only while the editor runs, also when it is left by an early end.
class CursorHiddenOnExit {
 public:
  ~CursorHiddenOnExit() { SetCursorShape(CursorHidden); }
};

}  // namespace

std::string EditLine(uint8_t col, uint8_t row, uint8_t length, const std::string& text, uint8_t attr) {
  std::string buffer = util::PadTo(text, length, kEditFill);
  CursorHiddenOnExit hide_at_end;
  SetCursorShape(CursorNormal);
  int pos = 1;  // 1 = the first character of the field
  bool insert = true;

  for (;;) {
    WriteAt(col, row, attr, buffer);
    GotoXY(col + pos - 1, row);
    SetCursorShape(insert ? CursorInsert : CursorOverwrite);

    const uint16_t key = ReadKeyCode();
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    switch (key) {
      case keys::Right: ++pos; break;
      case keys::Left: --pos; break;
      case keys::Home: pos = 1; break;
      case keys::End: pos = length; break;
      case keys::Ins: insert = !insert; break;
      case keys::Del:
        if (pos >= 1 && pos <= static_cast<int>(buffer.size())) buffer.erase(static_cast<size_t>(pos - 1), 1);
        buffer += kEditFill;
        break;
      case keys::Backspace:
        --pos;
        if (pos >= 1 && pos <= static_cast<int>(buffer.size())) buffer.erase(static_cast<size_t>(pos - 1), 1);
        buffer += kEditFill;
        break;
      case keys::Enter:
        for (char& c : buffer)
          if (c == kEditFill) c = ' ';
        return buffer;
      case keys::Esc:
        return text;
      default:
        if (ch >= 0x20 && ch <= 0xF9) {
          // Insert mode opens a cell at the position; the character pushed past the field
          // falls off. A character typed behind a full field is dropped.
          if (insert) {
            buffer.insert(std::min(static_cast<size_t>(pos - 1), buffer.size()), 1, kEditFill);
            buffer.resize(length);
          }
          if (pos <= static_cast<int>(buffer.size())) buffer[static_cast<size_t>(pos - 1)] = static_cast<char>(ch);
          ++pos;
        }
        break;
    }
    // The cursor stays within the text and at most one cell behind it.
    if (pos < 1) pos = 1;
    const int n = static_cast<int>(util::TrimChar(buffer, 'R', kEditFill).size());
    if (pos > n + 1) pos = n + 1;
    buffer = util::PadTo(buffer, length, kEditFill);
  }
}

}  // namespace tui
