// zalvor-db dump: a list file printed as its source.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/list_reader.h"
#include "db/list_source.h"
#include "zalvor-db/cli.h"

namespace listtool {

namespace {

// Prints a list file as the text source it could be built from, and says when that source would
// not give the same file back. Run loads the file, has db::DumpSource make the text and its
// warnings together, and sends the text to out and the warnings to err, so redirected output holds
// the source alone.
const char* const kHelp =
    "Usage: zalvor-db dump DATABASE\n"
    "\n"
    "Prints the source of the list file DATABASE; building that source gives the same file,\n"
    "byte for byte. Where the file holds bytes that a source cannot express (a text's length\n"
    "byte beyond its field, nonzero bytes behind a text or in unread places, a damaged check\n"
    "value, missing records, bytes after the last record), each is named in a # WARNING line of\n"
    "the source and on standard error, and the exit code is 3.\n";

constexpr size_t kMaxErrorsShown = 50;

int Run(const Command& self, const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  util::ParsedCommandLine line;
  if (const std::optional<int> done = ReadArguments(self, words, out, err, line)) return *done;
  const std::string& path = line.arguments[0];
  db::ListFileContents file;
  if (!Load(path, file, err)) return kExitFailed;
  // Must come before DumpSource, which is given only files with a header.
  if (!file.has_header)
    return Fail(err, path, "not a list: " + std::to_string(file.size) + " bytes, fewer than its 88-byte header");
  db::DumpedSource dumped = db::DumpSource(file);
  // The source goes out even when there are warnings; the exit code alone tells a script that it
  // is incomplete.
  out << dumped.text;
  if (dumped.warnings.empty()) return kExitOk;
  // The cap applies to err only: of 53 warnings, 50 are shown and the next report counts the other
  // 3.
  for (size_t i = 0; i < dumped.warnings.size() && i < kMaxErrorsShown; ++i)
    Report(err, path, "warning: " + dumped.warnings[i]);
  if (dumped.warnings.size() > kMaxErrorsShown)
    Report(err, path,
           std::to_string(dumped.warnings.size() - kMaxErrorsShown) +
               " more warnings, each in a # WARNING line of the source");
  Report(err, path, "building this source does not give back the same file");
  return kExitIncomplete;
}

}  // namespace

const Command& DumpCommand() {
  static const Command command{
      .name = "dump",
      .usage = "DATABASE",
      .summary = "print the source of a list file",
      .help = [] { return std::string(kHelp); },
      .options = {},
      .arguments = {"DATABASE"},
      .run = Run,
  };
  return command;
}

}  // namespace listtool
