// What the program holds for the whole run: the open list, the settings record and its file,
// and the list of BBS names on the main screen.
#pragma once
#include <optional>

#include "app/config.h"
#include "app/dial_with.h"
#include "db/database.h"
#include "tui/list_box.h"

namespace app {

struct Shell {
  db::BbsDatabase Database;
  ConfigRecord Config{};
  ConfigFile Settings;
  tui::ListBox BbsList;
  // The BBS whose dial command was left in the keyboard buffer, for the hand-off at the end.
  std::optional<DialledBbs> Dialled;
};

// The shell's key callback: runs the system's own commands (dial and information hot keys,
// F1 help, F2 conversion, Tab working-now marks, Esc saving the list position) in the designed
// order and returns the code for the browser to act on.
uint16_t ShellKeyHandler(Shell& shell, uint16_t key, int16_t current, int16_t top);
// The help window.
void ShowHelp();
// The eleven dialogs of the configuration wizard; fills the record and saves it.
void RunConfigWizard(Shell& shell);

}  // namespace app
