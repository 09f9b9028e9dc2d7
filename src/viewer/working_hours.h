// Whether a BBS is working at this moment, and the working-now marks of the list (Tab).
#pragma once
#include "db/database.h"
#include "tui/list_box.h"

namespace viewer {

// Judged from the record's working days and hours and the local clock, read at each call.
bool IsWorkingNow(const db::BbsRecord& record);
// Selects every record in turn and sets the mark of its list item to IsWorkingNow.
void MarkWorkingNow(db::BbsDatabase& database, tui::ListBox& list);

}  // namespace viewer
