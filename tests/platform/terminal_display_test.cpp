/*
 * Checks the bytes that a display sends to turn one 80 by 25 text frame into the next. Some tests
 * compare the bytes exactly; others feed them to a model terminal and then compare its cells,
 * colours and cursor with video memory. Both the display and the model carry state from one frame
 * to the next, so each output must be applied once, in the order it was rendered, to a model of
 * the size the display was given. The last two tests cover a frame printed as plain lines and the
 * mode switches around the full screen.
 */
#include "platform/terminal_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/tty_modes.h"

namespace {

using platform::TerminalDisplay;
using platform::VideoState;

// A small model of a terminal with deferred wrap (as xterm, VTE, tmux and the Linux console
// are): it applies the bytes that the display sends and records where they landed, and any
// write past the right edge or line feed past the bottom row.
struct Terminal {
  int cols, rows;
  std::vector<std::string> glyph;
  // One byte per cell as in video memory: blink in bit 7, background in bits 4 to 6, foreground in
  // bits 0 to 3.
  std::vector<int> attr;
  // Row and column count from 0 here, while the escape sequences and the cursor in VideoState
  // count from 1.
  int r = 0, c = 0;
  // Set once a glyph has filled the last column: the cursor stays on that cell, and only a further
  // glyph would wrap.
  bool wrap = false;
  // Stays set once raised, so one check after many frames still catches an early slip.
  bool overflow = false;
  bool cursor_shown = false;  // the full screen's modes hide it
  int cursor_style = 0;
  int fg = 7, bg = 0;
  bool blink = false;
  std::set<int> rows_written;

  Terminal(int w, int h) : cols(w), rows(h), glyph(w * h, " "), attr(w * h, 0x07) {}

  // ANSI numbers colours with red as bit 0 and blue as bit 2, VGA the other way round, so 1 and 4
  // change places, as do 3 and 6; 0, 2, 5 and 7 stay.
  static int Vga(int ansi) {
    static const int kVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kVga[ansi & 7];
  }

  // Applies the codes from left to right, so a leading 0 clears the colours before those after it
  // set them. Codes the model does not know, bold among them, fail the test instead of being
  // passed over.
  void Sgr(const std::vector<int>& ps) {
    for (int p : ps) {
      if (p == 0) { fg = 7; bg = 0; blink = false; }
      else if (p == 5) blink = true;
      else if (p == 25) blink = false;
      else if (p >= 30 && p <= 37) fg = Vga(p - 30);
      else if (p >= 90 && p <= 97) fg = Vga(p - 90) + 8;
      else if (p >= 40 && p <= 47) bg = Vga(p - 40);
      else ADD_FAILURE() << "unexpected SGR " << p;
    }
  }

