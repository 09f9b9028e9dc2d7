// The stop for a record whose check value does not match: the screen cleared in 0x07, the
// warning box left on it, and the end of the program with exit code 1.
#include "app/startup.h"
#include "platform/cp866.h"
#include "platform/errors.h"
#include "tui/message_box.h"
#include "tui/screen.h"

using namespace platform::literals;

namespace app {

void StopOnDamagedRecord() {
  tui::SetTextAttr(0x07);
  tui::ClearScreen();
  tui::MessageBox box;
  box.Init(" ОСТОРОЖHО "_cp);  // the H is Latin
  box.AddLine("");
  box.AddLine(" Невозможно проверить подлиность информации !!! "_cp);
  box.AddLine("");
  box.Show(false);
  box.Keep();  // never closed: the box stays on the screen when the program ends
  tui::ConsoleWrite("\r\n\r\n");
  throw platform::ProgramEnd(1, "", true);
}

}  // namespace app
