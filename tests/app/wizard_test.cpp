// The configuration wizard, driven by scripted keys: what each dialog shows and the bytes it
// leaves in the settings file.
#include <gtest/gtest.h>

#include <functional>

#include "app/wizard.h"
#include "app_fixture.h"
#include "tui/screen.h"

using namespace app_testing;

namespace {

// Fixture that plays a whole wizard session from a list of key scripts, one script per dialog and
// in dialog order. Tests take DefaultSteps, replace the script of the dialog they are about, and
// compare the resulting settings file with an expected image.
class WizardTest : public MachineTest {
 protected:
  // The keys of the eleven dialogs: Enter everywhere, Esc for both hot keys.
  static std::vector<std::vector<uint16_t>> DefaultSteps() {
    // The position in this list is the 0-based dialog number that Case::step uses: 1 is the
    // prefix, 6 the policy, 9 the information key. The hot-key dialogs at 8 and 9 take the pressed
    // key as the answer, so Enter there would be stored as the hot key; Esc keeps the default.
    return {{Enter}, {Enter}, {Enter}, {Enter}, {Enter}, {Enter},
            {Enter}, {Enter}, {Esc},   {Esc},   {Enter}};
  }
  void RunWizard(const std::vector<std::vector<uint16_t>>& steps) {
    // The whole script is queued first, because RunConfigWizard goes through its dialogs in one
    // call and leaves no chance to add keys between them.
    for (const auto& step : steps) Keys(step);
    app::ProgramState state;
    // The table test runs the wizard many times on the same path and expects defaults plus one
    // change each time, so no answer may carry over from the run before.
    state.SettingsFile.Create(SettingsPath());
    app::RunConfigWizard(state);
    state.SettingsFile.Close();
  }
};

TEST_F(WizardTest, EveryDefaultAcceptedStoresTheDefaultSettings) {
  // A patterned background makes a badly restored window visible: a blank screen could hide cells
  // that were merely cleared.
  tui::FillScreen(0xB1, 0x1F);
  const auto before = Screen();
  // Must come before the run, since a snapshot is taken as a key is read. The default script has
  // one key per dialog, so snapshot i shows dialog i.
  SnapshotEveryKey();
  RunWizard(DefaultSteps());
  // Zero keys left means that no dialog was skipped and none closed without taking its key.
  EXPECT_EQ(backend_.KeysLeft(), 0u);
  EXPECT_EQ(Settings(), SettingsImage::Defaults().Bytes());
  // Every dialog put back the screen under it.
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);

  // What each dialog shows when its key is read, in the order of the dialogs.
  const std::vector<std::vector<std::string>> shown = {
      {"─ Конфигурация ─", "Пpиготовьтесь к небольшой сеpии вопpосов...", "► OK ◄"},
      {"─ Префикс ─", "Введите префикс набора номера:", "(знак \"|\" означает ENTER)", "ATDP····"},
      {"─ Суффикс ─", "Введите суффикс набора номера:", "(знак \"|\" означает ENTER)", "|·······"},
      {"─ Имя отправителя ─", "Введите имя отправителя для",
       "файловых запросов:", "(пока не действует)", "John Doe····"},
      {"─ Сетевой адрес отправителя ─", "Введите сетевой адрес отправителя",
       "для файловых запросов:", "-1:-1/-1.-1····"},
      {"─ Имя получателя ─", "Введите имя получателя для",
       "файловых запросов:", "(пока не действует)", "SysOp····"},
      {" Если BBS не pаботает в данный момент, ", "              то номеp ...             ",
       "► HАБИРАТЬ ◄    ► HЕТ ◄    ► СПРОСИТЬ ◄"},
      {"Включить расширение буффера клавиатуры ?", "► ДА ◄    ► HЕТ ◄"},
      {"Клавиша \"Hабpать номеp\":", "ESC = Ctrl-Enter", ". . ."},
      {"Клавиша \"Вся информация\":", "ESC = Enter", ". . ."},
      {"─ Конфигуpация ─", "Спасибо за теpпение!", "Удачной pаботы!", "► OK ◄"},
  };
  // Fatal on a mismatch, because the loop and the checks below index snapshots_ by dialog number.
  ASSERT_EQ(snapshots_.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i)
    for (const std::string& text : shown[i])
      EXPECT_TRUE(Shows(snapshots_[i], text)) << "dialog " << i + 1 << ": " << text;
  // The two titles differ in their one Latin letter.
  EXPECT_FALSE(Shows(snapshots_[0], "Конфигуpация"));
  EXPECT_FALSE(Shows(snapshots_[10], "Конфигурация"));
  // The two button dialogs have no title: their top edge is unbroken.
  // The policy dialog's window is as wide as its button row: columns 17 to 63, from row 11.
  auto repeat = [](const std::string& glyph, int n) {
    // The glyphs take several bytes in UTF-8, so the string constructor that repeats a single char
    // cannot build these runs.
    std::string r;
    for (int i = 0; i < n; ++i) r += glyph;
    return r;
  };
  // Index 10 is row 11. The widths add up to the full row: 16 + 1 + 45 + 1 + 17 = 80 cells, which
  // puts the corners at columns 17 and 63.
  EXPECT_EQ(snapshots_[6][10], repeat("▒", 16) + "┌" + repeat("─", 45) + "┐" + repeat("▒", 17));
}

