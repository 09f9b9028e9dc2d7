#include "tui/list_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"
#include "platform/headless.h"
#include "support/test_support.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "util/text.h"

using platform::HeadlessBackend;
using testing_support::Cp;
using testing_support::Utf8;
namespace keys = tui::keys;

namespace {

// The window of the main screen's list: 21 rows inside the frame, 28 columns wide.
constexpr int X1 = 2, Y1 = 2, X2 = 31, Y2 = 24;
constexpr int kPage = Y2 - Y1 - 1;

// A typed character with some scan code (the list acts on the character).
uint16_t Typed(uint8_t c) { return static_cast<uint16_t>(0x1E00 | c); }

void Fill(tui::ListBox& list, int count) {
  list.Init(X1, Y1, X2, Y2, " List ");
  for (int i = 1; i <= count; ++i) list.Add("Item " + std::to_string(i));
}

void Fill(tui::ListBox& list, const std::vector<std::string>& texts) {
  list.Init(X1, Y1, X2, Y2, " List ");
  for (const auto& t : texts) list.Add(t);
}

// Browses with the keys given and Esc after them; the screen then shows the last pass.
void Browse(HeadlessBackend& hb, tui::ListBox& list, int16_t current, int16_t top, const std::vector<uint16_t>& ks) {
  for (uint16_t k : ks) hb.PushKey(k);
  hb.PushKey(keys::Esc);
  EXPECT_EQ(list.Browse(current, top), 0);
  EXPECT_EQ(hb.KeysLeft(), 0u);
}

// The text of page row r (1 = the first row inside the frame), as glyphs.
std::string Row(int r) { return HeadlessBackend::RowText(Y1 + r, X1 + 1, X2 - 1); }
std::string Padded(const std::string& cp866) { return Utf8(util::PadTo(cp866, X2 - X1 - 1)); }
std::vector<uint8_t> Attrs(int row, int from, int to) {
  std::vector<uint8_t> a;
  for (int c = from; c <= to; ++c) a.push_back(HeadlessBackend::AttrAt(c, row));
  return a;
}
// The column of the thumb: the row of X2 that shows "█", 0 if none.
int ThumbRow() {
  int found = 0;
  for (int r = Y1 + 1; r <= Y2 - 1; ++r) {
    const std::string cell = HeadlessBackend::RowText(r, X2, X2);
    if (cell == "█") found = r;
    else EXPECT_EQ(cell, "░") << r;
    EXPECT_EQ(HeadlessBackend::AttrAt(X2, r), 0x1B) << r;
  }
  return found;
}

TEST(ListBox, StartRules) {
  struct Case { int count; int16_t current, top, want_current, want_top; };
  const Case cases[] = {
      {10, 0, 0, 1, 1},
      {400, 300, 290, 300, 290},
      {10, 11, 5, 1, 5},
      {10, 5, 11, 5, 1},
      {100, 50, 1, 50, 1},  // the first page is the one asked for, even without Current on it
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::ListBox list;
    Fill(list, c.count);
    Browse(hb, list, c.current, c.top, {});
    EXPECT_EQ(list.Current, c.want_current) << c.count << " " << c.current << " " << c.top;
    EXPECT_EQ(list.Top, c.want_top) << c.count << " " << c.current << " " << c.top;
    EXPECT_EQ(Row(1), Padded("Item " + std::to_string(c.want_top)));
  }
}

TEST(ListBox, MovementKeysAndPageFollowing) {
  struct Case { int count; std::vector<uint16_t> ks; int16_t want_current, want_top; };
  const Case cases[] = {
      {10, {keys::Up}, 1, 1},
      {10, {keys::End, keys::Down}, 10, 1},
      {100, {keys::PgDn}, 22, 2},
      {100, {keys::End}, 100, 80},
      {100, {keys::End, keys::PgUp}, 79, 79},
      {100, {keys::End, keys::Home}, 1, 1},
      {100, {keys::PgDn, keys::PgDn, keys::PgDn, keys::PgDn, keys::PgDn}, 100, 80},
      {100, {keys::PgUp}, 1, 1},
      {30, {keys::Down, keys::Down, keys::Up}, 2, 1},
      {30, {0x3B00, keys::Right, Typed(0)}, 1, 1},  // keys without a character do nothing
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::ListBox list;
    Fill(list, c.count);
    for (uint16_t k : c.ks) hb.PushKey(k);
    hb.PushKey(keys::Enter);
    EXPECT_EQ(list.Browse(1, 1), c.want_current) << c.count << " items, " << c.ks.size() << " keys";
    EXPECT_EQ(list.Top, c.want_top) << c.count << " items, " << c.ks.size() << " keys";
  }
  // The page follows Current from the first key on.
  HeadlessBackend hb;
  tui::ListBox list;
  Fill(list, 100);
  Browse(hb, list, 50, 1, {keys::Down});
  EXPECT_EQ(list.Top, 31);
  EXPECT_EQ(Row(21), Padded("Item 51"));
}

TEST(ListBox, WindowRowsAndColours) {
  HeadlessBackend hb;
  tui::ListBox list;
  Fill(list, std::vector<std::string>{"One", "Two", "A text much longer than the inner width of it"});
  list.SetMarked(2, true);
  list.SetMarked(3, true);
  Browse(hb, list, 3, 1, {});
  EXPECT_EQ(HeadlessBackend::RowText(Y1, X1, X2), "┌───────────" " List " "───────────┐");
  EXPECT_EQ(Row(1), Padded("One"));
  EXPECT_EQ(Row(3), "A text much longer than the ");
  EXPECT_EQ(Attrs(Y1 + 1, X1 + 1, X1 + 1)[0], 0x17);
  EXPECT_EQ(Attrs(Y1 + 2, X1 + 1, X2 - 1), std::vector<uint8_t>(28, 0x4F));
  EXPECT_EQ(Attrs(Y1 + 3, X1 + 1, X2 - 1), std::vector<uint8_t>(28, 0xF0));  // current wins over marked
  // Rows below the last item keep the window's fill.
  for (int r = 4; r <= kPage; ++r) {
    EXPECT_EQ(Row(r), std::string(28, ' ')) << r;
    EXPECT_EQ(HeadlessBackend::AttrAt(X1 + 1, Y1 + r), 0x1F) << r;
  }
  EXPECT_EQ(HeadlessBackend::RowText(Y1 + 5, X1, X1), "│");
}

TEST(ListBox, ScrollBarThumb) {
  struct Case { int count; std::vector<uint16_t> ks; int want_row; };
  const Case cases[] = {
      {3, {}, Y1 + 7},  // 1 * 20 div 3 = 6 rows below the first
      {3, {keys::Down}, Y1 + 14},
      {3, {keys::End}, Y2 - 1},
      {1, {}, Y2 - 1},
      {100, {}, Y1 + 1},  // 1 * 20 div 100 = 0
      {100, {keys::PgDn}, Y1 + 1 + 22 * 20 / 100},
      {100, {keys::End}, Y2 - 1},
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::ListBox list;
    Fill(list, c.count);
    Browse(hb, list, 1, 1, c.ks);
    EXPECT_EQ(ThumbRow(), c.want_row) << c.count << " items, " << c.ks.size() << " keys";
  }
}

TEST(ListBox, Counter) {
  struct Case { int count; int16_t current; std::string want; };
  const Case cases[] = {
      {12, 5, "5/12───"},
      {1000, 123, "123/100"},  // a longer text loses its end
      {9, 9, "9/9────"},
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::ListBox list;
    Fill(list, c.count);
    Browse(hb, list, c.current, 1, {});
    EXPECT_EQ(HeadlessBackend::RowText(Y2, X2 - 8, X2), "─" + c.want + "┘");
    EXPECT_EQ(Attrs(Y2, X2 - 7, X2 - 1), std::vector<uint8_t>(7, 0x1B));
  }
}

TEST(ListBox, Marks) {
  struct Case { std::vector<uint16_t> ks; std::vector<int> marked_before, marked_after; int16_t current; };
  const Case cases[] = {
      {{keys::KeypadStar}, {2, 5}, {1, 3, 4, 6}, 1},
      {{keys::KeypadPlus}, {2}, {1, 2, 3, 4, 5, 6}, 1},
      {{keys::KeypadMinus}, {1, 2, 6}, {}, 1},
      {{keys::Ins, keys::Ins}, {2}, {1}, 3},
      {{keys::End, keys::Ins}, {}, {6}, 6},  // on the last item: toggled, Current stays
      {{keys::End, keys::Ins, keys::Ins}, {}, {}, 6},
      {{0x0D2B, 0x0C2D, 0x092A}, {}, {}, 1},  // the main keyboard's + - * are characters
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::ListBox list;
    Fill(list, 6);
    for (int i : c.marked_before) list.SetMarked(static_cast<int16_t>(i), true);
    Browse(hb, list, 1, 1, c.ks);
    std::vector<int> marked;
    for (int16_t i = 1; i <= 6; ++i)
      if (list.IsMarked(i)) marked.push_back(i);
    EXPECT_EQ(marked, c.marked_after) << c.ks.size() << " keys";
    EXPECT_EQ(list.Current, c.current);
  }
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    Fill(list, std::vector<std::string>{"  Alpha", "Beta", "Bravo", "1st BBS", Cp("Арбат"), Cp("\"Радуга\""),
                                        Cp("ёлка"), "Bravo two"});
  }
  // Cells of the highlighted start on page row r: its characters and attributes.
  static std::string HighlightText(int r, int skip, int n) {
    return HeadlessBackend::RowText(Y1 + r, X1 + 1 + skip, X1 + skip + n);
  }
  HeadlessBackend hb;
  tui::ListBox list;
};

