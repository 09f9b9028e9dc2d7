// The one interface of the writers. A format that can write each record as it comes is a
// ListWriter: Begin, then Record for each record in list order, then End; the formats that
// need every entry before their first byte (a phone book makes its names unique, and merges
// into the user's own file with --merge) have the whole-list form, PhonebookFormat::write
// (phonebook.h). Writers know no screen: the viewer's conversion menu and the list tool both
// drive them.
#pragma once
#include <cstdint>
#include <memory>

#include "db/database.h"
#include "db/record.h"
#include "formats/output_file.h"
#include "util/command_line.h"

namespace formats {

// The list as a writer starts it.
struct ListInfo {
  int32_t list_date;  // a day number
  uint32_t count;     // the records that will come (for a format with room: at most that)
};

// A record as a writer gets it.
struct ListRecord {
  int32_t number;  // from 1, in list order
  const db::BbsRecord* record;
  bool verified;  // its check value matches
};

// A writer of the list record by record, into the output it was made for. Begin creates the
// output; End finishes it (every file of the format takes its place only then). Each raises
// platform::RuntimeError on a failure, and a writer dropped before its End leaves nothing of
// the new output behind: an old file of the name stays as it was.
class ListWriter {
 public:
  virtual ~ListWriter() = default;
  virtual void Begin(const ListInfo& list) = 0;
  virtual void Record(const ListRecord& record) = 0;
  virtual void End() = 0;
};

// The format's own options as given on the list tool's command line (none from the viewer).
using FormatOptions = util::ParsedCommandLine;

// Makes a format's writer for an output.
using MakeListWriter = std::unique_ptr<ListWriter> (*)(const OutputName& out, const FormatOptions& options);

// The MakeListWriter of a writer made from its output alone.
template <typename Writer>
std::unique_ptr<ListWriter> WriterOf(const OutputName& out, const FormatOptions&) {
  return std::make_unique<Writer>(out);
}

// Writes the list on its own copy of the database as the viewer does: each record selected,
// so read and verified, in turn (the first `room` of them when room is not 0). A damaged
// record raises db::DamagedRecord and a failed read its run-time error; either way nothing
// of the output stays.
void WriteSelected(db::BbsDatabase database, ListWriter& writer, int room);

}  // namespace formats
