// zalvor-db generate: a list of invented BBSes, for tests and measurements.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/list_format.h"
#include "db/list_generator.h"
#include "db/source_values.h"
#include "platform/plain_file.h"
#include "util/command_line.h"
#include "zalvor-db/cli.h"

namespace listtool {

namespace {

const char* const kHelp =
    "Usage: zalvor-db generate COUNT OUT [--seed N] [--date DD/MM/YYYY]\n"
    "\n"
    "Writes a list of COUNT (0 to 65535) invented, varied BBSes to OUT, for tests and\n"
    "measurements. The same seed (default 1) gives the same file. The list's date is 01/03/1996\n"
    "unless --date gives another.\n";

// Fixed rather than today's date, so the same COUNT and seed give the same list on any day. It is
// a Julian day number: 2451545 (01/01/2000) less 1401 days.
constexpr int32_t kDefaultDate = 2450144;  // 01/03/1996

// Checks the arguments before any work, so a bad COUNT or --date leaves through UsageError with
// OUT untouched. The whole list is then built in memory and written in one call, and the summary
// goes to out only after that write succeeded.
int Run(const Command& self, const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  util::ParsedCommandLine line;
  if (const std::optional<int> done = ReadArguments(self, words, out, err, line)) return *done;
  // Indexing needs both words present; ReadArguments must have returned an exit code otherwise.
  const std::string& count_text = line.arguments[0];
  const std::string& target = line.arguments[1];
  // The message below spells the limit out as 65535, so it has to change along with kMaxRecords.
  const std::optional<uint64_t> wanted = util::ParseWholeNumber(count_text, 0, db::kMaxRecords);
  if (!wanted) return UsageError(err, "generate", "COUNT must be a number from 0 to 65535, not '" + count_text + "'");
  const auto count = static_cast<uint32_t>(*wanted);
  const uint64_t seed = line.Number("--seed").value_or(1);
  int32_t date = kDefaultDate;
  if (auto d = line.Value("--date")) {
    auto n = db::ParseListDate(*d);
    // Text with neither / nor . is refused even when ParseListDate takes it: 2450144 ends in a
    // usage error.
    if (!n || d->find_first_of("/.") == std::string::npos)
      return UsageError(err, "generate", "--date must be a date DD/MM/YYYY, not '" + *d + "'");
    date = *n;
  }
  db::ListImage list = db::GenerateList(count, seed, date);
  std::string reason;
  if (!platform::WriteFileWhole(target, db::ListBytes(list), reason)) return Fail(err, target, "cannot write: " + reason);
  out << Printable(target) << ": " << Bbses(count) << ", " << ListOf(date) << ", seed " << seed << "\n";
  return kExitOk;
}

}  // namespace

const Command& GenerateCommand() {
  // Built on the first call and shared by every caller.
  static const Command command{
      .name = "generate",
      .usage = "COUNT OUT [--seed N] [--date DD/MM/YYYY]",
      .summary = "write a list of COUNT invented BBSes",
      .help = [] { return std::string(kHelp); },
      .options = {{"--seed", util::OptionValue::kNumber, "N", "the seed", 0, UINT64_MAX},
                  {"--date", util::OptionValue::kText, "DD/MM/YYYY", "the list's date"}},
      .arguments = {"COUNT", "OUT"},
      .run = Run,
  };
  return command;
}

}  // namespace listtool
