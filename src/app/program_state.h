// What the program holds for the whole run: the open list, the settings record and its file,
// and the list of BBS names on the main screen.
#pragma once
#include <optional>

#include "app/dial_with.h"
#include "app/settings.h"
#include "db/database.h"
#include "tui/list_box.h"

namespace app {

struct ProgramState {
  db::BbsDatabase Database;
  ConfigRecord Settings{};
  ConfigFile SettingsFile;
  tui::ListBox BbsList;
  // The BBS whose dial command was left in the keyboard buffer, for the hand-off at the end.
  std::optional<DialledBbs> Dialled;
};

}  // namespace app
