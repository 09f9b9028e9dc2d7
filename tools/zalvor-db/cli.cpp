/*
 * Takes one command line from its words to an exit code. RunTool puts a filter in front of err and
 * calls RunCommand, which answers help, version and the word list itself and passes other words to
 * the run function of the table entry with that name. A command can read its words through
 * ReadArguments and report through Report, Fail and UsageError; the filter turns control
 * characters in those messages into visible escapes. Results on out are not filtered.
 */
#include "zalvor-db/cli.h"

#include <optional>
#include <streambuf>

#ifndef ZALVOR_VERSION
// Used when the build defines no version. It has to be a string literal, since --version joins it
// to its neighbours at compile time.
#define ZALVOR_VERSION "0"
#endif

#include "db/list_reader.h"
#include "db/source_values.h"
#include "util/command_line.h"

namespace listtool {

namespace {

constexpr const char* kUsageHead =
    "Usage: zalvor-db COMMAND [ARGUMENTS]\n"
    "\n"
    "The list tool of the Zalvor BBS DataBase: makes, prints and checks list files (RODO_ZEV.DAT).\n"
    "\n"
    "Commands:\n";
constexpr const char* kUsageTail =
    "\n"
    "A DATABASE of '-' is standard input: the list through a pipe, checked as a file is.\n"
    "'zalvor-db COMMAND --help' tells more about a command; 'zalvor-db --version' gives the version.\n"
    "\n"
    "Exit codes: 0 done; 1 a bad source, a damaged or unreadable list, or a file that cannot be\n"
    "written (export: or an OUT that exists); 2 bad arguments; 3 (dump) the list holds bytes that\n"
    "its source cannot express.\n";

// The tool's usage: each command with its arguments and what it does, from the table.
std::string Usage() {
  std::string u = kUsageHead;
  for (const Command* c : Commands()) {
    std::string line = "  " + std::string(c->name) + " " + c->usage;
    // Summaries start 24 characters in. A line of 16 characters gets 8 spaces; one of 22 or more
    // would leave a gap under three, so its summary goes on a line of its own.
    line += line.size() <= 21 ? std::string(24 - line.size(), ' ') : "\n" + std::string(24, ' ');
    for (const char ch : std::string_view(c->summary))
      line += ch == '\n' ? "\n" + std::string(24, ' ') : std::string(1, ch);
    u += line + "\n";
  }
  return u + kUsageTail;
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

}  // namespace

const util::CommandLineRules kRules{true, {"--help", "-h"}, {}};

// The commands, in the order of the usage: each line names the function of its file that
// gives its entry.
#define ZALVOR_COMMANDS(X) \
  X(Build)                 \
  X(Dump)                  \
  X(Check)                 \
  X(Generate)              \
  X(Export)                \
  X(Import)                \
  X(Nodelist)

// The macro turns each name of the list into the address of its entry, such as &BuildCommand().
// Those addresses are kept for the whole run, so an entry function must return an object that
// lives as long. The table is built on the first call and so does not depend on the order in which
// files initialise their globals.
const std::vector<const Command*>& Commands() {
#define ZALVOR_ENTRY(c) &c##Command(),
  static const std::vector<const Command*> commands = {ZALVOR_COMMANDS(ZALVOR_ENTRY)};
#undef ZALVOR_ENTRY
  return commands;
}

// The whole name must match, with case; a shortened name finds nothing.
const Command* FindCommand(std::string_view name) {
  for (const Command* c : Commands())
    if (name == c->name) return c;
  return nullptr;
}

std::optional<int> ReadArguments(const Command& command, const std::vector<std::string>& words, std::ostream& out,
                                 std::ostream& err, util::ParsedCommandLine& line) {
  // The order matters: a fault in the options is reported even beside --help, and --help is
  // answered before the arguments are counted, so it works without them.
  if (const auto fault = util::ReadCommandLine(words, kRules, command.options, line))
    return UsageError(err, command.name, OptionFault(*fault));
  if (line.help) {
    out << command.help();
    return kExitOk;
  }
  const size_t wanted = command.arguments.size();
  if (line.arguments.size() != wanted)
    return UsageError(err, command.name,
                      std::string(command.name) + " takes " + std::to_string(wanted) +
                          (wanted == 1 ? " argument" : " arguments") + ", not " +
                          std::to_string(line.arguments.size()));
  return std::nullopt;
}

std::string Bbses(size_t n) { return std::to_string(n) + (n == 1 ? " BBS" : " BBSes"); }

std::string ListOf(int32_t date) {
  const std::string text = db::FormatListDate(date);
  // A slash in the formatted text is what marks a real date; without one the text is taken as a
  // bare day number.
  return text.find('/') != std::string::npos ? "list of " + text : "list date: day number " + text;
}

bool Load(const std::string& path, db::ListFileContents& file, std::ostream& err) {
  std::string reason;
  if (db::ReadListContents(path, file, reason)) return true;
  Report(err, path, "cannot read: " + reason);
  return false;
}

void Report(std::ostream& err, std::string_view path, std::string_view what) {
  err << kTool << ": " << path << ": " << what << "\n";
}

int Fail(std::ostream& err, std::string_view path, std::string_view what) {
  Report(err, path, what);
  return kExitFailed;
}

void Report(std::ostream& err, std::string_view what) { err << kTool << ": " << what << "\n"; }

int Fail(std::ostream& err, std::string_view what) {
  Report(err, what);
  return kExitFailed;
}

int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
  err << kTool << ": " << message << "\n";
  // With an empty command the hint reads "Try 'zalvor-db --help'.", which suits a fault found
  // before a command is known.
  err << "Try '" << kTool << (command.empty() ? "" : " " + command) << " --help'.\n";
  return kExitUsage;
}

std::string OptionFault(const util::CommandLineError& fault) {
  switch (fault.fault) {
    case util::CommandLineFault::kUnknownOption: return "unknown option '" + fault.option + "'";
    case util::CommandLineFault::kMissingValue: return "option " + fault.option + " needs a value";
    case util::CommandLineFault::kUnwantedValue: return fault.option + " takes no value";
    // Leaves the switch for the longer message below, the one case that reads fault.def; the
    // pointer must be set for it.
    case util::CommandLineFault::kBadNumber: break;
  }
  const util::OptionDef& def = *fault.def;
  // The largest 64-bit limit is shown as a power, not as its twenty digits.
  const std::string top = def.max == UINT64_MAX ? "2^64-1" : std::to_string(def.max);
  return fault.option + " must be a whole number from " + std::to_string(def.min) + " to " + top + ", not '" +
         fault.value + "'";
}

namespace {

// One hex digit for each half of the byte: 0x1B gives \x1B.
void AppendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The messages' stream: what passes through it is shown as Printable shows it. A C1 character
// is two bytes in UTF-8, so a first byte 0xC2 waits for the one after it.
class PrintableBuffer : public std::streambuf {
 public:
  // No put area is set up, so each character written arrives in overflow by itself.
  explicit PrintableBuffer(std::ostream& to) : to_(to) {}
  ~PrintableBuffer() override { Hand(); }
  // Ends the text: a 0xC2 still held has no second byte to wait for and goes out as it is.
  // Clearing the flag keeps the destructor's call from writing it again.
  void Hand() {
    if (pending_c2_) to_.put('\xC2');
    pending_c2_ = false;
    to_.flush();
  }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    const auto b = static_cast<unsigned char>(c);
    std::string piece;
    if (pending_c2_) {
      pending_c2_ = false;
      // The pair is a C1 character: C2 9B comes out as \xC2\x9B, while C2 A9 is an ordinary
      // character and passes unchanged.
      if (b >= 0x80 && b <= 0x9F) {
        AppendEscaped(piece, 0xC2);
        AppendEscaped(piece, b);
        to_ << piece;
        return c;
      }
      // The held byte was not part of a C1 character, so it goes out ahead of the present one.
      piece += '\xC2';
    }
    // After C2 C2 the first is written here and the second is held in its turn.
    if (b == 0xC2) {
      to_ << piece;
      pending_c2_ = true;
      return c;
    }
    // The line end passes, but a tab is escaped, as \x09.
    if ((b < 0x20 && b != '\n') || b == 0x7F) AppendEscaped(piece, b);
    else piece += static_cast<char>(b);
    to_ << piece;
    return c;
  }
  // A held 0xC2 stays back on a flush, since its second byte may still come; Hand releases it at
  // the end.
  int sync() override {
    to_.flush();
    return 0;
  }

