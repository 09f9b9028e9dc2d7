// The key callback of the BBS list and the help window: which commands a key runs, in which
// order, and which code goes back to the browser.
#include <gtest/gtest.h>

#include <memory>

#include "app/help.h"
#include "app/key_dispatch.h"
#include "app_fixture.h"
#include "db/crc32.h"
#include "viewer/bbs_list.h"

using namespace app_testing;
using testing_support::Cp;
using testing_support::MakeRecord;

namespace {

constexpr uint16_t F5 = 0x3F00;

db::BbsRecord NotWorking(const std::string& name) {
  db::BbsRecord r = MakeRecord(name);
  r.WorkDays = 0;
  db::SealRecord(r);
  return r;
}

class KeyDispatchTest : public MachineTest {
 protected:
  void SetUp() override { SnapshotEveryKey(); }

  // The state as start-up leaves it: the list open and built, the settings loaded, and the
  // record of entry `current` selected as the list's redraw leaves it.
  void Open(const std::vector<db::BbsRecord>& records, const SettingsImage& settings,
            int16_t current = 1) {
    testing_support::WriteList(ListPath(), 2450144, records);
    ASSERT_TRUE(state_->Database.Open(ListPath()));
    viewer::BuildBbsList(state_->BbsList, state_->Database);
    WriteSettings(settings);
    ASSERT_EQ(state_->SettingsFile.Open(SettingsPath()), 0);
    state_->SettingsFile.LoadConfig(state_->Settings);
    if (current > 0) state_->Database.Select(current);
  }
  // Alpha and Gamma work all day on every day; Beta never works.
  void OpenThree(const SettingsImage& settings = SettingsImage::Defaults(), int16_t current = 1) {
    Open({MakeRecord("Alpha"), NotWorking("Beta"), MakeRecord("Gamma")}, settings, current);
  }
  // Presses one key, with the keys that the windows it opens will read; each must be read.
  uint16_t Press(uint16_t key, std::initializer_list<uint16_t> window_keys = {},
                 int16_t current = 1, int16_t top = 1) {
    snapshots_.clear();
    Keys(window_keys);
    const uint16_t result = app::ShellKeyHandler(*state_, key, current, top);
    EXPECT_EQ(backend_.KeysLeft(), 0u) << "a window did not read the keys it was given";
    return result;
  }
  // Which window stood on the screen each time a key was read, in order.
  std::vector<std::string> WindowsShown() const {
    static const std::vector<std::pair<std::string, std::string>> titles = {
        {"Полная информация о BBS", "full info"},
        {"Список \"горячих\" клавиш Zalvor BBS DataBase", "help"},
        {"Сейчас BBS не pаботает!", "warning"},
        {"BBS сейчас не pаботает!", "question"},
        {"Пpеобpазование в ...", "conversion"},
    };
    std::vector<std::string> shown;
    for (const auto& snap : snapshots_) {
      std::string which = "none";
      for (const auto& t : titles)
        if (Shows(snap, t.first)) which = t.second;
      shown.push_back(which);
    }
    return shown;
  }
  int Writes() const { return platform::FileOperationCount(platform::FileOp::kWrite); }

  std::unique_ptr<app::ProgramState> state_ = std::make_unique<app::ProgramState>();
};

using Shown = std::vector<std::string>;

TEST_F(KeyDispatchTest, DefaultKeysRunTheirCommandsAndPassTheRestOn) {
  OpenThree();
  const auto screen = Screen();
  EXPECT_EQ(Press(Enter, {Esc}), 1);  // Enter is the information key, and becomes 1
  EXPECT_EQ(WindowsShown(), Shown{"full info"});
  EXPECT_EQ(Press(F1, {0x1E61, F1, Enter}), F1);  // help closes only on Enter or Esc
  EXPECT_EQ(WindowsShown(), (Shown{"help", "help", "help"}));
  EXPECT_EQ(Press(F2, {Down, Esc}), F2);  // the conversion menu, left with Esc
  EXPECT_EQ(WindowsShown(), (Shown{"conversion", "conversion"}));
  const uint16_t passed[] = {F3, F4, F5, Down, Ins, Del, KeypadPlus, 0x1E61, 0x3920, 0x21A0};
  for (uint16_t key : passed) {
    EXPECT_EQ(Press(key), key);
    EXPECT_TRUE(WindowsShown().empty()) << std::hex << key;
  }
  EXPECT_EQ(Screen(), screen);  // every window put back what it covered
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  EXPECT_TRUE(platform::Keyboard().Characters().empty());
}

TEST_F(KeyDispatchTest, DialKeyDialsTheCurrentBbsAndEndsLikeEsc) {
  OpenThree(SettingsImage::Defaults(), 3);
  const int writes = Writes();
  EXPECT_EQ(Press(CtrlEnter, {}, 3, 2), Esc);
  EXPECT_TRUE(WindowsShown().empty());
  EXPECT_EQ(platform::Keyboard().Characters(), "ATDP1234567\r");
  // The position of the dialled entry is saved, as after Esc.
  EXPECT_EQ(Writes(), writes + 1);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Word(84, 3).Word(86, 2).Bytes());
}

