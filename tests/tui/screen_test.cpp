#include "tui/screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "support/test_support.h"

// The key names are the BIOS words that the settings file stores and the dispatch compares.
static_assert(tui::keys::Esc == 0x011B && tui::keys::Enter == 0x1C0D &&
              tui::keys::CtrlEnter == 0x1C0A);
static_assert(tui::keys::Backspace == 0x0E08 && tui::keys::Tab == 0x0F09);
static_assert(tui::keys::Ins == 0x5200 && tui::keys::Del == 0x5300 && tui::keys::Home == 0x4700 &&
              tui::keys::End == 0x4F00 && tui::keys::PgUp == 0x4900 && tui::keys::PgDn == 0x5100);
static_assert(tui::keys::Up == 0x4800 && tui::keys::Down == 0x5000 && tui::keys::Left == 0x4B00 &&
              tui::keys::Right == 0x4D00);
static_assert(tui::keys::KeypadPlus == 0x4E2B && tui::keys::KeypadMinus == 0x4A2D &&
              tui::keys::KeypadStar == 0x372A);
static_assert(tui::keys::F1 == 0x3B00 && tui::keys::F2 == 0x3C00 && tui::keys::F3 == 0x3D00 &&
              tui::keys::F4 == 0x3E00 && tui::keys::F5 == 0x3F00);

using platform::HeadlessBackend;
using testing_support::Snapshot;

namespace {

// Every cell a different character and attribute, so that a shifted copy shows.
void Pattern(int seed) {
  for (int i = 0; i < platform::kScreenBytes; ++i)
    platform::Video().cells[i] = static_cast<uint8_t>(i * 7 + seed);
}

TEST(ScreenStack, SaveDrawRestoreNested) {
  HeadlessBackend hb;
  Pattern(1);
  const auto outer = Snapshot();
  tui::SaveScreen();
  tui::FillScreen(0xB1, 0x1F);
  tui::WriteAt(10, 10, 0x4F, "inner");
  const auto inner = Snapshot();
  tui::SaveScreen();
  EXPECT_EQ(tui::ScreenStackDepth(), 2);
  Pattern(9);
  tui::RestoreScreen();
  EXPECT_EQ(Snapshot(), inner);
  tui::RestoreScreen();
  EXPECT_EQ(Snapshot(), outer);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
}

TEST(ScreenStack, TwentySlotsThenRefused) {
  HeadlessBackend hb;
  std::vector<std::vector<uint8_t>> saved;
  for (int i = 0; i < tui::kScreenStackSlots; ++i) {
    Pattern(i);
    saved.push_back(Snapshot());
    tui::SaveScreen();
  }
  Pattern(99);
  EXPECT_THROW(tui::SaveScreen(), platform::CapacityError);
  EXPECT_EQ(tui::ScreenStackDepth(), 20);
  for (int i = tui::kScreenStackSlots - 1; i >= 0; --i) {
    tui::RestoreScreen();
    EXPECT_EQ(Snapshot(), saved[static_cast<size_t>(i)]) << i;
  }
  EXPECT_THROW(tui::RestoreScreen(), platform::CapacityError);  // nothing left to restore
  // Dropping releases the top copy without drawing it.
  tui::SaveScreen();
  Pattern(5);
  const auto now = Snapshot();
  tui::DropSavedScreen();
  EXPECT_EQ(Snapshot(), now);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
}

TEST(Screen, FillAndEmptyWriteTouchOnlyWhatTheyShould) {
  HeadlessBackend hb;
  tui::GotoXY(7, 9);
  tui::SetTextAttr(0x4F);
  tui::FillScreen(0xB1, 0x1F);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(platform::CellChar(c, r), 0xB1);
      ASSERT_EQ(platform::CellAttr(c, r), 0x1F);
    }
  EXPECT_EQ(tui::WhereX(), 7);
  EXPECT_EQ(tui::WhereY(), 9);
  EXPECT_EQ(tui::TextAttr(), 0x4F);

  const auto before = Snapshot();
  tui::WriteAt(30, 12, 0x2F, "");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(tui::WhereX(), 30);
  EXPECT_EQ(tui::WhereY(), 12);
  EXPECT_EQ(tui::TextAttr(), 0x2F);
}

