// Windows: a single-line frame, a title centred in the top edge, an interior of one character,
// all in the colours of the one shared WindowStyle.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tui {

// The record of window colours and frame characters (the toolkit draws every window with the
// one shared instance); it holds its defaults from power-on, and loading them again is
// assigning a fresh one.
struct WindowStyle {
  uint8_t FrameAttr = 0x1B;     // frame, the list's scroll bar and counter
  uint8_t TitleAttr = 0x3F;     // title in the top edge
  uint8_t BodyAttr = 0x1F;      // interior fill
  uint8_t CurrentAttr = 0xF0;   // current row of a list
  uint8_t ItemAttr = 0x17;      // ordinary row of a list
  uint8_t MarkedAttr = 0x4F;    // marked row of a list
  uint8_t EditAttr = 0x5B;      // edit field of the input dialog
  uint8_t SearchColor = 0x1F;   // colour of the matched search prefix in a list
  uint8_t LineAttr = 0x1F;      // text lines of boxes and dialogs
  uint8_t ButtonAttr = 0x1A;    // unselected button
  uint8_t SelectedAttr = 0x2F;  // selected button, OK line
  uint8_t FillChar = ' ';       // interior character
  uint8_t FrameLength = 8;      // FrameChars as a counted text of up to 8
  // top-left, top, top-right, right, bottom-right, bottom, bottom-left, left: ┌─┐│┘─└│
  uint8_t FrameChars[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
};
static_assert(sizeof(WindowStyle) == 21);

// The one instance in the system; a reset of the machine's state gives it its defaults again.
WindowStyle& SharedWindowStyle();
void ResetWindowStyle(WindowStyle& style);

// Draws the window with corner cells (x1, y1) and (x2, y2); saves and restores nothing.
// Afterwards the console's current attribute is BodyAttr.
void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view title, WindowStyle style);
// (width - length) div 2, in 8-bit arithmetic.
uint8_t CentreOffset(std::string_view text, uint8_t width);
std::string RepeatChar(char ch, uint8_t count);

}  // namespace tui