  void Apply(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        if (bytes[i + 1] != '[') { i += 2; continue; }  // ESC = and the like
        size_t j = i + 2;
        // The blank before the final byte, as in "3 q", is gathered with the parameters; Csi skips
        // it when it reads the numbers.
        std::string params;
        while (j < bytes.size() && ((bytes[j] >= 0x30 && bytes[j] <= 0x3F) || bytes[j] == ' ')) params += bytes[j++];
        ASSERT_LT(j, bytes.size());
        Csi(params, bytes[j]);
        i = j + 1;
        continue;
      }
      if (b == '\r') { c = 0; wrap = false; ++i; continue; }
      // A line feed keeps the column, as on a terminal with output processing off; reaching column
      // 1 takes a carriage return as well. On the bottom row it would scroll, which counts as
      // overflow.
      if (b == '\n') {
        if (r == rows - 1) overflow = true; else ++r;
        wrap = false;
        ++i;
        continue;
      }
      if (b == '\b') { if (c > 0) --c; wrap = false; ++i; continue; }
      ASSERT_GE(b, 0x20) << "control byte " << int(b);
      // The length of a UTF-8 sequence is read from its lead byte, and the whole sequence fills
      // one cell.
      size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      // A glyph sent while a wrap is pending would land on the next row of a real terminal. Here
      // it is noted as overflow and overwrites the last cell.
      if (wrap) { overflow = true; wrap = false; }
      glyph[r * cols + c] = bytes.substr(i, len);
      attr[r * cols + c] = (blink ? 0x80 : 0) | bg << 4 | fg;
      rows_written.insert(r);
      if (c == cols - 1) wrap = true; else ++c;
      i += len;
    }
  }

  void Csi(const std::string& params, char f) {
    std::vector<int> ps;
    bool priv = !params.empty() && params[0] == '?';
    // -1 marks a parameter left out, to tell it from a 0 that was sent: "5;10" gives 5 and 10, an
    // empty string gives a single -1.
    int v = -1;
    for (char ch : params.substr(priv ? 1 : 0)) {
      if (ch >= '0' && ch <= '9') v = (v < 0 ? 0 : v * 10) + (ch - '0');
      else if (ch == ';') { ps.push_back(v); v = -1; }
    }
    ps.push_back(v);
    auto arg = [&](size_t k, int dflt) { return k < ps.size() && ps[k] >= 0 ? ps[k] : dflt; };
    // Colour, cursor shape and mode changes leave a pending wrap standing; moves and the clear
    // cancel it. A display that changes colour after the last column must therefore still move
    // before its next glyph.
    wrap = f == 'm' || f == 'q' || f == 'h' || f == 'l' ? wrap : false;
    switch (f) {
      case 'H': r = arg(0, 1) - 1; c = arg(1, 1) - 1; break;
      case 'A': r -= arg(0, 1); break;
      case 'B': r += arg(0, 1); break;
      case 'C': c += arg(0, 1); break;
      case 'D': c -= arg(0, 1); break;
      case 'J':
        ASSERT_EQ(arg(0, 0), 2);
        for (auto& g : glyph) g = " ";
        // Cleared cells take the colours in force, not the defaults, so the reset has to come
        // before the clear.
        for (auto& a : attr) a = (blink ? 0x80 : 0) | bg << 4 | fg;
        break;
      // A colour parameter left out means 0, a full reset.
      case 'm': { std::vector<int> s; for (int p : ps) s.push_back(p < 0 ? 0 : p); Sgr(s); break; }
      case 'q': cursor_style = arg(0, 0); break;
      case 'h': ASSERT_TRUE(priv); if (arg(0, 0) == 25) cursor_shown = true; break;
      case 'l': ASSERT_TRUE(priv); if (arg(0, 0) == 25) cursor_shown = false; break;
      default: ADD_FAILURE() << "unexpected CSI final " << f;
    }
    // Moves are not clamped as a real terminal would do; one that leads off the edge fails at
    // once.
    ASSERT_TRUE(r >= 0 && r < rows && c >= 0 && c < cols) << "cursor moved off the terminal";
  }

  // Whether the terminal shows video memory (the part that fits).
  ::testing::AssertionResult Shows(const VideoState& v) const {
    // Only the overlap of terminal and frame is compared; cells of a larger terminal outside the
    // 80 by 25 are not looked at.
    for (int row = 0; row < std::min(rows, 25); ++row)
      for (int col = 0; col < std::min(cols, 80); ++col) {
        const uint8_t ch = v.cells[(row * 80 + col) * 2], at = v.cells[(row * 80 + col) * 2 + 1];
        if (glyph[row * cols + col] != platform::GlyphUtf8(ch) || attr[row * cols + col] != at)
          return ::testing::AssertionFailure() << "cell (" << col + 1 << ", " << row + 1 << ") shows "
                                               << glyph[row * cols + col] << " in " << std::hex
                                               << attr[row * cols + col] << ", video has " << int(ch)
                                               << " in " << int(at);
      }
    return ::testing::AssertionSuccess();
  }
};