TEST_F(Search, LatinLettersFoldAndFailedSearchBeeps) {
  std::vector<int16_t> current;
  list.SetDrawCallback([&](int16_t c) { current.push_back(c); });
  Browse(hb, list, 1, 1, {Typed('b'), Typed('r'), Typed('x'), keys::Backspace});
  EXPECT_EQ(current, (std::vector<int16_t>{1, 2, 3, 3, 2}));
  EXPECT_EQ(hb.Bells(), 1);  // only the x failed
  // After Backspace the search text is "B": one highlighted cell on Beta, white on the row's
  // background with bit 7.
  EXPECT_EQ(Attrs(Y1 + 2, X1 + 1, X1 + 3), (std::vector<uint8_t>{0xFF, 0xF0, 0xF0}));
}

TEST_F(Search, FailedSearchKeepsTheText) {
  // After x fails the text is "BR" again, so a further a extends it to "BRA" on Bravo.
  Browse(hb, list, 1, 1, {Typed('B'), Typed('r'), Typed('x'), Typed('a'), Typed('v'), Typed('o'), Typed(' ')});
  EXPECT_EQ(list.Current, 8);
  EXPECT_EQ(hb.Bells(), 1);
  EXPECT_EQ(HighlightText(8, 0, 6), "Bravo ");
  EXPECT_EQ(Attrs(Y1 + 8, X1 + 1, X1 + 7), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}));
}

