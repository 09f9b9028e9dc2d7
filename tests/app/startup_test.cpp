// The whole program on the headless machine: start-up in its order, the main screen, the ends
// and their exit codes, and shutdown giving the user's screen back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app_fixture.h"
#include "db/crc32.h"
#include "tui/list_box.h"

using namespace app_testing;
using testing_support::Cp;
using testing_support::MakeRecord;
using testing_support::WriteList;

namespace {

constexpr int32_t k1Mar1996 = 2450144;  // the headless clock stands at 13/03/1996 12:00

const std::string kBanner =
    "\"Zalvor BBS Viewer/Converter\". Free software (c) 1996, no warranty\r\r\n";

std::vector<db::BbsRecord> Records(int n) {
  std::vector<db::BbsRecord> r;
  char name[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(name, sizeof name, "BBS %05d", i);
    r.push_back(MakeRecord(name));
  }
  return r;
}

// The keys of the wizard with every default accepted.
const std::vector<uint16_t> kWizardDefaults = {Enter, Enter, Enter, Enter, Enter, Enter,
                                               Enter, Enter, Esc,   Esc,   Enter};

class StartupTest : public MachineTest {
 protected:
  void List(int n, int32_t date = k1Mar1996) { WriteList(ListPath(), date, Records(n)); }
  // A user's screen to find again after the end.
  void PaintUserScreen() {
    tui::SetTextAttr(0x07);
    tui::WriteAt(1, 24, 0x07, "$ zalvor");
    tui::GotoXY(1, 25);
  }
  // The main screen as it stands when the next run reads its first key after `skip` others
  // (the wizard's).
  const Frame& MainScreen(int skip = 0) {
    main_screen_ = Frame{};
    const int at = backend_.KeysRead() + skip;
    backend_.OnReadKey([this, at] {
      if (backend_.KeysRead() == at) main_screen_ = Frame::Take();
    });
    return main_screen_;
  }
  Frame main_screen_;
};

TEST_F(StartupTest, FirstStartRunsTheWizardOnTheFilledScreenAndEndsWithTheUsersScreenBack) {
  List(3);
  PaintUserScreen();
  const Frame user = Frame::Take();
  std::vector<Frame> frames;
  std::vector<uint16_t> shapes;
  backend_.OnReadKey([&] {
    frames.push_back(Frame::Take());
    shapes.push_back(platform::Video().cursor_shape);
  });
  Keys(kWizardDefaults);
  Keys({Esc});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(backend_.KeysLeft(), 0u);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Bytes());
  EXPECT_EQ(backend_.ConsoleText(), kBanner);

  ASSERT_EQ(frames.size(), 12u);
  // The greeting stands on the filled background, before the key line is drawn.
  EXPECT_EQ(frames[0].Text(1, 25, 80), std::string(80, '\xB1'));
  EXPECT_EQ(frames[0].Attr(1, 25), 0x1F);
  EXPECT_EQ(shapes[0], tui::CursorHidden);
  // Then the main screen, with the list at its first entry.
  EXPECT_EQ(frames[11].Text(3, 3, 9), "BBS 00001");
  EXPECT_EQ(frames[11].Attr(3, 3), 0xF0);

  // The end: the user's screen and cursor shape back, the full screen left, nothing saved.
  EXPECT_FALSE(backend_.FullScreen());
  EXPECT_EQ(Frame::Take().cells, user.cells);
  EXPECT_EQ(platform::Video().cursor_shape, tui::CursorNormal);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  EXPECT_TRUE(platform::Keyboard().Characters().empty());
}

