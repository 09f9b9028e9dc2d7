/*
 * Holds the one shared window style and paints windows through the console output of the screen
 * layer. Drawing lays the edges, then the corners, then the title over the top edge, then the
 * interior, and each step sets the cursor and, where the colour changes, the current attribute. A
 * hook registered during static initialisation puts the style back to its defaults on a machine
 * reset.
 */
#include "tui/window.h"

#include "platform/machine.h"
#include "tui/screen.h"

namespace tui {

namespace {

constinit WindowStyle g_window_style;

void ResetSharedWindowStyle() { g_window_style = WindowStyle{}; }

// Left with the machine's state as soon as the toolkit's windows are part of the program.
[[maybe_unused]] const bool g_reset_left = (platform::TheMachine().AtReset(ResetSharedWindowStyle), true);

}  // namespace

WindowStyle& SharedWindowStyle() { return g_window_style; }

void ResetWindowStyle(WindowStyle& s) { s = WindowStyle{}; }

uint8_t CentreOffset(std::string_view text, uint8_t width) {
  // Width 10 and 5 characters give 2. A text longer than the width wraps: 12 characters in 10 give
  // 254 / 2 = 127, so callers cut the text first.
  return static_cast<uint8_t>(static_cast<uint8_t>(width - static_cast<uint8_t>(text.size())) / 2);
}

std::string RepeatChar(char ch, uint8_t count) { return std::string(count, ch); }

void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view title, WindowStyle style) {
  auto frame = [&](int i) { return std::string_view(reinterpret_cast<const char*>(&style.FrameChars[i]), 1); };
  SetTextAttr(style.FrameAttr);
  for (int x = x1 + 1; x <= x2 - 1; ++x) {
    GotoXY(x, y1);
    ConsoleWrite(frame(1));
  }
  for (int x = x1 + 1; x <= x2 - 1; ++x) {
    GotoXY(x, y2);
    ConsoleWrite(frame(5));
  }
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    GotoXY(x1, y);
    ConsoleWrite(frame(7));
    GotoXY(x2, y);
    ConsoleWrite(frame(3));
  }
  GotoXY(x1, y1);
  ConsoleWrite(frame(0));
  GotoXY(x2, y1);
  ConsoleWrite(frame(2));
  GotoXY(x1, y2);
  ConsoleWrite(frame(6));
  GotoXY(x2, y2);
  ConsoleWrite(frame(4));
  // A title longer than the top edge is cut to it, so that it never covers the corners.
  const int inner = x2 - x1 - 1;
  if (inner > 0 && !title.empty()) {
    const std::string_view shown = title.substr(0, static_cast<size_t>(inner));
    SetTextAttr(style.TitleAttr);
    // In columns 2 to 79 inner is 76; a 25-character title gets offset 25 and starts at column 28.
    GotoXY(x1 + CentreOffset(shown, static_cast<uint8_t>(inner)) + 1, y1);
    ConsoleWrite(shown);
  }
  // Corners in the same column make inner -1, which would become a width of 255 without this test.
  if (inner > 0)
    for (int y = y1 + 1; y <= y2 - 1; ++y)
      WritePadded(x1 + 1, y, style.BodyAttr, {}, static_cast<uint8_t>(inner), static_cast<char>(style.FillChar));
  SetTextAttr(style.BodyAttr);
}

}  // namespace tui
