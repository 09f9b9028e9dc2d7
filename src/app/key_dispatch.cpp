// The key callback of the BBS list: every key the user presses in the list passes here first.
// The steps are tests one after the other, so one key can run more than one command.
#include "app/key_dispatch.h"

#include "app/help.h"
#include "dial/dial.h"
#include "export/convert_menu.h"
#include "tui/list_box.h"
#include "tui/screen.h"
#include "viewer/full_info.h"
#include "viewer/working_hours.h"

namespace app {

uint16_t ShellKeyHandler(ProgramState& state, uint16_t key, int16_t current, int16_t top) {
  using namespace tui::keys;
  ConfigRecord& settings = state.Settings;
  // An empty list has no current BBS: nothing to dial, show or mark.
  const bool has_entries = state.BbsList.Count() > 0;
  uint16_t result = key;

  // The current record is the one the list's redraw selected for the highlighted entry.
  if (key == settings.DialKey.Get() && has_entries) {
    if (dial::DialCurrentBbs(state.Database.CurrentRecord, DialSettingsOf(settings))) {
      // Dialled: the program ends as after Esc, and the position is saved below.
      state.Dialled = DialledBbs{state.Database.CurrentRecord, static_cast<size_t>(current)};
      key = Esc;
      result = Esc;
    }
  }
  if (key == settings.InfoKey.Get() && has_entries)
    viewer::ShowFullInfo(state.Database.CurrentRecord);
  // Enter never ends the browse: it only empties the search text.
  if (key == Enter) result = tui::kClearSearchCode;

  if (key == F1) {
    ShowHelp();
  } else if (key == F2) {
    exporting::ConvertMenu(state.Database);
  } else if (key == Tab) {
    if (has_entries) viewer::MarkWorkingNow(state.Database, state.BbsList);
  } else if (key == Esc) {
    // The position is written only when it changed; an empty list has no position to keep.
    if (has_entries && (current != settings.ListCurrent.Get() || top != settings.ListTop.Get())) {
      settings.ListCurrent.Set(current);
      settings.ListTop.Set(top);
      state.SettingsFile.SaveConfig(settings);
    }
  }
  return result;
}

}  // namespace app
