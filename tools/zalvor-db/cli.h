// The commands of zalvor-db: build, dump, check and generate.
#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "util/command_line.h"

namespace listtool {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,      // a bad source, a damaged or unreadable list, a file that cannot be written
  kExitUsage = 2,       // bad arguments
  kExitIncomplete = 3,  // dump: the list holds bytes that its source cannot express
};

inline constexpr const char* kTool = "zalvor-db";

// The tool's one-line reports: "zalvor-db: PATH: what" on err; Fail gives kExitFailed back.
void Report(std::ostream& err, std::string_view path, std::string_view what);
int Fail(std::ostream& err, std::string_view path, std::string_view what);
// "zalvor-db: message" and "Try 'zalvor-db COMMAND --help'." on err; kExitUsage back.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);

// zalvor-db export FORMAT DATABASE OUT [options]; args are those after "export".
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The text of `zalvor-db export --help`.
std::string ExportHelp();
// The words of export for shell completion: its formats and each one's options.
std::string ExportWords();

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
std::string OptionWords(const std::string& where, const std::vector<util::OptionSpec>& options);
std::string ListWords();

// Runs one command line (without the program's name); results on out, messages on err (their
// control characters shown as Printable shows them).
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace listtool
