/*
 * Sets the mark of each list item to a plain true or false for its record, so rows that stopped
 * working are unmarked in the same pass.
 */
#include "viewer/working_hours.h"

#include <cstdint>

#include "bbs/working_hours.h"
#include "platform/backend.h"

namespace viewer {

void MarkWorkingNow(db::BbsDatabase& database, tui::ListBox& list) {
  const int n = database.RecordCount();
  if (n == 0) return;
  const platform::LocalTime now = platform::CurrentBackend().Now();
  for (int i = 1; i <= n; ++i) {
    database.Select(i);
    // Item i is record i.
    if (i <= list.Count()) list.SetMarked(static_cast<int16_t>(i), bbs::IsWorkingAt(database.CurrentRecord, now));
  }
}

}  // namespace viewer
