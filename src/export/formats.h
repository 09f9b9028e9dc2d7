// The six writers and the table of them. A writer converts the whole list, on its own copy of
// the database, into the file it is given; it knows no screen. The conversion menu asks for
// the name and the list tool takes it from its command line.
#pragma once
#include <string>
#include <vector>

#include "db/database.h"
#include "export/output_file.h"

namespace exporting {

// Terminate phone directory, version "3.00" or "1.50".
void WriteTerminateDirectory(db::BbsDatabase database, const char* version, const OutputName& out);
// The Telemate directory, and its memo file beside it: the directory's name with ".MEM".
void WriteTelemateDirectory(db::BbsDatabase database, const OutputName& out);
// The memo file of a Telemate directory of that name: beside it, its name part with ".MEM".
std::string TelemateMemoName(const std::string& directory);
void WriteMbListTable(db::BbsDatabase database, const OutputName& out);
void WriteBoardListTable(db::BbsDatabase database, const OutputName& out);
void WriteTextTable(db::BbsDatabase database, const OutputName& out);

struct ExportFormat {
  const char* key;           // its name on the list tool's command line
  std::string label;         // its line in the conversion menu, code page 866
  const char* default_name;  // the name the menu's prompt offers
  void (*write)(db::BbsDatabase database, const OutputName& out);
  int room = 0;  // how many BBSes the format holds at most (0: the whole list)
};

// In the order of the conversion menu.
const std::vector<ExportFormat>& ExportFormats();

// What the viewer derives from a record's phone: the number in its one layout, and the digits
// that the dial command sends.
std::string FormattedPhone(const db::BbsRecord& record);
std::string DialDigits(const db::BbsRecord& record);

}  // namespace exporting
