// The conversion menu (F2) and the six writers it runs. Each writer works on its own copy of
// the database, so the viewer's current record is unchanged after an export.
#pragma once
#include "db/database.h"

namespace exporting {

void ConvertMenu(const db::BbsDatabase& database);

// Terminate phone directory, version "3.00" or "1.50".
void WriteTerminateDirectory(db::BbsDatabase database, const char* version);
void WriteTelemateDirectory(db::BbsDatabase database);
void WriteMbListTable(db::BbsDatabase database);
void WriteBoardListTable(db::BbsDatabase database);
void WriteTextTable(db::BbsDatabase database);

}  // namespace exporting
