// The conversion menu (F2): a small list of the formats that the registry gives a menu line
// (the six of DOS terminal programs and tables), the prompt for the output file's name, then
// the format's writer. Each writer works on its own copy of the database, so
// the viewer's current record is unchanged after an export.
#pragma once
#include <string>

#include "db/database.h"
#include "formats/registry.h"

namespace exporting {

void ConvertMenu(const db::BbsDatabase& database);

// Shows the prompt " Конвертация... " with the default name in a field of 40 and returns the
// name to create, spaces trimmed at both ends. Esc accepts the default name. The name is code
// page 866, as typed; it reaches the file system as its native form.
std::string AskOutputFile(const std::string& default_name);

// One entry of the menu: the prompt under the format's default name, then its writer.
void RunExport(const formats::Format& format, const db::BbsDatabase& database);

// The entries one by one, as the menu runs them.
void WriteTerminateDirectory(db::BbsDatabase database, const char* version);
void WriteTelemateDirectory(db::BbsDatabase database);
void WriteMbListTable(db::BbsDatabase database);
void WriteBoardListTable(db::BbsDatabase database);
void WriteTextTable(db::BbsDatabase database);

}  // namespace exporting
