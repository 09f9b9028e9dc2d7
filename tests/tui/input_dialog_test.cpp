/*
 * Checks a one-line text editor, both on its own through EditLine and inside the framed question
 * of InputDialog. Keys are scripted first, and the OnReadKey hook looks at the field, cursor and
 * colours while the editor waits. Enter returns the whole field, padded with spaces to its length,
 * while Esc returns the starting text untouched and unpadded. The cursor shape tells insert mode
 * from overwrite mode and is hidden again once editing ends.
 */
#include "tui/input_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "tui/screen.h"

using platform::HeadlessBackend;
using testing_support::Snapshot;
using testing_support::Cp;
namespace keys = tui::keys;

namespace {

std::string Dots(int n) { return std::string(static_cast<size_t>(n), tui::kEditFill); }
std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }
// Going through uint8_t keeps a character above 0x7F from being sign-extended into the scan code
// byte.
uint16_t Char(char c) { return static_cast<uint8_t>(c); }  // a typed character (scan code left 0)

TEST(InputDialog, PrefixQuestionGeometry) {
  HeadlessBackend hb;
  tui::FillScreen(0xB1, 0x1F);
  const auto before = Snapshot();
  tui::InputDialog d;
  // The 40 is the length of the field, not of the box: the field takes columns 20 to 59, inside a
  // frame at columns 18 and 62.
  d.Init(40, "ATDP", Cp(" Префикс "));
  d.AddLine("");
  d.AddLine(Cp("Введите строку набора номера, ") + "30");  // 32 characters
  d.AddLine(Cp("например ATDP"));
  d.AddLine("");
  hb.OnReadKey([&] {
    EXPECT_EQ(HeadlessBackend::RowText(11, 18, 18), "┌");
    EXPECT_EQ(HeadlessBackend::RowText(11, 62, 62), "┐");
    EXPECT_EQ(HeadlessBackend::RowText(18, 18, 18), "└");
    EXPECT_EQ(HeadlessBackend::RowText(18, 62, 62), "┘");
    EXPECT_EQ(HeadlessBackend::RowText(11, 36, 44), " Префикс ");
    EXPECT_EQ(HeadlessBackend::RowText(13, 25, 56), "Введите строку набора номера, 30");
    // 4 characters of text and 36 fill characters make up the 40 cells, with a blank column on
    // either side.
    EXPECT_EQ(HeadlessBackend::RowText(16, 19, 60),
              " ATDP" + testing_support::Utf8(Dots(36)) + " ");
    EXPECT_EQ(HeadlessBackend::AttrAt(19, 16), 0x1F);
    for (int c = 20; c <= 59; ++c) EXPECT_EQ(HeadlessBackend::AttrAt(c, 16), 0x5B) << c;
    EXPECT_EQ(HeadlessBackend::AttrAt(60, 16), 0x1F);
    EXPECT_EQ(HeadlessBackend::RowText(17, 19, 61), Spaces(43));  // one empty row above the frame
    // Editing starts on the first character, not behind the text.
    EXPECT_EQ(tui::WhereX(), 20);
    EXPECT_EQ(tui::WhereY(), 16);
    EXPECT_EQ(platform::Video().cursor_shape, tui::CursorInsert);
  });
  hb.PushKeys({keys::Enter});
  // The fill characters exist only on the screen; in the result the unused 36 positions are
  // spaces.
  EXPECT_EQ(d.Run(), "ATDP" + Spaces(36));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  EXPECT_EQ(platform::Video().cursor_shape, tui::CursorHidden);
  d.Done();
}

