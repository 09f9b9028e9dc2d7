/*
 * Checks the way from a BBS record and the dial settings to keys in the keyboard buffer. The
 * policy and whether the BBS is working decide between dialling, warning, asking and doing
 * nothing. When it dials, prefix, formatted phone and suffix are joined and stored as keys, with a
 * larger ring if the command needs it and the settings allow it. The later tests capture the
 * screen while a dialog waits for its key and check that closing it restores what was there.
 */
#include "dial/dial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/headless.h"
#include "platform/keyboard_buffer.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "tui/screen.h"

using platform::HeadlessBackend;
using testing_support::MakeRecord;

namespace {

// Fills a configuration record and converts it with DialSettingsOf, so the tests obtain their
// settings from the stored fields instead of building them by hand. Unnamed fields stay zero.
dial::DialSettings Settings(const std::string& prefix = "ATDP", const std::string& suffix = "|",
                            uint8_t policy = 3, bool extend = true) {
  app::ConfigRecord c{};
  c.DialPrefix.Set(prefix);
  c.DialSuffix.Set(suffix);
  c.DialPolicy = policy;
  c.ExtendKbdBuffer = extend ? 1 : 0;
  return app::DialSettingsOf(c);
}

// Working all day on every day, or never.
db::BbsRecord Bbs(bool working, const std::string& phone = "(095) 123-45-67") {
  db::BbsRecord r = MakeRecord("BBS", phone);
  // An empty day mask closes the BBS at any time, so these tests need not set the clock.
  if (!working) r.WorkDays = 0;
  return r;
}

class DialTest : public ::testing::Test {
 protected:
  // The keyboard buffer is shared by the whole process and outlives a test, so it is emptied on
  // both sides; leftover keys would show up in the next test's Stored().
  DialTest() { platform::Keyboard().Clear(); }
  ~DialTest() override { platform::Keyboard().Clear(); }
  static std::string Stored() { return platform::Keyboard().Characters(); }

