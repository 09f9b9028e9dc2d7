// The conversion menu: a small list of the six target formats. The chosen writer converts the
// whole list on its own copy of the database; the marks of the BBS list play no part.
#include "export/convert_menu.h"

#include "platform/cp866.h"
#include "tui/list_box.h"
#include "tui/screen.h"

using namespace platform::literals;

namespace exporting {

namespace {

// Gives the saved screen back when the menu is left by a stop of the program (a writer's
// failure): the frame stays as it is, with the menu window on it.
struct SavedScreenGuard {
  bool held = true;
  ~SavedScreenGuard() {
    if (held) tui::DropSavedScreen();
  }
};

}  // namespace

void ConvertMenu(const db::BbsDatabase& database) {
  tui::SaveScreen();
  SavedScreenGuard guard;
  tui::ListBox menu;
  menu.Init(25, 9, 55, 17, " Пpеобpазование в ... "_cp);  // Latin "p"s
  menu.Add("Terminate 3.0");
  menu.Add("Terminate 1.50");
  menu.Add("Telemate 3.10, 4.00 and 4.11");
  menu.Add("Формат, схожий с MBList"_cp);
  menu.Add("Формат, схожий с BoardList"_cp);
  menu.Add("Текстовый файл"_cp);
  // The menu window stays on the screen while the writer runs.
  switch (menu.Browse(1, 1)) {
    case 1: WriteTerminateDirectory(database, "3.00"); break;
    case 2: WriteTerminateDirectory(database, "1.50"); break;
    case 3: WriteTelemateDirectory(database); break;
    case 4: WriteMbListTable(database); break;
    case 5: WriteBoardListTable(database); break;
    case 6: WriteTextTable(database); break;
    default: break;  // Esc: nothing is written
  }
  menu.Done();
  guard.held = false;
  tui::RestoreScreen();
}

}  // namespace exporting
