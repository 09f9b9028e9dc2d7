#include "tui/message_box.h"

#include "platform/errors.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace tui {

MessageBox::~MessageBox() {
  if (shown_) DropSavedScreen();
}

void MessageBox::Init(std::string title) {
  LineCount = 0;
  Width = 0;
  Title = std::move(title);
  Lines.clear();
}

void MessageBox::AddLine(std::string text) {
  if (LineCount >= kMaxBoxLines) throw platform::CapacityError("more than 50 lines in a message box");
  if (text.size() > 255) text.resize(255);
  if (text.size() > Width) Width = static_cast<uint8_t>(text.size());
  Lines.push_back(std::move(text));
  ++LineCount;
}

uint16_t MessageBox::Show(bool wait) {
  SaveScreen();
  shown_ = true;
  WindowStyle& style = SharedWindowStyle();
  ResetWindowStyle(style);
  const uint8_t x1 = static_cast<uint8_t>(38 - Width / 2);
  const uint8_t x2 = static_cast<uint8_t>(80 - x1);
  const uint8_t y1 = static_cast<uint8_t>(13 - LineCount / 2);
  const uint8_t y2 = static_cast<uint8_t>(y1 + LineCount);
  DrawWindow(x1, y1, x2, y2, Title, style);
  bool ok_line = false;
  for (int i = 0; i < LineCount; ++i) {
    std::string& line = Lines[i];
    const int row = y1 + 1 + i;
    if (!line.empty() && line[0] == '@') {
      line.erase(0, 1);
      WriteAt(CentreOffset(line, 80) + 1, row, style.SelectedAttr, line);
      ok_line = true;
    } else {
      WriteAt(CentreOffset(line, 80) + 1, row, style.LineAttr, line);
    }
  }
  if (!wait) return 0;
  if (!ok_line) return ReadKeyCode();
  for (;;) {
    uint16_t k = ReadKeyCode();
    if (k == keys::Enter || k == keys::Esc) return 0;
  }
}

void MessageBox::Done() {
  if (shown_) {
    RestoreScreen();
    shown_ = false;
  }
  Lines.clear();
  LineCount = 0;
}

void MessageBox::Keep() {
  if (shown_) {
    DropSavedScreen();
    shown_ = false;
  }
}

}  // namespace tui
