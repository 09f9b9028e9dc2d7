#include "platform/terminal_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/charset.h"

namespace platform {

namespace {

// The UTF-8 glyphs of the screen bytes, made once: the terminal's set unless it is told
// another.
const TerminalCharset& Utf8Charset() {
  static const TerminalCharset utf8;
  return utf8;
}

void AppendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

// CSI n X, with the count left out where it is 1.
void AppendCsi(std::string& out, int n, char final_byte) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final_byte;
}

}  // namespace

TerminalDisplay::TerminalDisplay() : glyphs_(&Utf8Charset().Glyphs()) { std::memset(shown_, 0, sizeof shown_); }

void TerminalDisplay::SetCharset(const TerminalCharset& charset) {
  glyphs_ = &charset.Glyphs();
  Invalidate();
}

void TerminalDisplay::SetSize(int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  if (cols != cols_ || rows != rows_) Invalidate();
  cols_ = cols;
  rows_ = rows;
}

void TerminalDisplay::Invalidate() {
  valid_ = false;
  cursor_known_ = false;
}

void TerminalDisplay::CursorReset() {
  cursor_shown_ = false;
  style_ = -1;
}

int TerminalDisplay::CursorStyle(uint16_t shape) {
  // A cursor of four scan lines or more looks like a block; a thinner one like an underline.
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  return end - start + 1 >= 4 ? 1 : 3;
}

void TerminalDisplay::AppendSgr(int from, uint8_t to, std::string& out) {
  const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
  const bool blink = (to & 0x80) != 0;
  const int fg_code = SgrForeground(fg);
  const int bg_code = SgrBackground(bg);
  out += "\x1b[";
  if (from < 0) {
    out += "0;";
    AppendNumber(out, fg_code);
    out += ';';
    AppendNumber(out, bg_code);
    if (blink) out += ";5";
  } else {
    bool first = true;
    auto part = [&](int code) {
      if (!first) out += ';';
      AppendNumber(out, code);
      first = false;
    };
    if ((from & 0x0F) != fg) part(fg_code);
    if (((from >> 4) & 0x07) != bg) part(bg_code);
    if (((from & 0x80) != 0) != blink) part(blink ? 5 : 25);
  }
  out += 'm';
}

void TerminalDisplay::MoveTo(int row, int col, std::string& out) {
  if (cursor_known_ && !wrap_pending_ && cursor_row_ == row && cursor_col_ == col) return;
  // The absolute move, always right.
  std::string best = "\x1b[";
  if (row > 0 || col > 0) AppendNumber(best, row + 1);
  if (col > 0) {
    best += ';';
    AppendNumber(best, col + 1);
  }
  best += 'H';
  if (cursor_known_) {
    auto vertical = [&](std::string& s) {
      const int k = row - cursor_row_;
      if (k > 0 && k <= 4) s.append(static_cast<size_t>(k), '\n');  // raw mode: a bare line feed
      else if (k > 0) AppendCsi(s, k, 'B');
      else if (k < 0) AppendCsi(s, -k, 'A');
    };
    auto horizontal = [&](std::string& s, int from) {
      const int d = col - from;
      if (d > 0) AppendCsi(s, d, 'C');
      else if (d < 0 && d >= -3) s.append(static_cast<size_t>(-d), '\b');
      else if (d < 0) AppendCsi(s, -d, 'D');
    };
    if (!wrap_pending_) {
      std::string relative;
      vertical(relative);
      horizontal(relative, cursor_col_);
      if (relative.size() < best.size()) best = relative;
    }
    std::string from_start = "\r";
    vertical(from_start);
    horizontal(from_start, 0);
    if (from_start.size() < best.size()) best = from_start;
  }
  out += best;
  cursor_known_ = true;
  wrap_pending_ = false;
  cursor_row_ = row;
  cursor_col_ = col;
}

