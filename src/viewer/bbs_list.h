// The main screen's list of BBS names and the information pane beside it.
#pragma once
#include <cstdint>

#include "db/database.h"
#include "tui/list_box.h"

namespace viewer {

// Creates the list window (2,2)-(31,24) " Залворские BBS v.20 " and adds the name of every
// record in file order, selecting (and so verifying) each record once.
void BuildBbsList(tui::ListBox& list, db::BbsDatabase& database);
// The fixed labels of the information pane.
void DrawInfoLabels();
// The list's draw callback: selects the record of the current entry and writes its values.
// With an empty list (current 0) the value areas are left blank.
void DrawInfoPane(db::BbsDatabase& database, int16_t current);

}  // namespace viewer