TEST_F(StartupTest, MainScreenShowsItsLinesAndWindowsAtTheirColumns) {
  List(3);
  WriteSettings(SettingsImage::Defaults());
  const Frame& screen = MainScreen();
  Keys({Esc});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(backend_.KeysRead(), 1);  // no wizard

  const std::string top = Cp("Датиpован: 01/03/1996, списку уже 12 дней");
  ASSERT_EQ(top.size(), 41u);
  EXPECT_EQ(screen.Text(19, 1, 41), top);
  EXPECT_EQ(screen.Text(1, 1, 18), std::string(18, '\xB1'));
  EXPECT_EQ(screen.Text(60, 1, 21), std::string(21, '\xB1'));
  EXPECT_EQ(screen.Attr(19, 1), 0x70);
  EXPECT_EQ(screen.Attr(59, 1), 0x70);
  EXPECT_EQ(screen.Attr(18, 1), 0x1F);

  const std::string keys = Cp(" [F1] Информация, [F2] Конвертация, [F3] *Регистрация BBS, [F4] *Импорт ");
  ASSERT_EQ(keys.size(), 72u);
  EXPECT_EQ(screen.Text(4, 25, 72), keys);
  EXPECT_EQ(screen.Text(1, 25, 3), std::string(3, '\xB1'));
  EXPECT_EQ(screen.Text(76, 25, 5), std::string(5, '\xB1'));
  EXPECT_EQ(screen.Attr(4, 25), 0x70);
  EXPECT_EQ(screen.Attr(75, 25), 0x70);
  EXPECT_EQ(screen.Attr(76, 25), 0x1F);

  // The list window, the information pane and its labels; the column between them.
  EXPECT_EQ(screen.Text(2, 2, 1), "\xDA");
  EXPECT_EQ(screen.Text(31, 24, 1), "\xD9");
  EXPECT_EQ(screen.Text(6, 2, 21), Cp(" Залворские BBS v.20 "));  // the list's title, centred
  EXPECT_EQ(screen.Text(32, 2, 1), "\xB1");
  EXPECT_EQ(screen.Text(33, 2, 1), "\xDA");
  EXPECT_EQ(screen.Text(79, 24, 1), "\xD9");
  EXPECT_EQ(screen.Text(80, 12, 1), "\xB1");
  EXPECT_EQ(screen.Text(50, 2, 12), Cp(" Информация "));
  EXPECT_EQ(screen.Attr(50, 2), 0x3F);
  EXPECT_EQ(screen.Text(35, 3, 5), "BBS: ");
  EXPECT_EQ(screen.Attr(35, 3), 0x1A);
  EXPECT_EQ(screen.Text(40, 3, 30), "BBS 00001" + std::string(21, ' '));
  EXPECT_EQ(screen.Attr(40, 3), 0x1F);
  EXPECT_EQ(screen.Text(3, 3, 28), "BBS 00001" + std::string(19, ' '));
  EXPECT_EQ(screen.Attr(3, 3), 0xF0);
  EXPECT_EQ(screen.Attr(3, 4), 0x17);
}

TEST_F(StartupTest, TopLineWritesTheListsAgeAsItComesOut) {
  struct Case {
    int32_t date;
    const char* text;
    int col;
  };
  const Case cases[] = {
      {k1Mar1996 + 12, "Датиpован: 13/03/1996, списку уже 0 дней", 20},
      {k1Mar1996 + 13, "Датиpован: 14/03/1996, списку уже -1 дней", 19},
      {k1Mar1996 - 366 + 12, "Датиpован: 13/03/1995, списку уже 366 дней", 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    List(1, c.date);
    WriteSettings(SettingsImage::Defaults());
    const Frame& screen = MainScreen();
    Keys({Esc});
    ASSERT_EQ(RunProgram(), 0);
    const std::string text = Cp(c.text);
    EXPECT_EQ(screen.Text(c.col, 1, static_cast<int>(text.size())), text);
    EXPECT_EQ(screen.Text(c.col - 1, 1, 1), "\xB1");
  }
}

TEST_F(StartupTest, TopLineOfAListDatedAtTheEndsOfTheRangeCountsIn32Bits) {
  // 2450156 - (-2147483648) does not fit 32 bits and comes out wrapped, as the count is kept.
  const struct {
    int32_t date;
    const char* age;
  } cases[] = {{INT32_MIN, ", списку уже -2145033492 дней"}, {INT32_MAX, ", списку уже -2145033491 дней"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    List(1, c.date);
    WriteSettings(SettingsImage::Defaults());
    const Frame& screen = MainScreen();
    Keys({Esc});
    ASSERT_EQ(RunProgram(), 0);
    const std::string row = screen.Text(1, 1, 80);
    EXPECT_NE(row.find(Cp(c.age)), std::string::npos) << testing_support::Utf8(row);
  }
}

TEST_F(StartupTest, OnlyAnUpperCaseConfigRunsTheWizardOverExistingSettings) {
  struct Case {
    std::vector<std::string> args;
    bool wizard;
  };
  const Case cases[] = {
      {{"CONFIG"}, true},
      {{"CONFIG", "more"}, true},
      {{"config"}, false},
      {{"/CONFIG"}, false},
      {{"Config"}, false},
      {{"other", "CONFIG"}, false},
      {{}, false},
  };
  // Settings unlike the defaults, with the list at entry 2.
  SettingsImage old = SettingsImage::Defaults().Text(88, "ATZ").Byte(170, 1).Word(84, 2).Word(86, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
    List(3);
    WriteSettings(old);
    if (c.wizard) Keys(kWizardDefaults);
    const Frame& screen = MainScreen(c.wizard ? 11 : 0);
    Keys({Esc});
    ASSERT_EQ(RunProgram(c.args), 0);
    EXPECT_EQ(backend_.KeysLeft(), 0u);
    // The wizard starts from a zeroed record: nothing of the old file is kept.
    EXPECT_EQ(Settings(), (c.wizard ? SettingsImage::Defaults() : old).Bytes());
    EXPECT_EQ(screen.Attr(3, c.wizard ? 3 : 4), 0xF0);  // entry 1 after the wizard, else the stored 2
  }
  // "CONFIG" without a settings file runs the wizard once.
  std::remove(SettingsPath().c_str());
  Keys(kWizardDefaults);
  Keys({Esc});
  ASSERT_EQ(RunProgram({"CONFIG"}), 0);
  EXPECT_EQ(backend_.KeysLeft(), 0u);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Bytes());
}

TEST_F(StartupTest, AFirstStartsSettingsFileComesIntoBeingOnlyWholeWhenTheWizardSaves) {
  List(3);
  // At every key of the wizard the folder holds the program's list alone: a start killed
  // there (SIGKILL, a power cut) leaves nothing that would stop the next start.
  std::vector<size_t> files_seen;
  backend_.OnReadKey([&] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) n += e.path() != ListPath();
    files_seen.push_back(n);
  });
  Keys(kWizardDefaults);
  Keys({Down, Esc});
  ASSERT_EQ(RunProgram(), 0);
  ASSERT_EQ(files_seen.size(), 13u);
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(files_seen[i], 0u) << "at wizard key " << i;
  EXPECT_EQ(files_seen[11], 1u);  // the main screen: the settings file, whole
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Word(84, 2).Bytes());
}