VideoState Filled(uint8_t ch, uint8_t attr) {
  VideoState v;
  for (int i = 0; i < platform::kScreenBytes; i += 2) {
    v.cells[i] = ch;
    v.cells[i + 1] = attr;
  }
  // This shape hides the cursor, so frames built from it carry no cursor moves after the text
  // until a test sets another shape.
  v.cursor_shape = 0x2607;
  return v;
}

// Column and row count from 1, and each byte of text is a video code for one cell, not UTF-8.
// Column 10, row 5 is byte (4 * 80 + 9) * 2 = 658. Nothing is clipped: text past column 80 runs on
// into the next row, and past the last cell it would leave the array.
void Put(VideoState& v, int col, int row, const std::string& text, uint8_t attr) {
  for (size_t k = 0; k < text.size(); ++k) {
    v.cells[((row - 1) * 80 + col - 1 + static_cast<int>(k)) * 2] = static_cast<uint8_t>(text[k]);
    v.cells[((row - 1) * 80 + col - 1 + static_cast<int>(k)) * 2 + 1] = attr;
  }
}

// Returns the bytes of this frame alone, yet the call also moves the display's record of the
// terminal on; calling it just to look changes what the next frame sends.
std::string Render(TerminalDisplay& d, const VideoState& v) {
  std::string out;
  d.Render(v, out);
  return out;
}

TEST(TerminalDisplay, AFrameWithNoChangeSendsNothing) {
  TerminalDisplay d;
  VideoState v = Filled(0xB1, 0x1F);
  Terminal t(80, 25);
  const std::string first = Render(d, v);
  EXPECT_EQ(first.substr(0, 8), "\x1b[0m\x1b[2J");
  t.Apply(first);
  EXPECT_TRUE(t.Shows(v));
  EXPECT_FALSE(t.overflow);
  EXPECT_EQ(Render(d, v), "");
  EXPECT_EQ(Render(d, v), "");
}

// Each expectation starts from where the one before left the cursor, so the steps cannot be
// reordered. After column 13 is written the cursor is at 14, hence 16 forward to reach 30.
TEST(TerminalDisplay, OneChangedCellIsAMoveAndItsGlyph) {
  TerminalDisplay d;
  VideoState v = Filled(0xB1, 0x1F);
  Render(d, v);
  Put(v, 10, 5, "X", 0x1F);
  EXPECT_EQ(Render(d, v), "\x1b[5;10HX");
  // The next cell along needs no move: the cursor stands there.
  Put(v, 11, 5, "\x10", 0x1F);
  EXPECT_EQ(Render(d, v), "►");
  // A cell two further on: the unchanged cell between is cheaper sent again than jumped.
  Put(v, 13, 5, "\x11", 0x1F);
  EXPECT_EQ(Render(d, v), "▒◄");
  // Far along the same row: a forward move.
  Put(v, 30, 5, "Z", 0x1F);
  EXPECT_EQ(Render(d, v), "\x1b[16CZ");
  // The start of the next row: carriage return and line feed.
  Put(v, 1, 6, "Y", 0x1F);
  EXPECT_EQ(Render(d, v), "\r\nY");
}

TEST(TerminalDisplay, ColoursAreSentOnlyWhereTheyChangeAlongARun) {
  TerminalDisplay d;
  VideoState v = Filled(' ', 0x1F);
  Render(d, v);
  Put(v, 10, 5, "A", 0x1F);
  Put(v, 11, 5, "BC", 0x4F);
  Put(v, 13, 5, "D", 0xF0);
  Put(v, 14, 5, "E", 0x70);
  // From 0x1F to 0x4F only the background differs, so 41 is sent alone; 0xF0 changes both colours
  // and adds blink; 0x70 differs from it by blink alone, so 25 suffices.
  EXPECT_EQ(Render(d, v), "\x1b[5;10HA\x1b[41mBC\x1b[30;47;5mD\x1b[25mE");
}