TEST(Screen, ConsoleControlsWrapAndScroll) {
  struct Case {
    const char* name;
    int col, row;
    std::string text;
    int want_col, want_row;
    std::vector<std::pair<int, std::string>> rows;  // row, its text from column 1 to 8
    int bells;
  };
  const Case cases[] = {
      {"bell", 1, 1, "AB\aC", 4, 1, {{1, "ABC     "}}, 1},
      {"backspace", 1, 1, "AB\bC", 3, 1, {{1, "AC      "}}, 0},
      {"backspace stops at column 1", 1, 1, "\x08\x08X", 2, 1, {{1, "X       "}}, 0},
      {"line feed keeps the column", 2, 3, "A\nB", 4, 4, {{3, " A      "}, {4, "  B     "}}, 0},
      {"carriage return", 1, 1, "ABC\rX", 2, 1, {{1, "XBC     "}}, 0},
      {"line feed on the last row scrolls",
       1,
       25,
       "A\nB",
       3,
       25,
       {{24, "A       "}, {25, " B      "}},
       0},
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::WriteAt(c.col, c.row, 0x1E, c.text);
    EXPECT_EQ(tui::WhereX(), c.want_col) << c.name;
    EXPECT_EQ(tui::WhereY(), c.want_row) << c.name;
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(HeadlessBackend::RowText(row, 1, 8), text) << c.name;
    EXPECT_EQ(hb.Bells(), c.bells) << c.name;
  }

  // Past column 80 the output goes on at column 1 of the next row.
  HeadlessBackend hb;
  tui::WriteAt(79, 2, 0x1E, "XYZ");
  EXPECT_EQ(HeadlessBackend::RowText(2, 79, 80), "XY");
  EXPECT_EQ(HeadlessBackend::RowText(3, 1, 2), "Z ");
  EXPECT_EQ(HeadlessBackend::AttrAt(1, 3), 0x1E);
  EXPECT_EQ(tui::WhereX(), 2);
  EXPECT_EQ(tui::WhereY(), 3);

  // Past the bottom-right cell the whole screen scrolls up one row; the new row is blank in
  // the current attribute.
  tui::WriteAt(1, 1, 0x07, "top");
  tui::WriteAt(1, 2, 0x07, "second");
  tui::WriteAt(80, 25, 0x4F, "Q");
  EXPECT_EQ(HeadlessBackend::RowText(1, 1, 6), "second");
  EXPECT_EQ(HeadlessBackend::RowText(24, 80, 80), "Q");
  EXPECT_EQ(HeadlessBackend::AttrAt(80, 24), 0x4F);
  EXPECT_EQ(HeadlessBackend::RowText(25), std::string(80, ' '));
  EXPECT_EQ(HeadlessBackend::AttrAt(1, 25), 0x4F);
  EXPECT_EQ(tui::WhereX(), 1);
  EXPECT_EQ(tui::WhereY(), 25);
}

// The cursor goes to cells of the screen only; anywhere else it stays where it was.
TEST(Screen, GotoXYOnlyOnTheScreen) {
  const struct {
    int col, row;
    bool moves;
  } cases[] = {{1, 1, true},    {80, 25, true},  {0, 5, false},        {81, 5, false},        {5, 0, false},
               {5, 26, false},  {-1, -1, false}, {INT_MIN, 1, false}, {1, INT_MAX, false}};
  for (const auto& c : cases) {
    HeadlessBackend hb;
    tui::GotoXY(7, 9);
    tui::GotoXY(c.col, c.row);
    EXPECT_EQ(tui::WhereX(), c.moves ? c.col : 7) << c.col << "," << c.row;
    EXPECT_EQ(tui::WhereY(), c.moves ? c.row : 9) << c.col << "," << c.row;
  }
}

// A text through the console in one call leaves the screen, the cursor and the bells as the
// same text one character at a time does (the console takes runs of ordinary characters whole):
// runs that end on, cross or start past the row's end, controls at each place of a run, the
// bottom-right cell.
TEST(Screen, ConsoleTextInOneCallAsCharacterByCharacter) {
  std::string long_run;
  for (int i = 0; i < 200; ++i) long_run += static_cast<char>(0x20 + i % 0xD0);
  const char kControls[] = "\a\b\n\r\t\x0B\x0C\x01\x0D";
  std::string mixed;
  for (int i = 0; i < 120; ++i) mixed += i % 11 == 5 ? kControls[(i / 11) % 9] : static_cast<char>('a' + i % 26);
  const struct {
    int col, row;
    std::string text;
  } cases[] = {
      {1, 1, "ABCDEFGH"},             {73, 3, "12345678"},          {74, 3, "12345678"},
      {70, 5, long_run},              {1, 25, long_run},            {77, 25, "ABCDEFGHIJ"},
      {3, 10, mixed},                 {66, 24, mixed + long_run},   {1, 1, "ABCDEFG\x0D"},
      {1, 1, std::string("AB\0CDEFGHIJ", 11)}, {9, 2, "\xB0\xDB\xFF\x0E\x0E\x0E\x0E\x0E\x0E"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> whole_screen, each_screen;
    int whole[3], each[3];
    {
      HeadlessBackend hb;
      Pattern(3);
      tui::WriteAt(c.col, c.row, 0x2E, c.text);
      whole_screen = Snapshot();
      whole[0] = tui::WhereX(), whole[1] = tui::WhereY(), whole[2] = hb.Bells();
    }
    {
      HeadlessBackend hb;
      Pattern(3);
      tui::WriteAt(c.col, c.row, 0x2E, "");
      for (char ch : c.text) tui::ConsoleWrite(std::string_view(&ch, 1));
      each_screen = Snapshot();
      each[0] = tui::WhereX(), each[1] = tui::WhereY(), each[2] = hb.Bells();
    }
    EXPECT_EQ(whole_screen, each_screen) << c.col << "," << c.row << " " << c.text.size();
    EXPECT_EQ(std::vector<int>(whole, whole + 3), std::vector<int>(each, each + 3)) << c.col << "," << c.row;
  }
}

}  // namespace
