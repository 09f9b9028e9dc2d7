// The working-now marks of the list (Tab): the rows of the BBSes working at this moment.
#pragma once
#include "db/database.h"
#include "tui/list_box.h"

namespace viewer {

// Selects (and so verifies) every record in turn and sets the mark of its list item to
// whether it works at this moment; the clock is read once, so every entry is judged at the
// same minute.
void MarkWorkingNow(db::BbsDatabase& database, tui::ListBox& list);

}  // namespace viewer