  HeadlessBackend backend_;
};

// One command: its parts, whether the ring may be enlarged, the characters expected in the buffer,
// and whether the ring did grow.
struct KeysCase {
  const char* what;
  std::string prefix, phone, suffix;
  bool extend;
  std::string keys;
  bool enlarged;
};

TEST_F(DialTest, TheCommandReachesTheBufferWhole) {
  // The limit lies between 14 and 15 characters: "ATD", ten digits and the final return make 14
  // and fit, while "ATDP" makes 15 and enlarges the ring if allowed. With the extension off, the
  // longer command must still arrive whole. Area code 095 is dropped from the number, 096 is kept,
  // which gives seven or ten digits.
  const KeysCase cases[] = {
      {"the defaults", "ATDP", "(095) 123-45-67", "|", true, "ATDP1234567\r", false},
      {"15 characters ask for the larger ring", "ATDP", "(096) 123-45-67", "|", true,
       "ATDP0961234567\r", true},
      {"15 characters, no extension set", "ATDP", "(096) 123-45-67", "|", false, "ATDP0961234567\r",
       false},
      {"14 characters fit the standard ring", "ATD", "(096) 123-45-67", "|", true,
       "ATD0961234567\r", false},
      {"a bar in the prefix", "ATZ|ATDP", "(095) 123-45-67", "|", false, "ATZ\rATDP1234567\r",
       false},
      {"20 characters without extension", "ATZ|ATDT", "(096) 123-45-67", "|||", false,
       "ATZ\rATDT0961234567\r\r\r", false},
      {"no digits in the phone", "ATDP", "BBS", "|", true, "ATDP\r", false},
      {"longest prefix and suffix", std::string(40, 'P'), "8 (096) 123-45-67", std::string(40, 'S'),
       true, std::string(40, 'P') + "0961234567" + std::string(40, 'S'), true},
  };
  for (const KeysCase& c : cases) {
    // Keys of the previous case would otherwise still be in the buffer, and its enlarged ring
    // could distort the check below.
    platform::Keyboard().Clear();
    const dial::DialSettings config = Settings(c.prefix, c.suffix, app::DialAlways, c.extend);
    EXPECT_TRUE(dial::DialCurrentBbs(Bbs(true, c.phone), config)) << c.what;
    EXPECT_EQ(Stored(), c.keys) << c.what;
    // A key word holds the character in its low byte and the scan code in its high byte; dialled
    // characters carry no scan code.
    for (uint16_t k : platform::Keyboard().Keys()) EXPECT_EQ(k >> 8, 0) << c.what << ": scan code";
    EXPECT_EQ(platform::Keyboard().Enlarged(), c.enlarged) << c.what;
    EXPECT_EQ(backend_.KeysRead(), 0) << c.what;
  }
  // DialCommand leaves the bars as they are. They become returns only on the way into the buffer,
  // as the stored keys above show.
  EXPECT_EQ(dial::DialCommand(Bbs(true, "(096) 123-45-67"), Settings("ATZ|ATDP")),
            "ATZ|ATDP0961234567|");
}

TEST_F(DialTest, PoliciesForAWorkingBbsDialWithoutAsking) {
  // For a working BBS the three policies give the same result; they differ only when it is closed.
  for (int policy : {1, 2, 3}) {
    platform::Keyboard().Clear();
    EXPECT_TRUE(
        dial::DialCurrentBbs(Bbs(true), Settings("ATDP", "|", static_cast<uint8_t>(policy))))
        << policy;
    EXPECT_EQ(Stored(), "ATDP1234567\r") << policy;
  }
  EXPECT_EQ(backend_.KeysRead(), 0);
}

TEST_F(DialTest, AlwaysDialsABbsThatIsNotWorking) {
  EXPECT_TRUE(dial::DialCurrentBbs(Bbs(false), Settings("ATDP", "|", app::DialAlways)));
  EXPECT_EQ(Stored(), "ATDP1234567\r");
  EXPECT_EQ(backend_.KeysRead(), 0);
}

TEST_F(DialTest, OtherPolicyValuesDoNothing) {
  // Values outside 1 to 3 can come from a settings file, since the policy is a plain byte. They
  // must neither dial nor open a dialog, whether the BBS works or not.
  for (int policy : {0, 4, 255})
    for (bool working : {true, false}) {
      EXPECT_FALSE(
          dial::DialCurrentBbs(Bbs(working), Settings("ATDP", "|", static_cast<uint8_t>(policy))))
          << policy;
      EXPECT_EQ(Stored(), "") << policy;
    }
  EXPECT_EQ(backend_.KeysRead(), 0);
  // Row 13 is where both dialogs write their message, so 80 blanks there show that no box was
  // drawn.
  EXPECT_EQ(HeadlessBackend::RowText(13), std::string(80, ' '));
}

// What the screen shows while the dial path waits for a key.
class ShownDialTest : public DialTest {
 protected:
  ShownDialTest() {
    // The background goes in before the copy is taken, and Inside relies on this very glyph to
    // find the edges of a box.
    tui::FillScreen(0xB1, 0x1F);
    std::memcpy(before_, platform::Video().cells, sizeof before_);
    // Only the first key read is captured, because shown_ is filled just once. That gives the
    // dialog as it opened, before any key moved the selection.
    backend_.OnReadKey([this] {
      if (shown_.empty())
        for (int row = 1; row <= 25; ++row) shown_.push_back(HeadlessBackend::RowText(row));
    });
  }
  bool ScreenAsBefore() const {
    // Compares the raw cells, so a wrong colour fails as well as a wrong character.
    return std::memcmp(before_, platform::Video().cells, sizeof before_) == 0;
  }
  // The part of a shown row between the first and the last cell that is not the background.
  std::string Inside(int row) const {
    // Rows count from 1 as on the screen, the vector from 0.
    const std::string& r = shown_.at(static_cast<size_t>(row - 1));
    const std::string bg = "▒";
    // The offsets are in bytes and move by the size of the glyph, which is longer than one byte in
    // UTF-8. A row of background alone gives an empty string, as from then stands at the end of
    // the row.
    size_t from = 0, to = r.size();
    while (r.compare(from, bg.size(), bg) == 0) from += bg.size();
    while (to >= bg.size() && r.compare(to - bg.size(), bg.size(), bg) == 0) to -= bg.size();
    return r.substr(from, to - from);
  }

