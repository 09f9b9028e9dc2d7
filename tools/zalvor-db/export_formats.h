// The formats of `zalvor-db export`: the six of the viewer's conversion menu, byte for byte,
// and the list as JSON and CSV. A format is one entry of ExportFormatTable(); its own options
// are listed there and reach its writer in ExportSettings.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/record.h"
#include "export/output_file.h"
#include "export/phonebook.h"
#include "zalvor-db/list_file.h"

namespace listtool {

// A record of the list as a writer of the whole list gets it.
struct ExportRecord {
  int32_t number;  // from 1, in list order
  const db::BbsRecord* record;
  bool verified;  // its check value matches
};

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
  // ... or a writer of the whole list, read and checked first. A damaged record stops the
  // export before anything is written unless the format takes --keep-going.
  void (*write)(const ExportList& list, const ExportSettings& settings, exporting::OutputFile& out) = nullptr;
  // The files OUT brings with it (the Telemate memo file), which --force must allow too.
  std::vector<std::string> (*companions)(const std::string& out) = nullptr;
  // ... or the dialing directory of a terminal program, which --merge adds to an existing OUT.
  const exporting::PhonebookFormat* phonebook = nullptr;
};

const std::vector<ExportFormatEntry>& ExportFormatTable();

void WriteJson(const ExportList& list, const ExportSettings& settings, exporting::OutputFile& out);
void WriteCsv(const ExportList& list, const ExportSettings& settings, exporting::OutputFile& out);

// Reads the list whole and checks every record, each damaged one reported. False, with the
// reason on err, when the list cannot be read, or has a damaged record and allow_damaged is
// not set; damaged counts them.
bool LoadExportList(const ExportSettings& settings, bool allow_damaged, ListFileContents& file, ExportList& list,
                    size_t& damaged, std::ostream& err);

// An export to a dialing directory: the list checked, OUT read for --merge, the directory
// written beside OUT and renamed over it, the summary on err. The tool's exit code.
int RunPhonebookFormat(const ExportFormatEntry& entry, const ExportSettings& settings, std::ostream& out,
                       std::ostream& err);

// zalvor-db export FORMAT DATABASE OUT [options]; args are those after "export".
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The text of `zalvor-db export --help`.
std::string ExportHelp();

}  // namespace listtool