// Each case starts in insert mode at position 1. End goes just behind the text, but in a full
// field it stops on the last cell: with "ABCD" in 4 cells, End and E give "ABCE", since inserting
// at position 4 pushes the D out. One more Right reaches position 5, where typing does nothing but
// Backspace still removes the D. For a key such as 0x10A9 the low byte is the character typed and
// the high byte a scan code.
TEST(EditLine, KeysInBothModes) {
  struct Case {
    std::string text;
    uint8_t length;
    std::vector<uint16_t> keys;
    std::string want;
  };
  const Case cases[] = {
      {"ATDP", 40, {keys::Enter}, "ATDP" + Spaces(36)},
      {"ATDP", 40, {Char('X'), keys::Enter}, "XATDP" + Spaces(35)},            // insert
      {"ATDP", 40, {keys::Ins, Char('Y'), keys::Enter}, "YTDP" + Spaces(36)},  // overwrite
      {"ATDP",
       40,
       {keys::Right, keys::Ins, Char('x'), Char('y'), keys::Enter},
       "AxyP" + Spaces(36)},
      {"ATDP", 40, {keys::Ins, keys::Ins, Char('Y'), keys::Enter}, "YATDP" + Spaces(35)},
      // Nothing before position 1.
      {"ATDP", 40, {keys::Backspace, keys::Enter}, "ATDP" + Spaces(36)},
      {"ATDP", 40, {keys::End, keys::Del, keys::Enter}, "ATDP" + Spaces(36)},
      {"ATDP", 40, {keys::End, Char('S'), keys::Enter}, "ATDPS" + Spaces(35)},
      // Right stops just behind the text.
      {"ATDP",
       40,
       {keys::Right, keys::Right, keys::Right, keys::Right, keys::Right, keys::Right, Char('S'),
        keys::Enter},
       "ATDPS" + Spaces(35)},
      {"ATDP", 40, {keys::Left, Char('Z'), keys::Enter}, "ZATDP" + Spaces(35)},
      {"ATDP", 40, {keys::Del, keys::Enter}, "TDP" + Spaces(37)},
      {"ATDP", 40, {keys::Right, keys::Right, keys::Backspace, keys::Enter}, "ADP" + Spaces(37)},
      // Del alike in both modes.
      {"ATDP", 40, {keys::Ins, keys::Right, keys::Del, keys::Enter}, "ADP" + Spaces(37)},
      {"ATDP", 40, {keys::End, keys::Home, Char('1'), keys::Enter}, "1ATDP" + Spaces(35)},
      {"ATDP",
       40,
       {keys::End, Char(' '), Char(' '), Char('Z'), keys::Enter},
       "ATDP  Z" + Spaces(33)},
      // Esc: the text as it came.
      {"ATDP", 40, {Char('Q'), keys::Del, keys::Backspace, keys::Esc}, "ATDP"},
      // Not typable.
      {"ATDP", 40, {0x00FA, 0x00FB, 0x00FF, 0x3B00, keys::Enter}, "ATDP" + Spaces(36)},
      // Letters keep their case.
      {"", 10, {0x10A9, 0x1E61, keys::Enter}, Cp("й") + "a" + Spaces(8)},
      {"",
       10,
       {Char('a'), Char('b'), keys::Left, keys::Left, keys::Del, keys::Enter},
       "b" + Spaces(9)},
      // A full field: insert drops the last character; behind the field nothing is typed.
      {"ABCD", 4, {Char('E'), keys::Enter}, "EABC"},
      {"ABCD", 4, {keys::End, Char('E'), keys::Enter}, "ABCE"},
      {"ABCD", 4, {keys::End, keys::Right, Char('E'), keys::Enter}, "ABCD"},
      {"ABCD", 4, {keys::End, keys::Right, keys::Ins, Char('E'), keys::Enter}, "ABCD"},
      {"ABCD", 4, {keys::End, keys::Right, keys::Backspace, keys::Enter}, "ABC "},
      // A starting text longer than the field: Enter gives what the field holds.
      {"ABCDEFG", 4, {keys::Enter}, "ABCD"},
      {"ABCDEFG", 4, {keys::Del, keys::Esc}, "ABCDEFG"},
  };
  for (const Case& c : cases) {
    // A new backend for each case, so that no keys or screen contents carry over from the one
    // before.
    HeadlessBackend hb;
    for (uint16_t k : c.keys) hb.PushKey(k);
    EXPECT_EQ(tui::EditLine(10, 5, c.length, c.text, 0x5B), c.want)
        << "text \"" << c.text << "\", " << c.keys.size() << " keys";
    EXPECT_EQ(hb.KeysLeft(), 0u);
    // Holds after Enter and Esc alike, and also for the cases that switched to overwrite mode.
    EXPECT_EQ(platform::Video().cursor_shape, tui::CursorHidden);
  }
}

TEST(EditLine, FieldCursorAndShapeFollowTheKeys) {
  HeadlessBackend hb;
  struct Seen {
    std::string field;
    int col;
    uint16_t shape;
  };
  std::vector<Seen> seen;
  // Each entry is taken before the key of the same index acts, so seen[n] shows the result of the
  // first n keys.
  hb.OnReadKey([&] {
    seen.push_back(
        {HeadlessBackend::RowText(5, 10, 15), tui::WhereX(), platform::Video().cursor_shape});
  });
  // Ins comes before Q, so Q replaces the A and gives "QT"; in insert mode the field would read
  // "QAT".
  hb.PushKeys({keys::End, keys::Ins, keys::Home, Char('Q'), keys::Enter});
  tui::EditLine(10, 5, 6, "AT", 0x5B);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].field, "AT····");
  EXPECT_EQ(seen[0].col, 10);
  EXPECT_EQ(seen[0].shape, tui::CursorInsert);
  EXPECT_EQ(seen[1].col, 12);  // End comes back to just behind the text
  EXPECT_EQ(seen[2].shape, tui::CursorOverwrite);
  EXPECT_EQ(seen[2].col, 12);
  EXPECT_EQ(seen[3].col, 10);
  EXPECT_EQ(seen[4].field, "QT····");
  EXPECT_EQ(seen[4].col, 11);
  // The field is 6 cells from column 10, so column 15 is its last and column 16 must keep the
  // screen's own colour.
  EXPECT_EQ(HeadlessBackend::AttrAt(15, 5), 0x5B);
  EXPECT_EQ(HeadlessBackend::AttrAt(16, 5), 0x07);  // nothing beyond the field
}

TEST(InputDialog, LinesBeyondCapacityAndEarlyEnd) {
  HeadlessBackend hb;
  {
    tui::InputDialog d;
    d.Init(40, "x", "");
    for (int i = 0; i < 50; ++i) d.AddLine("line");
    EXPECT_THROW(d.AddLine("line"), platform::CapacityError);
    EXPECT_EQ(d.LineCount, 50);
    // Done empties the full dialog, so the next AddLine is accepted without another Init.
    d.Done();
    d.AddLine("");
    EXPECT_THROW(d.Run(), platform::KeysExhausted);  // the script ends while the editor waits
    // Run was left by an exception with its saved screen still on the stack; the end of the block
    // destroys d, which releases it.
    EXPECT_EQ(tui::ScreenStackDepth(), 1);
  }
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  // The cursor must end up hidden even though the editor never reached Enter or Esc.
  EXPECT_EQ(platform::Video().cursor_shape, tui::CursorHidden);
}

}  // namespace
