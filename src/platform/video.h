// The 80x25 colour text video memory (laid out as at segment B800) and the cursor.
// Everything above the platform draws here; the back end brings the display up to date.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenCols * kScreenRows * 2;

struct VideoState {
  // Cell (col, row), counted from 1: character at ((row-1)*80 + col-1)*2, attribute after it.
  uint8_t cells[kScreenBytes];
  int cursor_col = 1;             // 1 .. 80
  int cursor_row = 1;             // 1 .. 25
  uint16_t cursor_shape = 0x0506; // BIOS cursor type; bit 5 of the high byte hides it
};

VideoState& Video();

inline uint8_t& CellChar(int col, int row) { return Video().cells[((row - 1) * kScreenCols + (col - 1)) * 2]; }
inline uint8_t& CellAttr(int col, int row) { return Video().cells[((row - 1) * kScreenCols + (col - 1)) * 2 + 1]; }

inline bool CursorVisible(uint16_t shape) { return (shape & 0x2000) == 0; }

}  // namespace platform
