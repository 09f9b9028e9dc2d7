// The display on the terminal: keeps what the terminal shows beside video memory (what it
// should show) and produces the bytes that bring the one to the other, as few as practical:
// only the cells that differ, few cursor moves, colours only when they change, and the cursor
// in its place and shape. The bytes go into a buffer; the caller writes them in one go.
#pragma once
#include <cstdint>
#include <string>

#include "platform/charset.h"
#include "platform/video.h"

namespace platform {

// The SGR numbers of the PC's colours (VGA order: 0 black, 1 blue, 2 green ... 15 white): a
// foreground of 0..15 (the bright eight as 90..97), a background of 0..7.
inline constexpr int kVgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int SgrForeground(int vga) { return vga < 8 ? 30 + kVgaToAnsi[vga] : 90 + kVgaToAnsi[vga - 8]; }
constexpr int SgrBackground(int vga) { return 40 + kVgaToAnsi[vga & 7]; }

class TerminalDisplay {
 public:
  TerminalDisplay();

  // The terminal's size in cells. The 80x25 screen stands at its top-left; what lies beyond a
  // smaller terminal's edge is not drawn. A new size draws everything again.
  void SetSize(int cols, int rows);
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  // The terminal's character set (UTF-8 until told); it must outlive the display. Draws
  // everything again.
  void SetCharset(const TerminalCharset& charset);
  // Whether the terminal takes cursor shapes (DECSCUSR).
  void SetCursorShapes(bool supported) { shapes_ = supported; }

  // The terminal's contents are unknown (a new size, a return from a stop): the next frame
  // clears it and draws every cell.
  void Invalidate();
  // The terminal's cursor is hidden and in its default shape (the modes were just switched
  // on again).
  void CursorReset();

  // Appends the bytes that make the terminal show `video`; nothing when it already does.
  void Render(const VideoState& video, std::string& out);

  // The whole 80x25 frame as lines for the normal screen: each cell its glyph in its colours,
  // cut to `cols`, every line ending with the colours reset and "\r\n".
  static void RenderLines(const VideoState& video, int cols, std::string& out);
  static void RenderLines(const VideoState& video, int cols, const TerminalCharset& charset, std::string& out);

  // The SGR sequence that changes the colours from attribute `from` (-1: unknown) to `to`.
  static void AppendSgr(int from, uint8_t to, std::string& out);
  // The DECSCUSR style of a BIOS cursor type: 1 blinking block, 3 blinking underline.
  static int CursorStyle(uint16_t shape);

 private:
  void MoveTo(int row, int col, std::string& out);
  void PutCell(int row, int col, uint8_t ch, uint8_t attr, std::string& out);

  const std::array<std::string, 256>* glyphs_;  // what each screen byte is sent as
  int cols_ = 80, rows_ = 25;
  bool shapes_ = true;
  bool valid_ = false;  // shown_ holds what the terminal shows
  uint8_t shown_[kScreenBytes];
  // The terminal's cursor: known position (0-based), or unknown (after the last column, where
  // terminals differ on where it stands).
  bool cursor_known_ = false;
  bool wrap_pending_ = false;  // just after a cell in the terminal's last column
  int cursor_row_ = 0, cursor_col_ = 0;
  int attr_ = -1;  // the colours last sent; -1 unknown
  bool cursor_shown_ = false;
  int style_ = -1;  // the cursor style last sent; -1 the terminal's default
};

}  // namespace platform
