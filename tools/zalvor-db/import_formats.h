// The readers of `zalvor-db import`: a file of another program read into the records of a list.
// Each reader fills an ImportedList; its faults name their line and column.
#pragma once
#include <string>
#include <string_view>

#include "zalvor-db/import_values.h"

namespace listtool {

// The export's JSON document: {"list_date": ..., "records": [{...}, ...]}, every field under its
// name, the derived keys (number, CheckValue, verified, phone_formatted, dial_digits,
// list_day_number) read and passed over. The text is made larger by a few bytes of padding
// that the parser reads past its end (its contents stay).
void ReadJsonList(std::string& text, const ImportOptions& options, ImportedList& out);

// The export's CSV: a header row naming the columns (in any order, some left out), then a row
// per record; a byte order mark, CR LF or LF, and ",", ";" or a tab as the separator, found
// from the header.
void ReadCsvList(std::string_view text, const ImportOptions& options, ImportedList& out);

}  // namespace listtool
