// zalvor-db check: the header and every record of a list file verified.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "zalvor-db/cli.h"

namespace listtool {

namespace {

// Compares what a list file's header promises with what the file holds, and recomputes each
// record's check value. Run loads the file, names the damaged records, then the missing ones, and
// closes with one summary line whose totals decide the exit code. These findings go to out, while
// a file that cannot be loaded is reported on err.
const char* const kHelp =
    "Usage: zalvor-db check DATABASE\n"
    "\n"
    "Verifies that the 88-byte header is present and that every record it counts is present and\n"
    "carries a matching check value. Each damaged or missing record is reported on a line of its\n"
    "own, by number. The exit code is 0 only when all are good.\n";

int Run(const Command& self, const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  util::ParsedCommandLine line;
  if (const std::optional<int> done = ReadArguments(self, words, out, err, line)) return *done;
  const std::string& path = line.arguments[0];
  db::ListFileContents file;
  if (!Load(path, file, err)) return kExitFailed;
  if (!file.has_header) {
    out << Printable(path) << ": header: missing (the file holds " << file.size << " of its 88 bytes)\n";
    return kExitFailed;
  }
  const uint32_t count = file.header.RecordCount.Get();
  uint32_t damaged = 0;
  // Goes on past a damaged record so that one run names them all; numbers shown count from 1, the
  // index from 0.
  for (uint32_t i = 0; i < file.records.size(); ++i)
    if (file.records[i].CheckValue.Get() != db::RecordCheckValue(file.records[i])) {
      out << Printable(path) << ": record " << i + 1 << ": damaged: its check value does not match\n";
      ++damaged;
    }
  const auto whole = static_cast<uint32_t>(file.records.size());
  // With a header count of 5 and 3 records read, this names records 4 and 5.
  for (uint32_t n = whole + 1; n <= count; ++n) {
    out << Printable(path) << ": record " << n << ": missing";
    // Only the first missing record can be there in part: bytes beyond the size of a list of the
    // whole records belong to it.
    if (n == whole + 1 && file.size > db::ListSize(whole))
      out << " (the file ends inside it)";
    out << "\n";
  }
  // Unsigned, so it depends on the reader never giving more records than the header counts.
  const uint32_t missing = count - whole;
  out << Printable(path) << ": " << count << " records, " << ListOf(file.header.ListDate.Get()) << ": ";
  if (damaged == 0 && missing == 0) {
    out << "all good";
    // Trailing bytes are mentioned but do not change the exit code.
    if (file.trailing > 0) out << " (" << file.trailing << " bytes after the last record are not read)";
    out << "\n";
    return kExitOk;
  }
  out << damaged << " damaged, " << missing << " missing\n";
  return kExitFailed;
}

}  // namespace

const Command& CheckCommand() {
  static const Command command{
      .name = "check",
      .usage = "DATABASE",
      .summary = "verify the header and every record's check value",
      .help = [] { return std::string(kHelp); },
      .options = {},
      .arguments = {"DATABASE"},
      .run = Run,
  };
  return command;
}

}  // namespace listtool
