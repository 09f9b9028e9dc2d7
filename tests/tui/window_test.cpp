/*
 * Draws windows on a headless screen and reads back the characters and colours cell by cell.
 * DrawWindow takes its corners as inclusive columns and rows, and its colours and frame characters
 * from the style passed in, here the shared one. The checks reach past the edges as well, because
 * a window must not touch cells outside its corners. The centring and repeating helpers are tested
 * on plain strings.
 */
#include "tui/window.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "support/test_support.h"
#include "tui/screen.h"

using platform::HeadlessBackend;
using testing_support::Cp;

namespace {

TEST(DrawWindow, FrameInteriorAndColours) {
  HeadlessBackend hb;
  tui::FillScreen(0xB1, 0x70);
  tui::WindowStyle& style = tui::SharedWindowStyle();
  // The style is one shared object, and the literal colours and edges expected below hold only for
  // its defaults.
  tui::ResetWindowStyle(style);
  tui::DrawWindow(10, 5, 20, 8, "", style);
  EXPECT_EQ(HeadlessBackend::RowText(4, 9, 21), "▒▒▒▒▒▒▒▒▒▒▒▒▒");
  EXPECT_EQ(HeadlessBackend::RowText(5, 9, 21), "▒┌─────────┐▒");  // an empty title leaves the edge whole
  EXPECT_EQ(HeadlessBackend::RowText(6, 9, 21), "▒│         │▒");
  EXPECT_EQ(HeadlessBackend::RowText(7, 9, 21), "▒│         │▒");
  EXPECT_EQ(HeadlessBackend::RowText(8, 9, 21), "▒└─────────┘▒");
  EXPECT_EQ(HeadlessBackend::RowText(9, 9, 21), "▒▒▒▒▒▒▒▒▒▒▒▒▒");
  for (int r = 5; r <= 8; ++r)
    for (int c = 10; c <= 20; ++c) {
      // Corners and edges take the frame colour; everything inside takes the interior colour.
      const bool frame = r == 5 || r == 8 || c == 10 || c == 20;
      EXPECT_EQ(HeadlessBackend::AttrAt(c, r), frame ? 0x1B : 0x1F) << c << "," << r;
    }
  EXPECT_EQ(HeadlessBackend::AttrAt(9, 6), 0x70);
  EXPECT_EQ(tui::TextAttr(), 0x1F);  // the interior's attribute stays current
}

// The title starts at half the free width, rounded down: for " a " in 10 columns (10 - 3) / 2
// gives 3 cells on the left and 4 on the right.
TEST(DrawWindow, TitleCentredInTheTopEdge) {
  struct Case { int x1, x2; std::string title, want; };
  const Case cases[] = {
      {10, 21, " ab ", "┌─── ab ───┐"},         // inner width 10: starts at column 14
      {10, 21, " a ", "┌─── a ────┐"},           // odd against even: one cell nearer the left
      {10, 21, "0123456789", "┌0123456789┐"},     // exactly the inner width
      {10, 21, "0123456789ABCDEF", "┌0123456789┐"},  // longer: cut to the edge, corners kept
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::WindowStyle& style = tui::SharedWindowStyle();
    tui::DrawWindow(static_cast<uint8_t>(c.x1), 3, static_cast<uint8_t>(c.x2), 6, c.title, style);
    EXPECT_EQ(HeadlessBackend::RowText(3, c.x1, c.x2), c.want) << c.title;
    EXPECT_EQ(HeadlessBackend::RowText(3, c.x2 + 1, 80), std::string(80 - c.x2, ' ')) << c.title;
    // The first cell after the corner has the title's colour only when the title fills the edge;
    // otherwise it is still frame.
    EXPECT_EQ(HeadlessBackend::AttrAt(c.x1 + 1, 3), c.title.size() >= 10 ? 0x3F : 0x1B);
  }
  HeadlessBackend hb;
  // Columns 3 to 30 are inside, 28 in all; 12 characters leave 8 on each side, so the title starts
  // at column 11.
  tui::DrawWindow(2, 2, 31, 24, Cp(" Информация "), tui::SharedWindowStyle());
  EXPECT_EQ(HeadlessBackend::RowText(2, 2, 31), "┌────────" " Информация " "────────┐");
  EXPECT_EQ(HeadlessBackend::AttrAt(11, 2), 0x3F);
  EXPECT_EQ(HeadlessBackend::AttrAt(10, 2), 0x1B);
}

TEST(DrawWindow, NarrowWindowsWriteNothingOutside) {
  HeadlessBackend hb;
  // With nothing between the corners the title has no room and is dropped entirely.
  tui::DrawWindow(10, 3, 11, 6, " T ", tui::SharedWindowStyle());  // no interior columns
  EXPECT_EQ(HeadlessBackend::RowText(3, 9, 13), " ┌┐  ");
  EXPECT_EQ(HeadlessBackend::RowText(4, 9, 13), " ││  ");
  EXPECT_EQ(HeadlessBackend::RowText(6, 9, 13), " └┘  ");
  for (int r = 1; r <= 25; ++r) {
    if (r >= 3 && r <= 6) continue;
    EXPECT_EQ(HeadlessBackend::RowText(r), std::string(80, ' ')) << r;
  }
}

TEST(CentreOffsetAndRepeatChar, OffsetsAndCounts) {
  // Half the free width, rounded down: (80 - 20) / 2 is 30 and (80 - 23) / 2 is 28.
  EXPECT_EQ(tui::CentreOffset(std::string(20, 'x'), 80), 30);
  EXPECT_EQ(tui::CentreOffset(std::string(23, 'x'), 80), 28);
  EXPECT_EQ(tui::CentreOffset("", 80), 40);
  EXPECT_EQ(tui::CentreOffset("abcd", 10), 3);
  EXPECT_EQ(tui::RepeatChar('x', 0), "");
  EXPECT_EQ(tui::RepeatChar('\xC4', 3), "\xC4\xC4\xC4");
}

}  // namespace
