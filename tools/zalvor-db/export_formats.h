// The formats of `zalvor-db export`: the six of the viewer's conversion menu, byte for byte,
// and the list as JSON and CSV. A format is one entry of ExportFormatTable(); its own options
// are listed there and reach its writer in ExportSettings.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/record.h"
#include "export/output_file.h"
#include "export/phonebook.h"

namespace listtool {

// A record of the list as a writer of the whole list gets it.
struct ExportRecord {
  int32_t number;  // from 1, in list order
  const db::BbsRecord* record;
  bool verified;  // its check value matches
};

// A writer of the whole list, handed the records one by one as the list is read and checked,
// and writing each at once.
class ListWriter {
 public:
  virtual ~ListWriter() = default;
  virtual void Begin(int32_t list_date) = 0;  // the list's date as a day number
  virtual void Record(const ExportRecord& item) = 0;
  virtual void End() = 0;
};

class TextBuffer;

struct ExportList {
  int32_t list_date;  // a day number
  std::vector<ExportRecord> records;
};

struct ExportSettings {
  std::string database;  // the list's file name
  std::string out;       // OUT as given ("-": standard output)
  bool force = false;
  // The format's own options as given: name (with its dashes) and value ("" for a switch).
  std::vector<std::pair<std::string, std::string>> options;

  bool Has(const std::string& name) const;
  std::optional<std::string> Option(const std::string& name) const;
};

struct FormatOption {
  const char* name;        // "--compact"
  const char* value_name;  // nullptr for a switch that takes no value
  const char* help;
};

struct ExportFormatEntry {
  const char* name;     // FORMAT on the command line
  const char* summary;  // one line of --help
  const char* example;  // a command line of --help and the README
  std::vector<FormatOption> options;
  bool standard_output = true;  // OUT may be "-"
  // Either the viewer's writer, by its key in exporting::ExportFormats() ...
  const char* viewer_key = nullptr;
  // ... or a writer of the whole list, record by record. A damaged record stops the export,
  // and nothing of it stays, unless the format takes --keep-going.
  std::unique_ptr<ListWriter> (*writer)(const ExportSettings& settings, TextBuffer& out) = nullptr;
  // The files OUT brings with it (the Telemate memo file), which --force must allow too.
  std::vector<std::string> (*companions)(const std::string& out) = nullptr;
  // ... or the dialing directory of a terminal program, which --merge adds to an existing OUT.
  const exporting::PhonebookFormat* phonebook = nullptr;
};

const std::vector<ExportFormatEntry>& ExportFormatTable();

std::unique_ptr<ListWriter> JsonWriter(const ExportSettings& settings, TextBuffer& out);
std::unique_ptr<ListWriter> CsvWriter(const ExportSettings& settings, TextBuffer& out);

// Reads the list whole and checks every record, each damaged one reported. False, with the
// reason on err, when the list cannot be read, or has a damaged record and allow_damaged is
// not set; damaged counts them. The records stay in records, which list points into.
bool LoadExportList(const ExportSettings& settings, bool allow_damaged, std::vector<db::BbsRecord>& records,
                    ExportList& list, size_t& damaged, std::ostream& err);

// An export to a dialing directory: the list checked, OUT read for --merge, the directory
// written beside OUT and renamed over it, the summary on err. The tool's exit code.
int RunPhonebookFormat(const ExportFormatEntry& entry, const ExportSettings& settings, std::ostream& out,
                       std::ostream& err);

// zalvor-db export FORMAT DATABASE OUT [options]; args are those after "export".
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The text of `zalvor-db export --help`.
std::string ExportHelp();
// The words of export for shell completion (cli.h): its formats and each one's options.
std::string ExportWords();

}  // namespace listtool