TEST_F(StartupTest, AListFoundElsewhereKeepsItsSettingsInTheUsersConfigFolder) {
  testing_support::TempDir home;
  const std::string config_home = home.File("deep/config");
  ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
  List(5);
  const std::string settings = config_home + "/zalvor/zalvor.CFG";
  // The first start makes the folder (for the user alone) and the file in it.
  Keys(kWizardDefaults);
  Keys({Down, Down, Esc});
  ASSERT_EQ(RunProgram({"--list", ListPath()}), 0);
  EXPECT_EQ(testing_support::ReadFile(settings), SettingsImage::Defaults().Word(84, 3).Bytes());
  EXPECT_EQ(std::filesystem::status(config_home + "/zalvor").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_FALSE(testing_support::FileExists(SettingsPath()));
  // The second goes straight to the main screen at the saved position.
  const Frame& screen = MainScreen();
  Keys({Esc});
  ASSERT_EQ(RunProgram({"--list", ListPath()}), 0);
  EXPECT_EQ(backend_.KeysLeft(), 0u);
  EXPECT_EQ(screen.Attr(3, 5), 0xF0);
  // --config-file names the file itself; "CONFIG" still works after the options.
  const std::string named = home.File("named.cfg");
  Keys(kWizardDefaults);
  Keys({Esc});
  ASSERT_EQ(RunProgram({"--config-file", named, "CONFIG"}), 0);
  EXPECT_EQ(backend_.KeysLeft(), 0u);
  EXPECT_EQ(testing_support::ReadFile(named), SettingsImage::Defaults().Bytes());
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(StartupTest, ASettingsPlaceThatCannotBeMadeIsNamedBeforeTheFirstQuestion) {
  testing_support::TempDir home;
  testing_support::WriteFile(home.File("plain"), "x");
  std::filesystem::create_directory(home.File("folder"));
  ASSERT_EQ(::symlink("nowhere/zalvor.CFG", home.File("astray").c_str()), 0);
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("XDG_CONFIG_HOME");
  List(3);
  const struct {
    std::string home;
    std::vector<std::string> options;
    std::string what;  // the folder or the file, as named
    const char* reason;
    int code;
  } cases[] = {
      // A home folder that is not there is not made; the folders below one that is are.
      {home.File("missing"), {}, "folder " + home.File("missing/.config/zalvor"), "No such file or directory", 2},
      {home.File("plain"), {}, "folder " + home.File("plain/.config/zalvor"), "Not a directory", 3},
      // --config-file naming a folder, a file in a folder that is not there, a link into one.
      {home.Path(), {"--config-file", home.File("folder")}, "file " + home.File("folder"), "Is a directory", 5},
      {home.Path(), {"--config-file", home.File("none/z.cfg")}, "file " + home.File("none/z.cfg"),
       "No such file or directory", 2},
      {home.Path(), {"--config-file", home.File("astray")}, "file " + home.File("astray"),
       "No such file or directory", 2},
  };
  Keys(kWizardDefaults);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::setenv("HOME", c.home.c_str(), 1);
    std::vector<std::string> args = {"--list", ListPath()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(RunProgram(args), c.code);
    EXPECT_EQ(end_text_, "zalvor: cannot make the settings " + c.what + ": " + c.reason);
    EXPECT_EQ(backend_.KeysRead(), 0);  // no answer given, none lost
  }
  EXPECT_FALSE(std::filesystem::exists(home.File("missing")));
  EXPECT_TRUE(std::filesystem::is_symlink(home.File("astray")));
  ::setenv("HOME", old_home.c_str(), 1);
}

TEST_F(StartupTest, ADanglingLinkAsTheSettingsFileGetsItsTargetMadeAndStaysALink) {
  List(3);
  std::filesystem::create_directory(dir_.File("real"));
  ASSERT_EQ(::symlink("real/zalvor.CFG", SettingsPath().c_str()), 0);
  Keys(kWizardDefaults);
  Keys({Esc});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
  EXPECT_EQ(testing_support::ReadFile(dir_.File("real/zalvor.CFG")), SettingsImage::Defaults().Bytes());
  // Later saves go through it too.
  Keys({Down, Esc});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
  EXPECT_EQ(testing_support::ReadFile(dir_.File("real/zalvor.CFG")), SettingsImage::Defaults().Word(84, 2).Bytes());
}

TEST_F(StartupTest, TheListPositionIsKeptBetweenRunsAndWrittenOnlyWhenItChanged) {
  List(40);
  WriteSettings(SettingsImage::Defaults().Word(84, 25).Word(86, 20));
  const Frame& screen = MainScreen();
  Keys({Down, Up, Esc});  // away and back: nothing to write
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(screen.Text(3, 3, 9), "BBS 00020");
  EXPECT_EQ(screen.Attr(3, 8), 0xF0);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Word(84, 25).Word(86, 20).Bytes());
  EXPECT_EQ(platform::FileOperationCount(platform::FileOp::kWrite), 0);

  Keys({Down, Esc});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Word(84, 26).Word(86, 20).Bytes());
}

