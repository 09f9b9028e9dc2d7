// Windows: a single-line frame, a title centred in the top edge, an interior of one character,
// all in the colours of the one shared WindowStyle.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace tui {

// The record of colours and frame characters (its fields and defaults are with the machine's
// state, which holds the one instance).
using platform::WindowStyle;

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