TEST_F(Search, HighlightStartsAtTheFirstLetter) {
  Browse(hb, list, 3, 1, {Typed('a'), Typed('L')});
  EXPECT_EQ(list.Current, 1);
  EXPECT_EQ(HighlightText(1, 2, 2), "Al");
  EXPECT_EQ(Attrs(Y1 + 1, X1 + 1, X1 + 5), (std::vector<uint8_t>{0xF0, 0xF0, 0xFF, 0xFF, 0xF0}));
}

TEST_F(Search, HighlightOnAnotherRowUsesItsBackground) {
  list.SetMarked(2, true);
  Browse(hb, list, 1, 1, {Typed('b'), keys::Up});  // found Beta, then Up leaves the highlight there
  EXPECT_EQ(list.Current, 1);
  EXPECT_EQ(Attrs(Y1 + 2, X1 + 1, X1 + 2), (std::vector<uint8_t>{0xCF, 0x4F}));  // marked row: red background
  list.SetMarked(2, false);
  Browse(hb, list, 1, 1, {Typed('b'), keys::Up});
  EXPECT_EQ(Attrs(Y1 + 2, X1 + 1, X1 + 2), (std::vector<uint8_t>{0x9F, 0x17}));
}

TEST_F(Search, CyrillicLettersFold) {
  struct Case { std::vector<uint16_t> ks; int16_t want; };
  const Case cases[] = {
      {{0x21A0}, 5},                  // а finds Арбат
      {{0x23E0}, 6},                  // р finds "Радуга" past its quote
      {{0x23E0, 0x1E80 | 0x20}, 6},   // а after it: Ра
      {{0x29F0}, 7},                  // Ё finds ёлка
      {{0x21A0, 0x23E0}, 5},          // а р: Арбат
  };
  for (const Case& c : cases) {
    HeadlessBackend hb2;
    Browse(hb2, list, 1, 1, c.ks);
    EXPECT_EQ(list.Current, c.want) << c.ks.size() << " keys";
    EXPECT_EQ(hb2.Bells(), 0);
  }
}

