/*
 * Turns the command line into an Options value and holds the help and version texts. ParseOptions
 * copies the words, has util::ReadCommandLine sort them by the table from Defs, then works in
 * stages: faults, help and version, the text options, the nodelist's options. A wrong command line
 * is returned as kError with its message, not thrown, so the caller has to look at action before
 * it uses the other fields.
 */
#include "app/options.h"

#include <string_view>
#include <vector>

#include "formats/nodelist_hours.h"
#include "util/command_line.h"

#ifndef ZALVOR_VERSION
// A build that defines this must give a quoted literal, because VersionText joins it to its
// neighbours at compile time.
#define ZALVOR_VERSION "0"
#endif

namespace app {

namespace {

// The table and the look-ups in ParseOptions share these names, so the two cannot drift apart.
constexpr std::string_view kList = "--list", kConfigFile = "--config-file", kCharset = "--charset",
                           kDialWith = "--dial-with";

// Each takes a value, which may not be empty; then those of a nodelist's import.
const std::vector<util::OptionDef>& Defs() {
  static const std::vector<util::OptionDef> defs = [] {
    std::vector<util::OptionDef> s = {
        {kList, util::OptionValue::kText, "FILE", "", 0, 0, false},
        {kConfigFile, util::OptionValue::kText, "FILE", "", 0, 0, false},
        {kCharset, util::OptionValue::kText, "NAME", "", 0, 0, false},
        {kDialWith, util::OptionValue::kText, "COMMAND", "", 0, 0, false},
    };
    // The import's own definitions are appended, so the parser accepts them without a second list
    // of them here.
    for (const util::OptionDef& o : formats::nodelist::ImportOptionDefs()) s.push_back(o);
    return s;
  }();
  return defs;
}

// Starts from a fresh Options, so nothing taken from the line before the fault goes out with the
// error.
Options Error(std::string message) {
  Options o;
  o.action = Options::Action::kError;
  o.error = std::move(message);
  return o;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  std::vector<std::string> words;
  // Starts at 1 to pass over the program's name; the null test ends the loop early if argc counts
  // too far.
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) words.emplace_back(argv[i]);
  const util::CommandLineRules rules{false, {"--help"}, {"--version"}};
  util::ParsedCommandLine line;
  if (const auto fault = util::ReadCommandLine(words, rules, Defs(), line)) {
    if (fault->fault == util::CommandLineFault::kUnknownOption)
      return Error("unknown option '" + fault->option + "'");
    if (fault->fault == util::CommandLineFault::kBadNumber)
      return Error("option '" + fault->option + "' must be a whole number from " +
                   std::to_string(fault->def->min) + " to " + std::to_string(fault->def->max) +
                   ", not '" + fault->value + "'");
    // Whatever the two tests above did not catch is reported as a missing value; a further kind of
    // fault would need its own test before this line.
    return Error("option '" + fault->option + "' needs a value");
  }
  Options o;
  // Version is set after help, so a line with both ends up as kVersion.
  if (line.help) o.action = Options::Action::kHelp;
  if (line.version) o.action = Options::Action::kVersion;
  // Help and version leave here, so a value that TakeImportOptions would refuse does not keep them
  // from being shown.
  if (o.action != Options::Action::kRun) return o;
  o.list = line.Value(kList).value_or("");
  o.settings_file = line.Value(kConfigFile).value_or("");
  o.charset = line.Value(kCharset).value_or("");
  o.dial_with = line.Value(kDialWith).value_or("");
  // The local offset goes in first so that a given --utc-offset can replace it; set afterwards, it
  // would overwrite the user's value.
  o.nodelist.utc_offset = formats::nodelist::LocalUtcOffset();
  bool offset_given = false;
  if (const auto fault = formats::nodelist::TakeImportOptions(line, o.nodelist, offset_given))
    return Error(*fault);
  // The offset is filled in either way, so o.nodelist cannot show whether the user gave an import
  // option; the names can. "--list X" leaves the flag false, and adding "--zone 2" turns it true.
  for (const auto& option : line.options)
    o.nodelist_options = o.nodelist_options || formats::nodelist::IsImportOptionName(option.first);
  o.args = std::move(line.arguments);
  return o;
}

// Written by hand, not made from Defs(), so an option added there has to be described here too.
std::string UsageText() {
  return "Usage: zalvor [OPTION]... [CONFIG]\n"
         "\n"
         "The Zalvor BBS DataBase viewer and converter: shows the list of bulletin-board systems\n"
         "full-screen on the terminal, converts it for DOS terminal programs, and hands a BBS's\n"
         "dial command to standard output, for cmd=$(zalvor).\n"
         "\n"
         "  CONFIG                run the configuration wizard even though settings exist\n"
         "  --list FILE           open the list FILE instead of looking for RODO_ZEV.DAT\n"
         "  --config-file FILE    keep the settings in FILE instead of the usual place\n"
         "  --charset NAME        draw and read keys in the character set NAME (KOI8-R, CP866,\n"
         "                        CP1251, UTF-8, ...) instead of the one the locale names\n"
         "  --dial-with COMMAND   who dials the BBS when the viewer ends: stdout (the dial\n"
         "                        command on standard output), tty (typed into the terminal),\n"
         "                        or a command line of minicom, qodem or syncterm, run to\n"
         "                        dial it (also $ZALVOR_DIAL_WITH)\n"
         "  --utc-offset ±HH:MM   a nodelist as the list (--list NODELIST.122, plain or zipped):\n"
         "                        the offset from UTC of its hours (default: the local time's)\n"
         "  --zone Z, --region R, --net N\n"
         "                        a nodelist as the list: keep only that part of it (each\n"
         "                        may be given again)\n"
         "  --help                show this text and end\n"
         "  --version             show the version and end\n"
         "\n"
         "The list RODO_ZEV.DAT is looked for beside the program, then in $XDG_DATA_HOME/zalvor\n"
         "and in zalvor/ under each folder of $XDG_DATA_DIRS. The settings (zalvor.CFG) are kept\n"
         "beside the program when the list is there and that folder can be written, else in\n"
         "$XDG_CONFIG_HOME/zalvor.\n"
         "\n"
         "Exit codes: 0 done; 1 a damaged record; 2 no list, no terminal or a bad option;\n"
         "N a run-time I/O error N; 128+N the signal N.\n";
}

std::string VersionText() { return "zalvor " ZALVOR_VERSION "\n"; }

}  // namespace app