TEST(TerminalDisplay, AttributesAsSgr) {
  const struct {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x1F, "\x1b[0;97;44m"}, {0x1B, "\x1b[0;96;44m"}, {0x3F, "\x1b[0;97;46m"},
      {0x17, "\x1b[0;37;44m"}, {0x4F, "\x1b[0;97;41m"}, {0xF0, "\x1b[0;30;47;5m"},
      {0x5B, "\x1b[0;96;45m"}, {0x1A, "\x1b[0;92;44m"}, {0x2F, "\x1b[0;97;42m"},
      {0x70, "\x1b[0;30;47m"}, {0x07, "\x1b[0;37;40m"}, {0x0C, "\x1b[0;91;40m"},
      {0x06, "\x1b[0;33;40m"}, {0x0E, "\x1b[0;93;40m"}, {0x08, "\x1b[0;90;40m"},
      {0x61, "\x1b[0;34;43m"},
  };
  for (const auto& c : cases) {
    std::string s;
    // A previous attribute of -1 stands for colours not known, which forces a reset and both
    // colours. For 0x1B, foreground 11 is bright VGA 3, ANSI 6, so 96; background 1 is ANSI 4, so
    // 44.
    TerminalDisplay::AppendSgr(-1, c.attr, s);
    EXPECT_EQ(s, c.sgr) << std::hex << int(c.attr);
  }
}

TEST(TerminalDisplay, TheCursorItsShapeAndItsHiding) {
  TerminalDisplay d;
  VideoState v = Filled(' ', 0x1F);
  Render(d, v);
  v.cursor_col = 5;
  v.cursor_row = 3;
  v.cursor_shape = 0x0506;
  EXPECT_EQ(Render(d, v), "\x1b[3;5H\x1b[3 q\x1b[?25h");
  EXPECT_EQ(Render(d, v), "");
  v.cursor_shape = 0x0307;  // insert: a block
  EXPECT_EQ(Render(d, v), "\x1b[1 q");
  v.cursor_shape = 0x0607;  // overwrite: an underline
  v.cursor_col = 6;
  EXPECT_EQ(Render(d, v), "\x1b[C\x1b[3 q");
  // Text written before the cursor: the cursor goes back to its cell after it.
  Put(v, 1, 3, "ab", 0x1F);
  // The carriage return goes to column 1, "ab" leaves the cursor at 3, and 3 forward brings it
  // back to 6.
  EXPECT_EQ(Render(d, v), "\rab\x1b[3C");
  v.cursor_shape = 0x2607;
  EXPECT_EQ(Render(d, v), "\x1b[?25l");
  v.cursor_col = 70;
  EXPECT_EQ(Render(d, v), "") << "a hidden cursor is not moved";

  TerminalDisplay no_shapes;
  no_shapes.SetCursorShapes(false);
  Render(no_shapes, v);
  v.cursor_shape = 0x0506;
  EXPECT_EQ(Render(no_shapes, v), "\x1b[3;70H\x1b[?25h");
}

TEST(TerminalDisplay, ASmallerTerminalShowsWhatFitsWithoutWrappingOrScrolling) {
  // The frame fills the last column and bottom row of the smaller sizes, where a stray wrap or
  // scroll would show. The cursor at column 75, row 20 is outside only 40x10 and 1x1.
  for (auto [w, h] : {std::pair{40, 10}, {80, 24}, {79, 25}, {100, 30}, {1, 1}}) {
    TerminalDisplay d;
    d.SetSize(w, h);
    Terminal t(w, h);
    VideoState v = Filled(0xB1, 0x1F);
    Put(v, 70, 20, "far right", 0x4F);
    v.cursor_col = 75;
    v.cursor_row = 20;
    v.cursor_shape = 0x0506;
    t.Apply(Render(d, v));
    EXPECT_TRUE(t.Shows(v)) << w << "x" << h;
    EXPECT_FALSE(t.overflow) << w << "x" << h;
    EXPECT_EQ(t.cursor_shown, w >= 75 && h >= 20) << w << "x" << h << ": a cursor off the terminal is hidden";
  }
}

