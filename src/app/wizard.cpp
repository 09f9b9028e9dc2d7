// The configuration wizard: eleven dialogs, one after the other, each answer stored into the
// settings record as its dialog closes; the record is written once, at the end. There is no
// going back and no cancelling: Esc accepts a dialog's default.
#include <initializer_list>
#include <string>

#include "app/wizard.h"
#include "platform/backend.h"
#include "platform/cp866.h"
#include "tui/button_dialog.h"
#include "tui/input_dialog.h"
#include "tui/message_box.h"
#include "tui/screen.h"
#include "util/text.h"

using namespace platform::literals;

namespace app {

namespace {

const std::string kOkLine = "@\x10 OK \x11";

// A box of lines shown until its key; returns the key's code (0 for a box with an OK line).
uint16_t ShowBox(const std::string& title, std::initializer_list<std::string> lines) {
  tui::MessageBox box;
  box.Init(title);
  for (const std::string& line : lines) box.AddLine(line);
  const uint16_t key = box.Show(true);
  box.Done();
  return key;
}

// Asks for one text in a field of 40 characters; the answer without spaces at either end.
std::string AskText(const std::string& initial, const std::string& title,
                    std::initializer_list<std::string> lines) {
  tui::InputDialog dialog;
  dialog.Init(40, initial, title);
  for (const std::string& line : lines) dialog.AddLine(line);
  const std::string answer = dialog.Run();
  dialog.Done();
  return util::TrimSpaces(answer);
}

uint8_t AskButton(uint8_t default_button, std::initializer_list<std::string> lines,
                  std::initializer_list<std::string> buttons) {
  tui::ButtonDialog dialog;
  dialog.Init("");
  for (const std::string& line : lines) dialog.AddLine(line);
  for (const std::string& caption : buttons) dialog.AddButton(caption);
  const uint8_t chosen = dialog.Run(default_button);
  dialog.Done();
  return chosen;
}

}  // namespace

void RunConfigWizard(ProgramState& state) {
  ConfigRecord& settings = state.Settings;

  ShowBox(" Конфигурация "_cp,
          {"", "Пpиготовьтесь к небольшой сеpии вопpосов..."_cp, "", kOkLine, ""});

  // The texts are cut to their fields as they are stored.
  settings.DialPrefix.Set(
      AskText("ATDP", " Префикс "_cp,
              {"", "Введите префикс набора номера:"_cp, "(знак \"|\" означает ENTER)"_cp, ""}));
  settings.DialSuffix.Set(
      AskText("|", " Суффикс "_cp,
              {"", "Введите суффикс набора номера:"_cp, "(знак \"|\" означает ENTER)"_cp, ""}));
  settings.SenderName.Set(AskText("John Doe", " Имя отправителя "_cp,
                                  {"", "Введите имя отправителя для"_cp, "файловых запросов:"_cp,
                                   "(пока не действует)"_cp, ""}));
  settings.SenderAddress.Set(
      AskText("-1:-1/-1.-1", " Сетевой адрес отправителя "_cp,
              {"", "Введите сетевой адрес отправителя"_cp, "для файловых запросов:"_cp, ""}));
  settings.RecipientName.Set(AskText("SysOp", " Имя получателя "_cp,
                                     {"", "Введите имя получателя для"_cp, "файловых запросов:"_cp,
                                      "(пока не действует)"_cp, ""}));

  settings.DialPolicy =
      AskButton(DialAsk,
                {"", " Если BBS не pаботает в данный момент, "_cp,
                 "              то номеp ...             "_cp, ""},
                {"\x10 HАБИРАТЬ \x11"_cp, "\x10 HЕТ \x11"_cp, "\x10 СПРОСИТЬ \x11"_cp});
  const uint8_t extend = AskButton(1, {"", "Включить расширение буффера клавиатуры ?"_cp, ""},
                                   {"\x10 ДА \x11"_cp, "\x10 HЕТ \x11"_cp});
  settings.ExtendKbdBuffer = extend == 1 ? 1 : 0;

  // The hot keys: whatever key is pressed becomes the hot key; Esc stands for the default.
  uint16_t key =
      ShowBox("", {"", "Клавиша \"Hабpать номеp\":"_cp, "ESC = Ctrl-Enter", "", ". . .", ""});
  settings.DialKey.Set(key == tui::keys::Esc ? tui::keys::CtrlEnter : key);
  key = ShowBox("", {"", "Клавиша \"Вся информация\":"_cp, "ESC = Enter", "", ". . .", ""});
  settings.InfoKey.Set(key == tui::keys::Esc ? tui::keys::Enter : key);

  ShowBox(" Конфигуpация "_cp,
          {"", "Спасибо за теpпение!"_cp, "", "Удачной pаботы!"_cp, "", kOkLine, ""});

  settings.ListCurrent.Set(1);
  settings.ListTop.Set(1);
  state.SettingsFile.SaveConfig(settings);
}

}  // namespace app
