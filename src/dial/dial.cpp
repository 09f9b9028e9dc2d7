#include "dial/dial.h"

#include "bbs/phone.h"
#include "bbs/working_hours.h"
#include "platform/cp866.h"
#include "platform/keyboard_buffer.h"
#include "tui/button_dialog.h"
#include "tui/message_box.h"
#include "util/text.h"

using namespace platform::literals;

namespace dial {

namespace {

// A command of this many characters or more does not fit the standard ring of 15 keystrokes.
constexpr size_t kStandardRingKeys = 15;

// The BBS is not working and only working BBSes are dialled: say so, any key closes.
void WarnNotWorking() {
  tui::MessageBox box;
  box.Init("ПРЕДУПРЕЖДЕHИЕ !"_cp);
  box.AddLine("");
  box.AddLine("Сейчас BBS не pаботает!"_cp);
  box.AddLine("");
  box.AddLine("\x10 OK \x11");
  box.AddLine("");
  box.Show(true);
  box.Done();
}

// The BBS is not working: ask whether to dial it anyway. Esc takes the default, which dials.
bool AskDialAnyway() {
  tui::ButtonDialog dialog;
  dialog.Init(" ПРЕДУПРЕЖДЕHИЕ !"_cp);
  dialog.AddLine("");
  dialog.AddLine("BBS сейчас не pаботает!"_cp);
  dialog.AddLine("игноpиpовать?"_cp);
  dialog.AddLine("");
  dialog.AddButton("\x10 ДА \x11"_cp);
  dialog.AddButton("\x10 HЕТ \x11"_cp);
  const uint8_t answer = dialog.Run(1);
  dialog.Done();
  return answer == 1;
}

}  // namespace

std::string DialCommand(const db::BbsRecord& current, const DialSettings& settings) {
  return util::Cut255(settings.prefix + bbs::DialDigits(current.Phone.Get()) +
                      settings.suffix);
}

bool DialCurrentBbs(const db::BbsRecord& current, const DialSettings& settings) {
  const bool working = bbs::IsWorkingNow(current);
  switch (settings.policy) {
    case DialAlways:
      break;
    case DialWorkingOnly:
      if (!working) {
        WarnNotWorking();
        return false;
      }
      break;
    case DialAsk:
      if (!working && !AskDialAnyway()) return false;
      break;
    default:
      return false;
  }
  std::string command = DialCommand(current, settings);
  if (command.size() >= kStandardRingKeys && settings.extend_keyboard_buffer) platform::Keyboard().Enlarge();
  command = bbs::ReplaceChar(command, '|', '\r');  // "|" stands for the Enter key
  StuffKeys(command);
  return true;
}

void StoreKey(char ch) { platform::Keyboard().StoreKey(static_cast<uint8_t>(ch), 0); }

void StuffKeys(const std::string& text) {
  for (char ch : text) StoreKey(ch);
}

}  // namespace dial
