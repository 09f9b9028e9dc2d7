// What the commands of zalvor-db share: the table they stand in (each command's entry in its
// own file, cmd_NAME.cpp), the common reading of their arguments, the one-line reports and the
// exit codes. A new command is its file, with a function returning its entry, and a line in
// the table of cli.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "db/list_reader.h"
#include "util/command_line.h"

namespace listtool {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,      // a bad source, a damaged or unreadable list, a file that cannot be written
  kExitUsage = 2,       // bad arguments
  kExitIncomplete = 3,  // dump: the list holds bytes that its source cannot express
};

inline constexpr const char* kTool = "zalvor-db";

// The tool's one-line reports: "zalvor-db: PATH: what" on err, or "zalvor-db: what" for one
// that names no path first; Fail gives kExitFailed back.
void Report(std::ostream& err, std::string_view path, std::string_view what);
int Fail(std::ostream& err, std::string_view path, std::string_view what);
void Report(std::ostream& err, std::string_view what);
int Fail(std::ostream& err, std::string_view what);
// "zalvor-db: message" and "Try 'zalvor-db COMMAND --help'." on err; kExitUsage back.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);

// One command: its entry in the table that the dispatch looks it up in.
struct Command {
  const char* name;
  const char* usage;    // its arguments and options, after its name, for the tool's usage
  const char* summary;  // what it does, for the tool's usage (lines after the first behind "\n")
  std::string (*help)();  // the text of `zalvor-db NAME --help`
  std::vector<util::OptionDef> options{};   // its options (export's also depend on its format)
  std::vector<std::string> arguments{};      // the names of its arguments, as many as it takes
  // Runs it on the words after its name; a command whose arguments are read as its table says
  // starts with ReadArguments.
  int (*run)(const Command& self, const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
  // Its words for shell completion, where they are more than its arguments and options.
  std::string (*words)() = nullptr;
};

// Every command, in the order of the usage, and the one of a name (nullptr: none).
const std::vector<const Command*>& Commands();
const Command* FindCommand(std::string_view name);
// The entries of the commands' own files.
const Command& BuildCommand();
const Command& DumpCommand();
const Command& CheckCommand();
const Command& GenerateCommand();
const Command& ExportCommand();
const Command& ImportCommand();
const Command& NodelistCommand();
// import nodelist: the nodelist's own import (cmd_nodelist.cpp), on the words after its name.
int RunImportNodelist(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Reads a command's words as its table says: its options, --help (then the help is shown),
// as many arguments as it takes. The exit code when the command is done (help shown, or a
// usage error reported), nothing when it goes on with line.
std::optional<int> ReadArguments(const Command& command, const std::vector<std::string>& words, std::ostream& out,
                                 std::ostream& err, util::ParsedCommandLine& line);

// Pieces of the commands' reports: "48 BBSes", "list of 01/03/1996" (or the day number when it
// is no date of the years 1 to 9999), and a list file read whole (false: reported on err).
std::string Bbses(size_t n);
std::string ListOf(int32_t date);
bool Load(const std::string& path, db::ListFileContents& file, std::ostream& err);

// How the tool reads its command lines: options start with "-", and "--help" or "-h" asks for
// a command's help.
extern const util::CommandLineRules kRules;
// The one line of a fault in the options (after "zalvor-db: ").
std::string OptionFault(const util::CommandLineError& fault);

// A file name as a message shows it: the control characters that a terminal would act on (the
// C0 set but the line end, DEL, and the C1 set written in UTF-8) as \xNN, every other byte as
// it is.
std::string Printable(std::string_view text);

// The words of the tool's command lines, for shell completion ("zalvor-db --list-words"), a
// line each: "command NAME ARGUMENT..." (the names of its arguments), "choice COMMAND WORD"
// (what its first argument may be: a format, an action), "option COMMAND[/CHOICE] --NAME
// [VALUE]" (VALUE where it takes one). Each command gives its own from its tables.
std::string CommandWords(const std::string& command, const std::vector<std::string>& arguments);
std::string ChoiceWords(const std::string& command, const std::string& choice);
std::string OptionWords(const std::string& where, const std::vector<util::OptionDef>& options);
std::string ListWords();

// Runs one command line (without the program's name); results on out, messages on err (their
// control characters shown as Printable shows them).
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace listtool
