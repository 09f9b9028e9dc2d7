/*
 * Draws message boxes on a headless screen, feeds them queued keys and checks the cells, the
 * result of Show and the keys used up. Show saves the screen under the box and Done puts it back,
 * so the cases compare a Snapshot from before with one from after and watch ScreenStackDepth. Keep
 * and the destructor give up the saved copy without drawing it. MakeBox supplies the same five
 * lines with or without an OK line.
 */
#include "tui/message_box.h"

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

// Six characters, one byte for each arrow, which is why the highlight checked below covers columns
// 38 to 43 and no more.
const std::string kOk = "\x10 OK \x11";
const std::string kText = Cp("Нажмите клавишу вызова:");  // 23 characters

// The wizard's kind of box: empty, a 23-character text, empty, the OK line, empty.
void MakeBox(tui::MessageBox& box, bool ok_line) {
  box.Init(Cp(" Клавиша "));
  box.AddLine("");
  box.AddLine(kText);
  box.AddLine("");
  // A leading "@" marks the OK line: Show highlights it, waits for Enter or Esc and takes the mark
  // off the stored line.
  box.AddLine((ok_line ? "@" : "") + kOk);
  box.AddLine("");
}

// The 23-character text with a blank and an edge on each side makes 27 columns, centred at 27 to
// 53.
TEST(MessageBox, OkLineBoxGeometryAndKeys) {
  for (uint16_t closing : {keys::Enter, keys::Esc}) {
    HeadlessBackend hb;
    tui::FillScreen(0xB1, 0x1F);
    const auto before = Snapshot();
    tui::MessageBox box;
    MakeBox(box, true);
    EXPECT_EQ(box.Width, 23);  // the "@" counts
    // Runs when Show asks for a key, so the box must be completely drawn before the first wait.
    hb.OnReadKey([&] {
      EXPECT_EQ(HeadlessBackend::RowText(10, 27, 53), "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒");
      EXPECT_EQ(HeadlessBackend::RowText(11, 26, 54),
                "▒┌────────"
                " Клавиша "
                "────────┐▒");
      EXPECT_EQ(HeadlessBackend::RowText(12, 27, 53), "│" + std::string(25, ' ') + "│");
      EXPECT_EQ(HeadlessBackend::RowText(13, 27, 53), "│ Нажмите клавишу вызова: │");
      EXPECT_EQ(HeadlessBackend::AttrAt(29, 13), 0x1F);
      EXPECT_EQ(HeadlessBackend::RowText(15, 27, 53), "│          ► OK ◄         │");
      for (int c = 38; c <= 43; ++c) EXPECT_EQ(HeadlessBackend::AttrAt(c, 15), 0x2F) << c;
      EXPECT_EQ(HeadlessBackend::AttrAt(37, 15), 0x1F);
      EXPECT_EQ(HeadlessBackend::RowText(16, 26, 54), "▒└─────────────────────────┘▒");
      EXPECT_EQ(HeadlessBackend::RowText(17, 27, 53), "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒");
    });
    hb.PushKeys({0x1E61, keys::F1, keys::Tab, closing});
    EXPECT_EQ(box.Show(true), 0);
    EXPECT_EQ(hb.KeysRead(), 4);   // only Enter or Esc closes it
    EXPECT_EQ(box.Lines[3], kOk);  // the "@" is gone from the stored line
    box.Done();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(tui::ScreenStackDepth(), 0);
  }
}

// With no OK line any key closes the box and Show returns its key word, here F1, leaving Enter in
// the queue.
TEST(MessageBox, WithoutOkLineTheFirstKeyIsTheResult) {
  HeadlessBackend hb;
  tui::MessageBox box;
  MakeBox(box, false);
  hb.PushKeys({keys::F1, keys::Enter});
  EXPECT_EQ(box.Show(true), 0x3B00);
  EXPECT_EQ(hb.KeysLeft(), 1u);
  EXPECT_EQ(HeadlessBackend::AttrAt(38, 15), 0x1F);  // an ordinary line
  box.Done();
}

TEST(MessageBox, ShowWithoutWaitingReadsNoKey) {
  HeadlessBackend hb;
  const auto before = Snapshot();
  tui::MessageBox box;
  MakeBox(box, true);
  hb.PushKeys({keys::Enter});
  EXPECT_EQ(box.Show(false), 0);
  EXPECT_EQ(hb.KeysRead(), 0);
  EXPECT_EQ(HeadlessBackend::RowText(13, 29, 51), "Нажмите клавишу вызова:");
  EXPECT_EQ(tui::ScreenStackDepth(), 1);
  box.Show(false);  // shown again before Done: still one screen under it
  EXPECT_EQ(tui::ScreenStackDepth(), 1);
  box.Done();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  box.Done();  // a second Done restores nothing more
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
}

TEST(MessageBox, KeptOrAbandonedBoxesReleaseTheSavedScreen) {
  HeadlessBackend hb;
  {
    tui::MessageBox box;
    MakeBox(box, true);
    // No key is queued, so the wait throws before Done can run and the destructor has to release
    // the saved screen.
    EXPECT_THROW(box.Show(true), platform::KeysExhausted);
    EXPECT_EQ(tui::ScreenStackDepth(), 1);
  }
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  EXPECT_EQ(HeadlessBackend::RowText(13, 29, 51),
            "Нажмите клавишу вызова:");  // dropped, not drawn back

  HeadlessBackend hb2;
  tui::MessageBox kept;
  MakeBox(kept, false);
  kept.Show(false);
  kept.Keep();
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  EXPECT_EQ(HeadlessBackend::RowText(13, 29, 51), "Нажмите клавишу вызова:");
}

TEST(MessageBox, FiftyLinesThenRefused) {
  tui::MessageBox box;
  box.Init("");
  for (int i = 0; i < tui::kMaxBoxLines; ++i) box.AddLine("x");
  // The refused 51st line must change neither the count nor the vector.
  EXPECT_THROW(box.AddLine("x"), platform::CapacityError);
  EXPECT_EQ(box.LineCount, 50);
  EXPECT_EQ(box.Lines.size(), 50u);
}

}  // namespace