TEST_F(KeyDispatchTest, DialPoliciesOnABbsThatIsNotWorking) {
  struct Case {
    const char* what;
    uint8_t policy;
    std::initializer_list<uint16_t> window_keys;
    Shown shown;
    bool dialled;
  };
  const Case cases[] = {
      {"always: dialled without a question", 1, {}, {}, true},
      {"only working BBSes: the warning, any key closes it", 2, {F5}, {"warning"}, false},
      {"ask: Enter on yes", 3, {Enter}, {"question"}, true},
      {"ask: Esc takes the default yes", 3, {Right, Esc}, {"question", "question"}, true},
      {"ask: the second button declines", 3, {Right, Enter}, {"question", "question"}, false},
      {"a policy the wizard never stores", 0, {}, {}, false},
      {"another such policy", 4, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Keyboard().Clear();
    state_ = std::make_unique<app::ProgramState>();
    OpenThree(SettingsImage::Defaults().Byte(170, c.policy), 2);  // Beta, not working
    const int writes = Writes();
    // Undialled, the key goes to the browser unchanged and nothing is saved.
    EXPECT_EQ(Press(CtrlEnter, c.window_keys, 2, 1), c.dialled ? Esc : CtrlEnter);
    EXPECT_EQ(WindowsShown(), c.shown);
    EXPECT_EQ(platform::Keyboard().Characters(), c.dialled ? "ATDP1234567\r" : "");
    EXPECT_EQ(Writes(), c.dialled ? writes + 1 : writes);
  }
}

TEST_F(KeyDispatchTest, AnInformationKeyOtherThanEnterLeavesEnterToTheSearch) {
  OpenThree(SettingsImage::Defaults().Word(171, F5));
  EXPECT_EQ(Press(Enter), 1);
  EXPECT_TRUE(WindowsShown().empty());
  EXPECT_EQ(Press(F5, {Enter}), F5);
  EXPECT_EQ(WindowsShown(), Shown{"full info"});
}

TEST_F(KeyDispatchTest, DialKeyEqualToTheInformationKey) {
  // Dialled: the key has become Esc, so the information window does not open.
  OpenThree(SettingsImage::Defaults().Word(173, Enter).Byte(170, 1), 1);
  EXPECT_EQ(Press(Enter), Esc);
  EXPECT_TRUE(WindowsShown().empty());
  EXPECT_EQ(platform::Keyboard().Characters(), "ATDP1234567\r");

  // Not dialled: the warning first, then the information window, and Enter becomes 1.
  platform::Keyboard().Clear();
  state_ = std::make_unique<app::ProgramState>();
  OpenThree(SettingsImage::Defaults().Word(173, Enter).Byte(170, 2), 2);
  EXPECT_EQ(Press(Enter, {Enter, Enter}, 2, 1), 1);
  EXPECT_EQ(WindowsShown(), (Shown{"warning", "full info"}));
  EXPECT_TRUE(platform::Keyboard().Characters().empty());
}

TEST_F(KeyDispatchTest, F1AsTheInformationKeyOpensBothWindowsInOrder) {
  OpenThree(SettingsImage::Defaults().Word(171, F1));
  EXPECT_EQ(Press(F1, {Esc, Esc}), F1);
  EXPECT_EQ(WindowsShown(), (Shown{"full info", "help"}));
}

TEST_F(KeyDispatchTest, TabMarksExactlyTheBbsesWorkingNow) {
  OpenThree();
  state_->BbsList.SetMarked(2, true);  // marks set by hand are replaced both ways
  EXPECT_EQ(Press(Tab), Tab);
  EXPECT_TRUE(state_->BbsList.IsMarked(1));
  EXPECT_FALSE(state_->BbsList.IsMarked(2));
  EXPECT_TRUE(state_->BbsList.IsMarked(3));
}

TEST_F(KeyDispatchTest, EscSavesTheListPositionOnlyWhenItChanged) {
  OpenThree(SettingsImage::Defaults().Word(84, 2).Word(86, 1));
  const std::string before = Settings();
  const int writes = Writes();
  EXPECT_EQ(Press(Esc, {}, 2, 1), Esc);
  EXPECT_EQ(Writes(), writes);
  EXPECT_EQ(Settings(), before);

  struct Case {
    int16_t current, top;
  };
  for (const Case& c : {Case{3, 1}, Case{2, 2}, Case{1, 1}}) {
    EXPECT_EQ(Press(Esc, {}, c.current, c.top), Esc);
    EXPECT_EQ(Settings(), SettingsImage::Defaults()
                              .Word(84, static_cast<uint16_t>(c.current))
                              .Word(86, static_cast<uint16_t>(c.top))
                              .Bytes());
  }
}

TEST_F(KeyDispatchTest, AnEmptyListHasNothingToDialShowOrMark) {
  Open({}, SettingsImage::Defaults(), 0);
  const int writes = Writes();
  EXPECT_EQ(Press(Enter), 1);
  EXPECT_EQ(Press(CtrlEnter), CtrlEnter);
  EXPECT_EQ(Press(Tab), Tab);
  EXPECT_EQ(Press(Esc, {}, 0, 0), Esc);
  EXPECT_TRUE(WindowsShown().empty());
  EXPECT_TRUE(platform::Keyboard().Characters().empty());
  EXPECT_EQ(Writes(), writes);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Bytes());
  // Help still opens.
  EXPECT_EQ(Press(F1, {Esc}), F1);
  EXPECT_EQ(WindowsShown(), Shown{"help"});
}