TEST_F(Search, NonLetterStartNeverMatches) {
  Browse(hb, list, 2, 1, {Typed('1'), Typed('"')});
  EXPECT_EQ(list.Current, 2);
  EXPECT_EQ(hb.Bells(), 2);
}

TEST_F(Search, DelAndControlsClearTheSearch) {
  // Del empties it without moving; the highlight disappears; the next letter starts afresh.
  Browse(hb, list, 1, 1, {Typed('b'), Typed('r'), keys::Del});
  EXPECT_EQ(list.Current, 3);
  EXPECT_EQ(Attrs(Y1 + 3, X1 + 1, X1 + 2), (std::vector<uint8_t>{0xF0, 0xF0}));
  HeadlessBackend hb2;
  Browse(hb2, list, 1, 1, {Typed('b'), Typed('r'), keys::Del, Typed('a')});
  EXPECT_EQ(list.Current, 1);
  HeadlessBackend hb3;
  Browse(hb3, list, 1, 1, {Typed('b'), keys::Tab, Typed('a')});  // Tab clears it too
  EXPECT_EQ(list.Current, 1);
  HeadlessBackend hb4;
  Browse(hb4, list, 1, 1, {Typed('b'), keys::CtrlEnter, Typed('a')});
  EXPECT_EQ(list.Current, 1);
  EXPECT_EQ(hb4.Bells(), 0);
}

TEST_F(Search, MovingOnKeepsTheSearch) {
  // Down moves on; the highlight stays on Beta; a further letter searches again from item 1.
  Browse(hb, list, 1, 1, {Typed('b'), keys::Down, keys::Down});
  EXPECT_EQ(list.Current, 4);
  EXPECT_EQ(Attrs(Y1 + 2, X1 + 1, X1 + 2), (std::vector<uint8_t>{0x9F, 0x17}));
  HeadlessBackend hb2;
  Browse(hb2, list, 1, 1, {Typed('b'), keys::Down, keys::Down, keys::F1, Typed('r')});
  EXPECT_EQ(list.Current, 3);
  // A Backspace down to the empty text matches item 1.
  HeadlessBackend hb3;
  Browse(hb3, list, 1, 1, {Typed('b'), keys::Backspace});
  EXPECT_EQ(list.Current, 1);
}

TEST(ListBox, CallbacksSteerTheBrowser) {
  HeadlessBackend hb;
  tui::ListBox list;
  Fill(list, 12);
  std::vector<std::string> counter_at_draw;
  std::vector<std::pair<int, int>> seen;
  list.SetDrawCallback([&](int16_t) { counter_at_draw.push_back(HeadlessBackend::RowText(Y2, X2 - 7, X2 - 1)); });
  list.SetKeyCallback([&](uint16_t key, int16_t current, int16_t top) -> uint16_t {
    seen.emplace_back(current, top);
    if (key == Typed('j')) return keys::Down;  // translated keys act as if typed
    if (key == keys::F2) {
      list.SetMarked(current, true);  // the callback may change the list
      return 0;
    }
    if (key == keys::F5) return keys::Enter;
    return key;
  });
  hb.PushKeys({Typed('j'), Typed('j'), keys::F2, keys::F5});
  EXPECT_EQ(list.Browse(1, 1), 3);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {3, 1}}));
  EXPECT_TRUE(list.IsMarked(3));
  EXPECT_EQ(hb.Bells(), 0);  // j never reached the search
  // The draw callback runs before the counter of its pass is written.
  ASSERT_EQ(counter_at_draw.size(), 4u);
  EXPECT_EQ(counter_at_draw[1], "1/12───");
  EXPECT_EQ(counter_at_draw[3], "3/12───");

  HeadlessBackend hb2;
  list.SetKeyCallback([](uint16_t, int16_t, int16_t) -> uint16_t { return keys::Esc; });
  hb2.PushKeys({keys::Enter});
  EXPECT_EQ(list.Browse(5, 1), 0);
}

