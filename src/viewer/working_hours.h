// Whether a BBS is working at this moment, and the working-now marks of the list (Tab).
#pragma once
#include "db/database.h"
#include "platform/backend.h"
#include "tui/list_box.h"

namespace viewer {

// Judged from the record's working days and hours and the local clock, read at each call.
bool IsWorkingNow(const db::BbsRecord& record);
// The same, judged at the moment `now`.
bool IsWorkingAt(const db::BbsRecord& record, const platform::LocalTime& now);
// Selects (and so verifies) every record in turn and sets the mark of its list item to
// whether it works at this moment; the clock is read once, so every entry is judged at the
// same minute.
void MarkWorkingNow(db::BbsDatabase& database, tui::ListBox& list);

}  // namespace viewer