  uint8_t before_[platform::kScreenBytes];
  std::vector<std::string> shown_;
};

TEST_F(ShownDialTest, WorkingOnlyWarnsAndDoesNotDial) {
  backend_.PushKey(tui::keys::F1);  // any key closes the warning
  // Closing the warning is no consent: the call returns false and the buffer stays empty.
  EXPECT_FALSE(dial::DialCurrentBbs(Bbs(false), Settings("ATDP", "|", app::DialWorkingOnly)));
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(backend_.KeysRead(), 1);
  EXPECT_TRUE(ScreenAsBefore());
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  // A box of 5 lines, 23 wide: columns 27 to 53, rows 11 to 16.
  ASSERT_EQ(shown_.size(), 25u);
  EXPECT_EQ(Inside(11), "┌────ПРЕДУПРЕЖДЕHИЕ !─────┐");
  EXPECT_EQ(Inside(12), "│                         │");
  EXPECT_EQ(Inside(13), "│ Сейчас BBS не pаботает! │");
  EXPECT_EQ(Inside(15), "│          ► OK ◄         │");
  EXPECT_EQ(Inside(16), "└─────────────────────────┘");
}

struct AskCase {
  const char* what;
  std::vector<uint16_t> keys;
  bool dialled;
};

TEST_F(ShownDialTest, AskDialsOnYesOrEscOnly) {
  // Yes is selected at the start. Right followed by Esc still dials, so Esc means the default
  // answer and not the button reached; End goes to the last button, which is no.
  const AskCase cases[] = {
      {"Enter on yes", {tui::keys::Enter}, true},
      {"Esc takes the default", {tui::keys::Right, tui::keys::Esc}, true},
      {"Enter on no", {tui::keys::Right, tui::keys::Enter}, false},
      {"End, Enter", {tui::keys::End, tui::keys::Enter}, false},
  };
  for (const AskCase& c : cases) {
    platform::Keyboard().Clear();
    // Without this the callback would keep the first case's screen and the later cases would check
    // an old picture.
    shown_.clear();
    for (uint16_t k : c.keys) backend_.PushKey(k);
    EXPECT_EQ(dial::DialCurrentBbs(Bbs(false), Settings("ATDP", "|", app::DialAsk)), c.dialled)
        << c.what;
    EXPECT_EQ(Stored(), c.dialled ? "ATDP1234567\r" : "") << c.what;
    // A key left over would answer the next case's question.
    EXPECT_EQ(backend_.KeysLeft(), 0u) << c.what;
    EXPECT_TRUE(ScreenAsBefore()) << c.what;
    // Fatal, because an empty shown_ means that no key was read and Inside would then throw.
    ASSERT_EQ(shown_.size(), 25u);
    EXPECT_EQ(Inside(11), "┌──── ПРЕДУПРЕЖДЕHИЕ !────┐") << c.what;
    EXPECT_EQ(Inside(12), "│                         │") << c.what;
    EXPECT_EQ(Inside(13), "│ BBS сейчас не pаботает! │") << c.what;
    EXPECT_EQ(Inside(14), "│      игноpиpовать?      │") << c.what;
    EXPECT_EQ(Inside(16), "│    ► ДА ◄    ► HЕТ ◄    │") << c.what;
    EXPECT_EQ(Inside(18), "└─────────────────────────┘") << c.what;
  }
}

}  // namespace