TEST_F(StartupTest, AStoredPositionOutsideTheListStartsAtItsFirstEntry) {
  const int16_t positions[][2] = {{0, 0}, {-5, -5}, {4, 1}, {1, 9}};
  for (const auto& p : positions) {
    SCOPED_TRACE(p[0]);
    List(3);
    WriteSettings(SettingsImage::Defaults()
                      .Word(84, static_cast<uint16_t>(p[0]))
                      .Word(86, static_cast<uint16_t>(p[1])));
    const Frame& screen = MainScreen();
    Keys({Esc});
    ASSERT_EQ(RunProgram(), 0);
    EXPECT_EQ(screen.Text(3, 3, 9), "BBS 00001");
    EXPECT_EQ(screen.Attr(3, 3), 0xF0);
  }
}

TEST_F(StartupTest, ADialEndsTheProgramWithTheCommandInTheKeyboardBuffer) {
  List(3);
  WriteSettings(SettingsImage::Defaults().Word(84, 2).Word(86, 1));
  Keys({Down, CtrlEnter});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(platform::Keyboard().Characters(), "ATDP1234567\r");
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Word(84, 3).Word(86, 1).Bytes());
  EXPECT_FALSE(backend_.FullScreen());
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
}

TEST_F(StartupTest, AnEmptyListStartsWithABlankPaneAndEndsOnEsc) {
  List(0);
  WriteSettings(SettingsImage::Defaults());
  const Frame& screen = MainScreen();
  Keys({Enter, CtrlEnter, Tab, 0x1E61, Down, Esc});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(backend_.KeysLeft(), 0u);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Bytes());
  EXPECT_TRUE(platform::Keyboard().Characters().empty());
  EXPECT_EQ(screen.Text(3, 3, 28), std::string(28, ' '));
  EXPECT_EQ(screen.Text(40, 3, 30), std::string(30, ' '));
  EXPECT_EQ(screen.Text(35, 3, 5), "BBS: ");
}