TEST_F(WizardTest, AnswersAreTrimmedCutAndStoredInTheirFields) {
  // The cursor starts in front of the initial text, so four Del keys remove the default "ATDP".
  const std::vector<uint16_t> erase4 = {Del, Del, Del, Del};
  auto with = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Cut to 30 characters, this becomes "Very Long Sender Name That Ove".
  const std::string name35 = "Very Long Sender Name That Overflow";  // 35 characters
  ASSERT_EQ(name35.size(), 35u);
  const std::string address40(40, '9');
  struct Case {
    const char* what;
    size_t step;  // 0-based dialog
    std::vector<uint16_t> keys;
    std::function<void(SettingsImage&)> expect;
  };
  // The key counts match the default texts: eight Del keys clear "John Doe", and End with eleven
  // Backspaces clears "-1:-1/-1.-1". The policy dialog starts on its third button, stored as 3, so
  // Right wraps to 1 and Left gives 2; Esc stores 3 even after Left. Changing a default means
  // changing these scripts too.
  const std::vector<Case> cases = {
      {"prefix with spaces around it", 1, with(with(erase4, Typed("  ATDT  ")), {Enter}),
       [](SettingsImage& s) { s.Text(88, "ATDT"); }},
      {"prefix edited, then Esc keeps the initial text", 1, with(with(erase4, Typed("X")), {Esc}),
       [](SettingsImage&) {}},
      {"suffix emptied", 2, {Del, Enter}, [](SettingsImage& s) { s.Text(129, "").Byte(130, 0); }},
      {"sender's name of 35 characters keeps its first 30", 3,
       with(with({Del, Del, Del, Del, Del, Del, Del, Del}, Typed(name35)), {Enter}),
       [&](SettingsImage& s) { s.Text(1, name35.substr(0, 30)); }},
      {"address of 40 characters keeps its first 20", 4,
       with(with({End, Backspace, Backspace, Backspace, Backspace, Backspace, Backspace, Backspace,
                  Backspace, Backspace, Backspace, Backspace},
                 Typed(address40)),
            {Enter}),
       [&](SettingsImage& s) { s.Text(63, address40.substr(0, 20)); }},
      {"recipient typed in front of the default", 5, with(Typed("Dear "), {Enter}),
       [](SettingsImage& s) { s.Text(32, "Dear SysOp"); }},
      {"Right wraps from the third button to the first",
       6,
       {Right, Enter},
       [](SettingsImage& s) { s.Byte(170, 1); }},
      {"Left selects the second button",
       6,
       {Left, Enter},
       [](SettingsImage& s) { s.Byte(170, 2); }},
      {"Esc on the policy gives the default",
       6,
       {Left, Esc},
       [](SettingsImage& s) { s.Byte(170, 3); }},
      {"no keyboard buffer extension", 7, {Right, Enter}, [](SettingsImage& s) { s.Byte(175, 0); }},
      {"Esc on the buffer question gives yes",
       7,
       {Right, Esc},
       [](SettingsImage& s) { s.Byte(175, 1); }},
      {"Enter as the dial key", 8, {Enter}, [](SettingsImage& s) { s.Word(173, Enter); }},
      {"F1 as the information key", 9, {F1}, [](SettingsImage& s) { s.Word(171, F1); }},
      {"a letter as the information key",
       9,
       {0x1E61},
       [](SettingsImage& s) { s.Word(171, 0x1E61); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto steps = DefaultSteps();
    // One dialog departs from the defaults, so a difference in the file comes from that answer
    // alone.
    steps[c.step] = c.keys;
    RunWizard(steps);
    // A key left over here would be read by the first dialog of the next case and shift its whole
    // script.
    EXPECT_EQ(backend_.KeysLeft(), 0u);
    SettingsImage expected = SettingsImage::Defaults();
    c.expect(expected);
    // The complete file is compared, so an answer that spills into a neighbouring field fails as
    // well.
    EXPECT_EQ(Settings(), expected.Bytes());
  }
}

}  // namespace