TEST_F(KeyDispatchTest, DialTextsWhoseLengthByteExceedsTheFieldAreCutToIt) {
  // Length bytes of 255 in both dial texts: only the 40 characters of each field count, and
  // nothing of the bytes after the field (the policy, the keys) gets into the command.
  SettingsImage s = SettingsImage::Defaults();
  const std::string prefix = "ATZ|ATDP" + std::string(32, 'P');
  const std::string suffix = "|" + std::string(39, 'S');
  s.Text(88, prefix).Byte(88, 255).Text(129, suffix).Byte(129, 255);
  OpenThree(s);
  EXPECT_EQ(Press(CtrlEnter), Esc);
  // Never cut: every character of the 87-character command is there.
  EXPECT_EQ(platform::Keyboard().Characters(),
            "ATZ\rATDP" + std::string(32, 'P') + "1234567\r" + std::string(39, 'S'));
  EXPECT_TRUE(platform::Keyboard().Enlarged());
}

TEST_F(KeyDispatchTest, HelpWindowShowsItsTwentyLinesCentredOnTheScreen) {
  OpenThree();
  Frame help;
  backend_.OnReadKey([&] { help = Frame::Take(); });
  Keys({Esc});
  app::ShowHelp();
  struct Line {
    int row, col;
    const char* utf8;
  };
  const Line lines[] = {
      {5, 22, "Автор и составитель: Zalvor List Team"},
      {6, 18, "Адреса в FidoNet: 2:5020/9999 и 2:5020/9999.10"},
      {8, 19, "Список \"горячих\" клавиш Zalvor BBS DataBase"},
      {10, 18, "F1 информация      F3 регистрация новой BBS   "},
      {11, 18, "F2 конвертация     F4 импорт из других баз BBS"},
      {13, 13, "INS пометить запись            [+] пометить все записи  "},
      {14, 13, "TAB показать работающие BBS    [-] снять пометку со всех"},
      {15, 13, "ESC выход из программы         [*] инверсия             "},
      {17, 14, "Любая другая клавиша русского или английского алфавита"},
      {18, 22, "приведет к поиску соответствующей BBS"},
      {19, 13, "DEL                              обнулить строку поиска"},
      {20, 13, "BACK SPACE            удалить последний введеный символ"},
  };
  for (const Line& l : lines) {
    const std::string text = Cp(l.utf8);
    EXPECT_EQ(help.Text(l.col, l.row, static_cast<int>(text.size())), text) << l.utf8;
    EXPECT_EQ(help.Attr(l.col, l.row), 0x1F);
  }
  // The credit lines are of their designed lengths.
  EXPECT_EQ(Cp(lines[0].utf8).size(), 37u);
  EXPECT_EQ(Cp(lines[1].utf8).size(), 46u);
  // The OK line without its "@", in the button colour; the frame from (10,3) to (70,23).
  EXPECT_EQ(help.Text(38, 22, 6), "\x10 OK \x11");
  EXPECT_EQ(help.Attr(38, 22), 0x2F);
  EXPECT_EQ(help.Text(10, 3, 1), "\xDA");
  EXPECT_EQ(help.Text(70, 23, 1), "\xD9");
  EXPECT_EQ(help.Text(34, 3, 12), Cp(" Информация "));
  EXPECT_EQ(help.Text(11, 23, 59),
            std::string(59, '\xC4'));  // the last, empty line leaves the frame whole
}

}  // namespace