TEST_F(StartupTest, LongListsAreBrowsedUpToTheListsCapacity) {
  // Beyond 32767 entries the list shows the first 32767 records.
  const struct {
    int records;
    const char* counter;  // at the first entry
    const char* last;
    int16_t top_at_end;
  } cases[] = {{1500, "1/1500\xC4", "BBS 01500", 1480}, {32769, "1/32767", "BBS 32767", 32747}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    List(c.records);
    WriteSettings(SettingsImage::Defaults());
    Keys({End, Esc});
    std::vector<Frame> frames;
    backend_.OnReadKey([&] { frames.push_back(Frame::Take()); });
    EXPECT_EQ(RunProgram(), 0);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Text(24, 24, 7), c.counter);
    EXPECT_EQ(frames[1].Text(3, 23, 9), c.last);
    EXPECT_EQ(frames[1].Text(40, 3, 9), c.last);
    const auto end = static_cast<uint16_t>(c.top_at_end + 20);
    EXPECT_EQ(Settings(), SettingsImage::Defaults().Word(84, end).Word(86, static_cast<uint16_t>(c.top_at_end)).Bytes());
    // The rest of a longer list is said once, on the normal screen after the end.
    const std::string rest = "zalvor: the list holds " + std::to_string(c.records) +
                             " BBSes; the viewer shows the first 32767 of them\r\n";
    const std::string console = backend_.ConsoleText();
    EXPECT_EQ(console.find(rest) != std::string::npos, c.records > 32767) << console;
    EXPECT_EQ(console.find(rest), console.rfind(rest));
  }
}

TEST_F(StartupTest, FailedStartsEndWithTheirCodes) {
  // No list: the fatal line and nothing else, before the screen is touched.
  EXPECT_EQ(RunProgram(), 2);
  // The refusal line, naming the places looked in.
  EXPECT_EQ(backend_.ConsoleText().rfind("\r\n" + Cp("  ─!─  Невозможно открыть файл базы данных! (") + ListPath() + ", ", 0), 0u)
      << backend_.ConsoleText();
  EXPECT_EQ(backend_.ConsoleText().substr(backend_.ConsoleText().size() - 4), ")\r\n ");
  EXPECT_EQ(backend_.KeysRead(), 0);
  EXPECT_FALSE(testing_support::FileExists(SettingsPath()));
  EXPECT_EQ(tui::ScreenStackDepth(), 0);

  // A list shorter than its header.
  testing_support::WriteFile(ListPath(), std::string(87, '\0'));
  EXPECT_EQ(RunProgram(), 2);
}

TEST_F(StartupTest, AListShorterThanItsRecordCountIsReadError100) {
  WriteList(ListPath(), k1Mar1996, Records(2), 3);
  WriteSettings(SettingsImage::Defaults());
  EXPECT_EQ(RunProgram(), 100);
  EXPECT_EQ(end_text_, "Runtime error 100");
  EXPECT_EQ(backend_.KeysRead(), 0);
}

TEST_F(StartupTest, AShortSettingsFileIsReadError100AfterTheScreenIsFilled) {
  for (size_t size : {0, 100, 175}) {
    SCOPED_TRACE(size);
    List(3);
    testing_support::WriteFile(SettingsPath(), std::string(size, '\x01'));
    EXPECT_EQ(RunProgram(), 100);
    EXPECT_EQ(end_text_, "Runtime error 100");
    EXPECT_EQ(backend_.KeysRead(), 0);  // the wizard did not run
    EXPECT_EQ(Settings(), std::string(size, '\x01'));  // and the file is left as it was
    EXPECT_EQ(platform::CellChar(1, 1), 0xB1);
    EXPECT_EQ(platform::CellAttr(4, 25), 0x70);  // the key line stands
    EXPECT_EQ(platform::Video().cursor_shape, tui::CursorHidden);
  }
}

TEST_F(StartupTest, ADamagedRecordStopsWithTheWarningBoxAndCode1) {
  std::vector<db::BbsRecord> records = Records(3);
  records[1].Phone.chars[3] ^= 1;  // one byte changed, its check value left as it was
  WriteList(ListPath(), k1Mar1996, records);
  WriteSettings(SettingsImage::Defaults());
  EXPECT_EQ(RunProgram(), 1);
  EXPECT_EQ(backend_.KeysRead(), 0);
  // The screen cleared in light grey on black, the box left on it.
  const Frame f = Frame::Take();
  const std::string line = Cp(" Невозможно проверить подлиность информации !!! ");
  ASSERT_EQ(line.size(), 48u);
  EXPECT_EQ(f.Text(17, 14, 48), line);
  EXPECT_EQ(f.Text(35, 12, 11), Cp(" ОСТОРОЖHО "));
  EXPECT_EQ(f.Text(14, 12, 1), "\xDA");
  EXPECT_EQ(f.Text(66, 15, 1), "\xD9");
  EXPECT_EQ(f.Text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(f.Attr(1, 1), 0x07);
}

}  // namespace
