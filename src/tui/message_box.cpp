#include "tui/message_box.h"

#include "platform/errors.h"
#include "platform/video.h"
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

void AppendBoxLine(std::vector<std::string>& lines, uint8_t& line_count, uint8_t& width, std::string text,
                   const char* component) {
  if (line_count >= kMaxBoxLines) throw platform::CapacityError(std::string("more than 50 lines in ") + component);
  if (text.size() > 255) text.resize(255);
  if (text.size() > width) width = static_cast<uint8_t>(text.size());
  lines.push_back(std::move(text));
  ++line_count;
}

// A box stands in the middle of the screen: its left edge half its width left of column 38,
// its right edge as far from the right edge of the screen, its top half its height above row 13.
constexpr int kBoxCentreCol = platform::kScreenCols / 2 - 2;
constexpr int kBoxCentreRow = platform::kScreenRows / 2 + 1;
static_assert(kBoxCentreCol == 38 && kBoxCentreRow == 13);

void WriteCentredLines(const std::vector<std::string>& lines, int first_row, uint8_t attr) {
  for (size_t i = 0; i < lines.size(); ++i)
    WriteAt(CentreOffset(lines[i], platform::kScreenCols) + 1, first_row + static_cast<int>(i), attr, lines[i]);
}

uint8_t DrawCentredBox(uint8_t width, uint8_t line_count, uint8_t extra_rows, std::string_view title) {
  const uint8_t x1 = static_cast<uint8_t>(kBoxCentreCol - width / 2);
  const uint8_t x2 = static_cast<uint8_t>(platform::kScreenCols - x1);
  const uint8_t y1 = static_cast<uint8_t>(kBoxCentreRow - line_count / 2);
  const uint8_t y2 = static_cast<uint8_t>(y1 + line_count + extra_rows);
  WindowStyle& style = SharedWindowStyle();
  ResetWindowStyle(style);
  DrawWindow(x1, y1, x2, y2, title, style);
  return y1;
}

void MessageBox::AddLine(std::string text) { AppendBoxLine(Lines, LineCount, Width, std::move(text), "a message box"); }

uint16_t MessageBox::Show(bool wait) {
  // Shown again before Done, the box keeps the one screen saved under it.
  if (!shown_) {
    SaveScreen();
    shown_ = true;
  }
  // The last line falls on the bottom edge: callers end their lines with an empty one.
  const uint8_t y1 = DrawCentredBox(Width, LineCount, 0, Title);
  const WindowStyle& style = SharedWindowStyle();
  bool ok_line = false;
  for (size_t i = 0; i < Lines.size() && i < LineCount; ++i) {
    std::string& line = Lines[i];
    const int row = y1 + 1 + static_cast<int>(i);
    if (!line.empty() && line[0] == '@') {
      line.erase(0, 1);
      WriteAt(CentreOffset(line, platform::kScreenCols) + 1, row, style.SelectedAttr, line);
      ok_line = true;
    } else {
      WriteAt(CentreOffset(line, platform::kScreenCols) + 1, row, style.LineAttr, line);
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
