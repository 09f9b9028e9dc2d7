// One reset puts every piece of the machine's state back as at power-on, whatever the run
// before left in it, and leaves the installed back end and the files still open alone.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "platform/keyboard_buffer.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "tui/screen.h"
#include "tui/window.h"

TEST(MachineState, ResetRestoresEveryPieceButTheBackendAndOpenFiles) {
  platform::HeadlessBackend backend;
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("held"), "x");
  platform::File held;
  ASSERT_EQ(held.Open(dir.File("held"), platform::OpenMode::kRead), 0);

  const platform::VideoState power_on = platform::Machine::BlankVideo();
  tui::WriteAt(70, 25, 0x4E, "scrolled off the bottom");
  tui::SetCursorShape(tui::CursorHidden);
  tui::SaveScreen();
  tui::SaveScreen();
  tui::SharedWindowStyle().ItemAttr = 0x70;
  tui::SharedWindowStyle().FrameChars[0] = '+';
  platform::Keyboard().StoreKey('A', 0x1E);
  platform::Keyboard().Enlarge();
  platform::InjectFileFault({platform::FileOp::kRead, "", 1, 5, false});
  held.Seek(0);
  ASSERT_GT(platform::FileOperationCount(platform::FileOp::kSeek), 0);

  platform::TheMachine().Reset();

  EXPECT_EQ(std::memcmp(platform::Video().cells, power_on.cells, platform::kScreenBytes), 0);
  EXPECT_EQ(tui::WhereX(), 1);
  EXPECT_EQ(tui::WhereY(), 1);
  EXPECT_EQ(platform::Video().cursor_shape, tui::CursorNormal);
  EXPECT_EQ(tui::TextAttr(), 0x07);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  tui::WindowStyle defaults;
  tui::ResetWindowStyle(defaults);
  EXPECT_EQ(std::memcmp(&tui::SharedWindowStyle(), &defaults, sizeof defaults), 0);
  EXPECT_EQ(tui::SharedWindowStyle().ItemAttr, 0x17);
  EXPECT_EQ(tui::SharedWindowStyle().FrameChars[0], 0xDA);
  EXPECT_TRUE(platform::Keyboard().Keys().empty());
  EXPECT_FALSE(platform::Keyboard().Enlarged());
  EXPECT_EQ(platform::FileOperationCount(platform::FileOp::kSeek), 0);
  char byte = 0;
  held.ReadExact(&byte, 1);  // the read fault is gone
  EXPECT_EQ(byte, 'x');

  EXPECT_EQ(platform::CurrentBackendOrNull(), &backend);
  // The file still open is still held: it is not created over.
  EXPECT_THROW(platform::File().Create(dir.File("held")), platform::RuntimeError);
}
