// tui_demo: the toolkit on a real terminal, for the end-to-end tests (not installed).
//
//   tui_demo        a list of 40 stations on the main screen's background; F1 a message box,
//                   F2 a button dialog, F3 an input dialog, F4 a run-time error with the frame
//                   kept on the screen; Enter ends and writes "chosen N" to standard output,
//                   Esc ends.
//   tui_demo keys   the key-echo screen: every key read is shown as its hex code, "#N CODE"
//                   in row 3 and a history below; F10 ends.
//
// It starts and ends as the viewer does: a banner on the normal screen, the full screen, and
// every end through the same path (the terminal back, the report, the exit code).
#include <cstdio>
#include <string>

#include "platform/cp866.h"
#include "platform/errors.h"
#include "platform/terminal.h"
#include "tui/button_dialog.h"
#include "tui/input_dialog.h"
#include "tui/list_box.h"
#include "tui/message_box.h"
#include "tui/screen.h"
#include "tui/window.h"

using namespace platform::literals;

namespace {

constexpr uint16_t kF10 = 0x4400;

std::string Hex4(uint16_t key) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", key);
  return buf;
}

std::string Pad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The key line stops one cell short of the bottom-right corner, which would scroll the screen.
void KeyLine() {
  tui::WriteAt(1, 25, 0x70, Pad(" F1 Сообщение  F2 Кнопки  F3 Ввод  F4 Сбой  Enter Выбор  Esc Выход"_cp, 79));
}

void Status(const std::string& text) { tui::WriteAt(1, 1, 0x70, Pad(text, 80)); }

void ShowMessage() {
  tui::MessageBox box;
  box.Init(" Сообщение "_cp);
  box.AddLine("");
  box.AddLine("Проверка окна сообщения"_cp);
  box.AddLine("");
  box.AddLine("@\x10 OK \x11");
  box.AddLine("");
  box.Show(true);
  box.Done();
  Status(" Сообщение закрыто"_cp);
}

void AskButtons() {
  tui::ButtonDialog dialog;
  dialog.Init(" Вопрос "_cp);
  dialog.AddLine("");
  dialog.AddLine("Набрать номер?"_cp);
  dialog.AddLine("");
  dialog.AddButton("\x10 ДА \x11"_cp);
  dialog.AddButton("\x10 HЕТ \x11"_cp);
  const uint8_t chosen = dialog.Run(1);
  dialog.Done();
  Status(" Кнопка "_cp + std::to_string(chosen));
}

void AskText() {
  tui::InputDialog dialog;
  dialog.Init(40, "ZAL_BBS.TXT", " Файл "_cp);
  dialog.AddLine("");
  dialog.AddLine("Имя файла:"_cp);
  dialog.AddLine("");
  std::string text = dialog.Run();
  dialog.Done();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  Status(" Ввод ["_cp + text + "]");
}

std::string ListDemo() {
  tui::FillScreen(0xB1, 0x1F);
  Status(" Демонстрация"_cp);
  KeyLine();
  tui::ListBox list;
  list.Init(2, 2, 31, 24, " Станции "_cp);
  for (int i = 1; i <= 40; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", i);
    list.Add((i % 2 ? "Станция "_cp : "Station "_cp) + number);
  }
  list.SetKeyCallback([](uint16_t key, int16_t, int16_t) -> uint16_t {
    switch (key) {
      case tui::keys::F1: ShowMessage(); return 0;
      case tui::keys::F2: AskButtons(); return 0;
      case tui::keys::F3: AskText(); return 0;
      case tui::keys::F4: throw platform::RuntimeError(platform::kDiskWriteError);
      default: return key;
    }
  });
  const int16_t chosen = list.Browse(1, 1);
  list.Done();
  return chosen > 0 ? "chosen " + std::to_string(chosen) + "\n" : "";
}

void KeyEcho() {
  tui::FillScreen(' ', 0x07);
  tui::DrawWindow(1, 2, 80, 24, " Клавиши "_cp, tui::SharedWindowStyle());
  tui::WriteAt(1, 1, 0x70, Pad(" Коды клавиш; F10 выход"_cp, 80));
  std::string history[20];
  for (int n = 1;; ++n) {
    const uint16_t key = tui::ReadKeyCode();
    const std::string line = "#" + std::to_string(n) + " " + Hex4(key);
    tui::WriteAt(3, 3, 0x1E, Pad(line, 20));
    for (int i = 19; i > 0; --i) history[i] = history[i - 1];
    history[0] = line;
    for (int i = 0; i < 20; ++i) tui::WriteAt(3, 4 + i, 0x1F, Pad(history[i], 20));
    if (key == kF10) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "list";
  platform::TerminalBackend terminal;
  if (!terminal.Open()) {
    std::fputs("tui_demo: no controlling terminal; run it from a terminal\n", stderr);
    return 2;
  }
  platform::SetBackend(&terminal);
  tui::ResetWindowStyle(tui::SharedWindowStyle());
  int code = 0;
  std::string out;
  try {
    terminal.ConsoleWrite("tui_demo: toolkit demonstration"_cp + "\r\n", 0x0E, false);
    terminal.EnterFullScreen();
    tui::SetCursorShape(tui::CursorHidden);
    if (mode == "keys")
      KeyEcho();
    else
      out = ListDemo();
    terminal.LeaveFullScreen(false);
  } catch (const platform::ProgramEnd& end) {
    terminal.LeaveFullScreen(end.KeepFrame());
    if (!end.ConsoleText().empty()) terminal.ConsoleWrite(end.ConsoleText() + "\r\n", -1, false);
    code = end.ExitCode();
  }
  terminal.Close();
  platform::SetBackend(nullptr);
  std::fputs(out.c_str(), stdout);
  return code;
}