TEST(TerminalDisplay, ANewSizeDrawsEverythingAgain) {
  TerminalDisplay d;
  VideoState v = Filled(0xB1, 0x1F);
  Render(d, v);
  d.SetSize(80, 25);
  EXPECT_EQ(Render(d, v), "") << "the same size changes nothing";
  d.SetSize(120, 40);
  Terminal t(120, 40);
  const std::string again = Render(d, v);
  EXPECT_EQ(again.substr(0, 8), "\x1b[0m\x1b[2J");
  t.Apply(again);
  EXPECT_TRUE(t.Shows(v));
  d.Invalidate();  // a return from a stop
  EXPECT_EQ(Render(d, v), again);
}

// Random frames on terminals of several sizes: after every frame the terminal shows video
// memory, nothing was written past an edge, and the cursor is where video memory has it.
TEST(TerminalDisplay, RandomFramesAlwaysLeaveTheTerminalShowingVideoMemory) {
  // The fixed seed makes a failing frame come up again on the next run.
  std::mt19937 rng(866);
  for (auto [w, h] : {std::pair{80, 25}, {81, 26}, {40, 12}, {80, 1}, {132, 50}}) {
    TerminalDisplay d;
    d.SetSize(w, h);
    Terminal t(w, h);
    VideoState v = Filled(' ', 0x07);
    for (int frame = 0; frame < 300; ++frame) {
      const int changes = static_cast<int>(rng() % 12);
      for (int k = 0; k < changes; ++k) {
        const int row = 1 + static_cast<int>(rng() % 25), col = 1 + static_cast<int>(rng() % 80);
        const int len = 1 + static_cast<int>(rng() % 20);
        const auto attr = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0x1F);
        // Stops at column 80, since Put would carry the rest into the next row.
        for (int n = 0; n < len && col + n <= 80; ++n)
          Put(v, col + n, row, std::string(1, static_cast<char>(rng() % 4 ? 'a' + rng() % 26 : rng())), attr);
      }
      v.cursor_col = 1 + static_cast<int>(rng() % 80);
      v.cursor_row = 1 + static_cast<int>(rng() % 25);
      v.cursor_shape = rng() % 2 ? 0x0506 : 0x2607;
      t.Apply(Render(d, v));
      ASSERT_TRUE(t.Shows(v)) << w << "x" << h << " frame " << frame;
      ASSERT_FALSE(t.overflow) << w << "x" << h << " frame " << frame;
      // The position is compared only for a visible cursor, because a hidden one is left wherever
      // the last write ended.
      const bool visible = v.cursor_shape == 0x0506 && v.cursor_col <= w && v.cursor_row <= h;
      ASSERT_EQ(t.cursor_shown, visible);
      if (visible) {
        ASSERT_EQ(t.r, v.cursor_row - 1);
        ASSERT_EQ(t.c, v.cursor_col - 1);
      }
    }
  }
}