TEST(ListBox, InitRestoresDefaults) {
  HeadlessBackend hb;
  tui::ListBox list;
  Fill(list, 3);
  list.SetKeyCallback([](uint16_t, int16_t, int16_t) -> uint16_t { return keys::Esc; });
  tui::SharedWindowStyle().ItemAttr = 0x70;
  Fill(list, 3);  // Init again: default callbacks, default style, no items from before
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(tui::SharedWindowStyle().ItemAttr, 0x17);
  hb.PushKeys({keys::Down, keys::Enter});
  EXPECT_EQ(list.Browse(1, 1), 2);
  EXPECT_EQ(list.Text(3), "Item 3");
}

TEST(ListBox, EmptyListIsBrowsedSafely) {
  HeadlessBackend hb;
  tui::ListBox list;
  list.Init(X1, Y1, X2, Y2, " Empty ");
  std::vector<int16_t> drawn;
  list.SetDrawCallback([&](int16_t c) { drawn.push_back(c); });
  Browse(hb, list, 5, 5,
      {Typed('a'), keys::Backspace, keys::Ins, keys::KeypadStar, keys::KeypadPlus, keys::Down, keys::End,
       keys::PgDn, keys::Up, keys::Del});
  EXPECT_EQ(list.Current, 0);
  EXPECT_EQ(list.Top, 0);
  EXPECT_EQ(drawn, std::vector<int16_t>(11, 0));
  EXPECT_EQ(hb.Bells(), 2);  // the search finds nothing
  EXPECT_EQ(ThumbRow(), 0);
  EXPECT_EQ(HeadlessBackend::RowText(Y2, X2 - 7, X2), "0/0────┘");
  for (int r = 1; r <= kPage; ++r) EXPECT_EQ(Row(r), std::string(28, ' '));
  HeadlessBackend hb2;
  hb2.PushKeys({keys::Enter});
  EXPECT_EQ(list.Browse(1, 1), 0);
}

// Texts of every length from empty to beyond 255 characters, many more than one block of the
// text store holds: each comes back whole (cut to 255) with its own mark, after Done and
// again.
TEST(ListBox, KeepsEveryTextWholeAndItsMark) {
  tui::ListBox list;
  list.Init(X1, Y1, X2, Y2, "");
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    std::string t(static_cast<size_t>(i * 7 % 301), static_cast<char>('A' + i % 26));
    if (!t.empty()) t.back() = static_cast<char>(0x80 + i % 64);
    texts.push_back(t);
  }
  for (int round = 0; round < 2; ++round) {
    list.Done();
    list.Reserve(static_cast<int>(texts.size()) / 2);  // a hint below the real size is harmless
    for (const std::string& t : texts) list.Add(t);
    ASSERT_EQ(list.Count(), 3000);
    for (int16_t i = 1; i <= list.Count(); i += 3) list.SetMarked(i, true);
    for (int16_t i = 1; i <= list.Count(); ++i) {
      ASSERT_EQ(list.Text(i), std::string_view(texts[static_cast<size_t>(i - 1)]).substr(0, 255)) << i;
      ASSERT_EQ(list.IsMarked(i), (i - 1) % 3 == 0) << i;
    }
  }
}

TEST(ListBox, HoldsUpTo32767Items) {
  HeadlessBackend hb;
  tui::ListBox list;
  list.Init(X1, Y1, X2, Y2, "");
  for (int i = 0; i < tui::kMaxListItems; ++i) list.Add(i == 0 ? "Zeta" : "Z" + std::to_string(i));
  EXPECT_THROW(list.Add("one more"), platform::CapacityError);
  EXPECT_EQ(list.Count(), 32767);
  // The thumb and the counter of the last item, without overflow of the positions.
  Browse(hb, list, 1, 1, {keys::End});
  EXPECT_EQ(list.Current, 32767);
  EXPECT_EQ(list.Top, 32767 - kPage + 1);
  EXPECT_EQ(ThumbRow(), Y2 - 1);
  EXPECT_EQ(HeadlessBackend::RowText(Y2, X2 - 7, X2 - 1), "32767/3");
  Browse(hb, list, 32767, 32767 - kPage + 1, {keys::PgDn, Typed('z'), Typed('e')});
  EXPECT_EQ(list.Current, 1);  // the search runs from item 1
  EXPECT_EQ(list.Top, 1);
}

}  // namespace
