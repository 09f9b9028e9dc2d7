// Windows: a single-line frame, a title centred in the top edge, an interior of one character,
// all in the colours of the one shared WindowStyle.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tui {

struct WindowStyle {
  uint8_t FrameAttr;     // frame, the list's scroll bar and counter
  uint8_t TitleAttr;     // title in the top edge
  uint8_t BodyAttr;      // interior fill
  uint8_t CurrentAttr;   // current row of a list
  uint8_t ItemAttr;      // ordinary row of a list
  uint8_t MarkedAttr;    // marked row of a list
  uint8_t EditAttr;      // edit field of the input dialog
  uint8_t SearchColor;   // colour of the matched search prefix in a list
  uint8_t LineAttr;      // text lines of boxes and dialogs
  uint8_t ButtonAttr;    // unselected button
  uint8_t SelectedAttr;  // selected button, OK line
  uint8_t FillChar;      // interior character
  uint8_t FrameLength;   // FrameChars as a counted text of up to 8
  uint8_t FrameChars[8]; // top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
};
static_assert(sizeof(WindowStyle) == 21);

// The one instance in the system.
WindowStyle& SharedWindowStyle();
void ResetWindowStyle(WindowStyle& style);

// Draws the window with corner cells (x1, y1) and (x2, y2); saves and restores nothing.
// Afterwards the console's current attribute is BodyAttr.
void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view title, WindowStyle style);
// (width - length) div 2, in 8-bit arithmetic.
uint8_t CentreOffset(std::string_view text, uint8_t width);
std::string RepeatChar(char ch, uint8_t count);

}  // namespace tui