// The list of the main screen: items on rows 3 to 23 in light grey on blue, the current one
// black on light grey; Down moves the bar one row. Only the rows that changed are sent.
TEST(TerminalDisplay, ADownKeyInAListSendsOnlyTheRowsThatChanged) {
  using namespace platform::literals;
  TerminalDisplay d;
  Terminal t(80, 25);
  VideoState v = Filled(0xB1, 0x1F);
  Put(v, 1, 1, std::string(80, ' '), 0x70);
  Put(v, 1, 25, std::string(80, ' '), 0x70);
  for (int row = 2; row <= 24; ++row) Put(v, 2, row, std::string(30, ' '), 0x1F);
  for (int i = 0; i < 21; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BBS Station %02d", i + 1);
    Put(v, 3, 3 + i, (std::string(name) + std::string(28 - std::strlen(name), ' ')), i == 0 ? 0xF0 : 0x17);
  }
  Put(v, 24, 24, "1/21\xC4\xC4\xC4", 0x1B);
  const std::string full = Render(d, v);
  t.Apply(full);

  Put(v, 3, 3, "BBS Station 01" + std::string(14, ' '), 0x17);
  Put(v, 3, 4, "BBS Station 02" + std::string(14, ' '), 0xF0);
  Put(v, 24, 24, "2/21\xC4\xC4\xC4", 0x1B);
  // Without this the rows of the full repaint would still be in the set.
  t.rows_written.clear();
  const std::string down = Render(d, v);
  t.Apply(down);
  EXPECT_TRUE(t.Shows(v));
  // Rows 3, 4 and 24 of the frame, counted from 0.
  EXPECT_EQ(t.rows_written, (std::set<int>{2, 3, 23}));
  std::printf("full repaint: %zu bytes; Down in the list: %zu bytes\n", full.size(), down.size());
  EXPECT_LT(down.size(), 120u);
  // The frame has 2000 cells and each takes at least one byte, before any colour change.
  EXPECT_GT(full.size(), 2000u);
}

TEST(TerminalDisplay, TheKeptFrameAsLinesOfTheNormalScreen) {
  VideoState v = Filled(0xB1, 0x1F);
  Put(v, 1, 1, "\x10 OK \x11", 0x2F);
  std::string wide, narrow;
  TerminalDisplay::RenderLines(v, 200, wide);
  TerminalDisplay::RenderLines(v, 10, narrow);
  // The second colour change sends only the background, as 0x2F and 0x1F share their foreground.
  const std::string start = "\r\x1b[0;97;42m► OK ◄\x1b[44m▒";
  EXPECT_EQ(wide.substr(0, start.size()), start);
  const std::string line2 = "\x1b[0;97;44m" + std::string() + [] {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "▒";
    return s;
  }() + "\x1b[0m\r\n";
  EXPECT_NE(narrow.find("\x1b[0m\r\n" + line2), std::string::npos) << "a line cut to 10 cells";
  size_t lines = 0;
  // The step of 6 is the length of the line ending: four bytes of reset, then carriage return and
  // line feed.
  for (size_t at = 0; (at = narrow.find("\x1b[0m\r\n", at)) != std::string::npos; at += 6) ++lines;
  EXPECT_EQ(lines, 25u);
  EXPECT_EQ(narrow.substr(narrow.size() - 6), "\x1b[0m\r\n");
}

TEST(TerminalModes, TheFullScreenUnwindsInReverseOrder) {
  const auto xterm = platform::FullScreenModes(platform::TerminalFamily::kXterm);
  EXPECT_EQ(xterm.OnBytes(), "\x1b[?1049h\x1b[?25l\x1b=\x1b[>4;2m\x1b[>1u");
  // The alternate screen was entered first and is left last. The cursor shape and colour resets
  // have no partner among the bytes sent at the start.
  EXPECT_EQ(xterm.OffBytes(), "\x1b[<u\x1b[>4m\x1b[0 q\x1b>\x1b[0m\x1b[?25h\x1b[?1049l");
  const auto console = platform::FullScreenModes(platform::TerminalFamily::kLinuxConsole);
  EXPECT_EQ(console.OffBytes(), "\x1b>\x1b[0m\x1b[?25h\x1b[H\x1b[2J\x1b[?1049l");

  termios found{};
  found.c_iflag = ICRNL | IXON | BRKINT;
  found.c_oflag = OPOST | ONLCR;
  found.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  const termios raw = platform::RawModes(found);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT), 0u);
  // With output processing off the terminal driver no longer adds a carriage return to a line
  // feed, so the display must send both.
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C, Ctrl-\\ and Ctrl-Z stay signals";
  // One byte at least and no timer: a blocking read returns as soon as a single key byte is there.
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

}  // namespace