 private:
  std::ostream& to_;
  bool pending_c2_ = false;
};

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace

// Follows the same rules as PrintableBuffer, so the two must change together. Text that has been
// through here passes the buffer unchanged, as no character it escapes is left.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A 0xC2 at the very end has no partner and is kept as it is.
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendEscaped(out, b);
      AppendEscaped(out, static_cast<unsigned char>(text[++i]));
    } else if ((b < 0x20 && b != '\n') || b == 0x7F) {
      AppendEscaped(out, b);
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::string CommandWords(const std::string& command, const std::vector<std::string>& arguments) {
  std::string line = "command " + command;
  for (const std::string& a : arguments) line += " " + a;
  return line + "\n";
}

std::string ChoiceWords(const std::string& command, const std::string& choice) {
  return "choice " + command + " " + choice + "\n";
}

std::string OptionWords(const std::string& where, const std::vector<util::OptionDef>& options) {
  std::string lines;
  for (const util::OptionDef& o : options) {
    lines += "option " + where + " " + std::string(o.name);
    // An option that takes a value but has no name for it is listed with the word VALUE.
    if (o.value != util::OptionValue::kNone) lines += " " + std::string(o.value_name.empty() ? "VALUE" : o.value_name);
    lines += "\n";
  }
  return lines;
}

std::string ListWords() {
  std::string words;
  // A command's own words function replaces the default lines entirely, so it has to give its
  // command and option lines as well.
  for (const Command* c : Commands())
    words += c->words ? c->words() : CommandWords(c->name, c->arguments) + OptionWords(c->name, c->options);
  return words;
}

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PrintableBuffer shown(err);
  std::ostream messages(&shown);
  const int rc = RunCommand(args, out, messages);
  // Flushing alone would leave a trailing 0xC2 in the buffer, so Hand follows once the command is
  // done.
  messages.flush();
  shown.Hand();
  return rc;
}

namespace {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A call without words is a usage error, so the text goes to err with exit code 2; when asked
  // for, the same text goes to out with 0.
  if (args.empty()) {
    err << Usage();
    return kExitUsage;
  }
  if (args[0] == "--list-words") {
    out << ListWords();
    return kExitOk;
  }
  if (args[0] == "--version") {
    out << "zalvor-db " ZALVOR_VERSION "\n";
    return kExitOk;
  }
  if (IsHelp(args[0]) || args[0] == "help") {
    // "help export" shows that command's help; a missing or unknown name falls back to the general
    // usage and still exits with 0.
    const Command* c = args.size() > 1 ? FindCommand(args[1]) : nullptr;
    out << (c ? c->help() : Usage());
    return kExitOk;
  }
  const Command* c = FindCommand(args[0]);
  if (!c) return UsageError(err, "", "unknown command '" + args[0] + "'");
  // The command gets its own entry, from which it can read its options and arguments, and the
  // words after its name.
  return c->run(*c, {args.begin() + 1, args.end()}, out, err);
}

}  // namespace

}  // namespace listtool