void TerminalDisplay::PutCell(int row, int col, uint8_t ch, uint8_t attr, std::string& out) {
  if (attr != attr_) {
    AppendSgr(attr_, attr, out);
    attr_ = attr;
  }
  out += (*glyphs_)[ch];
  const int at = (row * kScreenCols + col) * 2;
  shown_[at] = ch;
  shown_[at + 1] = attr;
  if (col + 1 >= cols_) {
    // In the terminal's last column: the cursor stays there with a wrap pending. Only a
    // carriage return or an absolute move are sure to go where they should from here.
    wrap_pending_ = true;
    cursor_col_ = col;
  } else {
    cursor_col_ = col + 1;
  }
}

void TerminalDisplay::Render(const VideoState& video, std::string& out) {
  const int rows = std::min(kScreenRows, rows_);
  const int cols = std::min(kScreenCols, cols_);
  const bool repaint = !valid_;
  if (repaint) {
    out += "\x1b[0m\x1b[2J";  // clears the whole terminal in its default colours
    attr_ = -1;
    cursor_known_ = false;
  }
  const auto& glyphs = *glyphs_;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int at = (r * kScreenCols + c) * 2;
      const uint8_t ch = video.cells[at], attr = video.cells[at + 1];
      if (!repaint && shown_[at] == ch && shown_[at + 1] == attr) continue;
      // A short gap of unchanged cells in the colours already set is cheaper sent again
      // than jumped over.
      if (!repaint && cursor_known_ && !wrap_pending_ && cursor_row_ == r && cursor_col_ < c &&
          c - cursor_col_ <= 8) {
        size_t cost = 0;
        bool same_colours = true;
        for (int g = cursor_col_; g < c && same_colours; ++g) {
          const int ga = (r * kScreenCols + g) * 2;
          same_colours = shown_[ga + 1] == attr_;
          cost += glyphs[shown_[ga]].size();
        }
        const size_t move = (c - cursor_col_ == 1) ? 3 : (c - cursor_col_ < 10 ? 4 : 5);
        if (same_colours && cost <= move) {
          for (int g = cursor_col_; g < c; ++g) out += glyphs[shown_[(r * kScreenCols + g) * 2]];
          cursor_col_ = c;
        }
      }
      MoveTo(r, c, out);
      PutCell(r, c, ch, attr, out);
    }
  }
  if (repaint) {
    // Cells beyond a smaller terminal are not shown; remember them as they stand so that a
    // later change there costs nothing until the terminal grows (which repaints).
    std::memcpy(shown_, video.cells, sizeof shown_);
    valid_ = true;
  }

  const int crow = video.cursor_row - 1, ccol = video.cursor_col - 1;
  const bool visible = CursorVisible(video.cursor_shape) && crow >= 0 && crow < rows && ccol >= 0 && ccol < cols;
  if (visible) {
    MoveTo(crow, ccol, out);
    if (shapes_) {
      const int style = CursorStyle(video.cursor_shape);
      if (style != style_) {
        out += "\x1b[";
        AppendNumber(out, style);
        out += " q";
        style_ = style;
      }
    }
    if (!cursor_shown_) {
      out += "\x1b[?25h";
      cursor_shown_ = true;
    }
  } else if (cursor_shown_) {
    out += "\x1b[?25l";
    cursor_shown_ = false;
  }
}

void TerminalDisplay::RenderLines(const VideoState& video, int cols, std::string& out) {
  RenderLines(video, cols, Utf8Charset(), out);
}

void TerminalDisplay::RenderLines(const VideoState& video, int cols, const TerminalCharset& charset,
                                  std::string& out) {
  const int width = std::min(kScreenCols, std::max(cols, 1));
  const auto& glyphs = charset.Glyphs();
  out += '\r';
  for (int r = 0; r < kScreenRows; ++r) {
    int attr = -1;
    for (int c = 0; c < width; ++c) {
      const int at = (r * kScreenCols + c) * 2;
      if (video.cells[at + 1] != attr) {
        AppendSgr(attr, video.cells[at + 1], out);
        attr = video.cells[at + 1];
      }
      out += glyphs[video.cells[at]];
    }
    out += "\x1b[0m\r\n";
  }
}

}  // namespace platform
