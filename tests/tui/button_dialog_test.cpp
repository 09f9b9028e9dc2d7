/*
 * Checks a modal box with a row of buttons against a simulated screen and keyboard. Keys are
 * scripted before Run, which draws the box, waits for keys and returns a button number counted
 * from 1. The look of the box is checked inside the OnReadKey hook, because it is on the screen
 * only while Run waits. MakeYesNo builds the two-button box used for the screen checks, which
 * covers columns 28 to 52 and rows 12 to 18.
 */
#include "tui/button_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The bytes 0x10 and 0x11 appear on the screen as ► and ◄ and count towards the length: 1 + 4 + 1
// = 6.
const std::string kYes = "\x10" + Cp(" ДА ") + "\x11";  // 6 characters
const std::string kNo = "\x10" + Cp(" HЕТ ") + "\x11";  // 7 characters, Latin H

// The three text lines fill rows 13 to 15, which puts the buttons on row 16, where the tests look
// for them.
void MakeYesNo(tui::ButtonDialog& d) {
  d.Init(Cp(" Звонок "));
  d.AddLine("");
  d.AddLine(Cp("Звонить?"));
  d.AddLine("");
  d.AddButton(kYes);
  d.AddButton(kNo);
}

TEST(ButtonDialog, GeometryColoursAndRestore) {
  HeadlessBackend hb;
  // A patterned background makes any cell that is not put back differ from the snapshot.
  tui::FillScreen(0xB1, 0x1F);
  const auto before = Snapshot();
  tui::ButtonDialog d;
  MakeYesNo(d);
  // Row of 6+4 and 7+4 = 21 columns from 40 - 10 = 30; the box is 21 wide, 3 lines high.
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;  // columns 32 to 48 of the button row, per key
  // Runs at each request for a key, before that key acts: the first entry shows the starting
  // state, the second the effect of Left.
  hb.OnReadKey([&] {
    rows.push_back(HeadlessBackend::RowText(16, 28, 52));
    std::vector<uint8_t> a;
    for (int c = 32; c <= 48; ++c) a.push_back(HeadlessBackend::AttrAt(c, 16));
    attrs.push_back(a);
  });
  hb.PushKeys({keys::Left, keys::Enter});
  EXPECT_EQ(d.Run(1), 2);

  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "│   ► ДА ◄    ► HЕТ ◄   │");
  // Selected 0x2F, gap of the interior 0x1F, unselected 0x1A; Left from the first wraps.
  const std::vector<uint8_t> first = {0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x1F, 0x1F, 0x1F,
                                      0x1F, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A};
  const std::vector<uint8_t> second = {0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1F, 0x1F, 0x1F,
                                       0x1F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F};
  EXPECT_EQ(attrs[0], first);
  EXPECT_EQ(attrs[1], second);
  EXPECT_EQ(Snapshot(), before);
  // Run has already taken its saved screen off the stack, before Done is called.
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  d.Done();
}

TEST(ButtonDialog, FrameLinesAndButtonCells) {
  HeadlessBackend hb;
  tui::ButtonDialog d;
  MakeYesNo(d);
  hb.OnReadKey([&] {
    EXPECT_EQ(HeadlessBackend::RowText(12, 28, 52),
              "┌───────"
              " Звонок "
              "────────┐");
    EXPECT_EQ(HeadlessBackend::RowText(14, 37, 44),
              "Звонить?");  // centred on the screen: column 37
    EXPECT_EQ(HeadlessBackend::AttrAt(37, 14), 0x1F);
    EXPECT_EQ(HeadlessBackend::RowText(17, 28, 52), "│                       │");
    EXPECT_EQ(HeadlessBackend::RowText(18, 28, 52), "└───────────────────────┘");
    for (int c = 38; c < 42; ++c)
      EXPECT_EQ(HeadlessBackend::AttrAt(c, 16), 0x1F) << c;  // gap keeps the fill
    EXPECT_EQ(HeadlessBackend::RowText(11, 28, 52), std::string(25, ' '));
    EXPECT_EQ(HeadlessBackend::RowText(19, 28, 52), std::string(25, ' '));
  });
  hb.PushKeys({keys::Esc});
  EXPECT_EQ(d.Run(1), 1);
  // Width leaves out the frame and one blank column on each side: 21 + 2 + 2 gives the 25 columns
  // from 28 to 52.
  EXPECT_EQ(d.Width, 21);  // widened to the button row
}

TEST(ButtonDialog, KeysSelectAndWrap) {
  struct Case {
    int buttons;
    uint8_t def;
    std::vector<uint16_t> keys;
    uint8_t want;
  };
  const Case cases[] = {
      {2, 1, {keys::Enter}, 1},
      {2, 2, {keys::Enter}, 2},
      {2, 1, {keys::Left, keys::Enter}, 2},
      {2, 1, {keys::Right, keys::Right, keys::Enter}, 1},
      {2, 1, {keys::End, keys::Enter}, 2},
      {3, 3, {keys::Home, keys::Enter}, 1},
      {3, 1, {keys::Right, keys::Esc}, 1},  // Esc returns the default whatever is selected
      {3, 3, {keys::Esc}, 3},
      {3, 3, {keys::Left, keys::Left, keys::Esc}, 3},
      {3, 3, {keys::Right, keys::Enter}, 1},
      {3, 2, {keys::F1, 0x1E61, keys::Up, keys::Enter}, 2},  // other keys only redraw
  };
  for (const Case& c : cases) {
    HeadlessBackend hb;
    tui::ButtonDialog d;
    d.Init("");
    d.AddLine("");
    // The space after \x10 is needed: without it the B would be read as another digit of the hex
    // escape.
    for (int b = 0; b < c.buttons; ++b) d.AddButton("\x10 B" + std::to_string(b + 1) + " \x11");
    for (uint16_t k : c.keys) hb.PushKey(k);
    EXPECT_EQ(d.Run(c.def), c.want)
        << "case with default " << int(c.def) << " and " << c.keys.size() << " keys";
    // A key left over would mean that Run returned before the end of the script.
    EXPECT_EQ(hb.KeysLeft(), 0u);
  }
}

TEST(ButtonDialog, CapacitiesAreRefused) {
  tui::ButtonDialog d;
  d.Init("");
  for (int i = 0; i < tui::kMaxButtons; ++i) d.AddButton("b");
  EXPECT_THROW(d.AddButton("b"), platform::CapacityError);
  // The refused button left the list as it was.
  EXPECT_EQ(d.Buttons.size(), 10u);
  for (int i = 0; i < 50; ++i) d.AddLine("x");
  EXPECT_THROW(d.AddLine("x"), platform::CapacityError);
  EXPECT_EQ(d.LineCount, 50);
}

TEST(ButtonDialog, EarlyEndReleasesTheSavedScreen) {
  HeadlessBackend hb;
  {
    tui::ButtonDialog d;
    MakeYesNo(d);
    EXPECT_THROW(d.Run(1), platform::KeysExhausted);
    // The exception skips the normal restore, so the saved screen stays on the stack until the
    // destructor of d releases it.
    EXPECT_EQ(tui::ScreenStackDepth(), 1);
  }
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  EXPECT_EQ(HeadlessBackend::RowText(16, 32, 37), "► ДА ◄");  // dropped, not drawn back
}

}  // namespace
