// The conversion of a list into the dialing directory of a terminal program: SyncTERM, qodem,
// minicom or IcyTerm.
#pragma once
#include <ostream>
#include <string>

#include "export/phonebook.h"

namespace listtool {

struct PhonebookRequest {
  const exporting::PhonebookFormat* format = nullptr;
  std::string database;
  std::string out;     // "-": standard output
  bool merge = false;  // add to an existing OUT, replacing the entries of the names written
  bool force = false;  // replace an existing OUT
};

// Reads and checks the whole list, then writes OUT beside it and renames it over OUT once
// whole; an OUT that exists is refused unless merge or force. The summary goes to err. The
// tool's exit code.
int ExportPhonebook(const PhonebookRequest& request, std::ostream& out, std::ostream& err);

}  // namespace listtool
