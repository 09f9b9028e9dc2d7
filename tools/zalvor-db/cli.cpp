#include "zalvor-db/cli.h"

#include <optional>
#include <streambuf>

#ifndef ZALVOR_VERSION
#define ZALVOR_VERSION "0"
#endif

#include "db/crc32.h"
#include "util/command_line.h"
#include "db/list_format.h"
#include "db/list_generator.h"
#include "db/list_reader.h"
#include "db/list_source.h"
#include "db/source_values.h"
#include "platform/plain_file.h"
#include "zalvor-db/import.h"
#include "zalvor-db/nodelist_commands.h"

namespace listtool {

namespace {

constexpr size_t kMaxErrorsShown = 50;
constexpr int32_t kDefaultDate = 2450144;  // 01/03/1996

std::string Bbses(size_t n) { return std::to_string(n) + (n == 1 ? " BBS" : " BBSes"); }

// "list of 01/03/1996", or the day number when it is no date of the years 1 to 9999.
std::string ListOf(int32_t date) {
  const std::string text = db::FormatListDate(date);
  return text.find('/') != std::string::npos ? "list of " + text : "list date: day number " + text;
}

const char* const kUsage =
    "Usage: zalvor-db COMMAND [ARGUMENTS]\n"
    "\n"
    "The list tool of the Zalvor BBS DataBase: makes, prints and checks list files (RODO_ZEV.DAT).\n"
    "\n"
    "Commands:\n"
    "  build SOURCE OUT      make the list file OUT from the text source SOURCE\n"
    "  dump DATABASE         print the source of a list file\n"
    "  check DATABASE        verify the header and every record's check value\n"
    "  generate COUNT OUT [--seed N] [--date DD/MM/YYYY]\n"
    "                        write a list of COUNT invented BBSes\n"
    "  export FORMAT DATABASE OUT [--force] [options]\n"
    "                        convert a list: the viewer's six formats, json or csv\n"
    "  import FORMAT FILE OUT [--force] [--cut] [--ignore-unknown] [--date DD/MM/YYYY]\n"
    "                        make a list from json, csv, a terminal program's phone book or\n"
    "                        a FidoNet nodelist (import nodelist --help)\n"
    "  nodelist apply OLD NODEDIFF NEW [--force]\n"
    "                        this week's nodelist from last week's and its NODEDIFF\n"
    "\n"
    "A DATABASE of '-' is standard input: the list through a pipe, checked as a file is.\n"
    "'zalvor-db COMMAND --help' tells more about a command; 'zalvor-db --version' gives the version.\n"
    "\n"
    "Exit codes: 0 done; 1 a bad source, a damaged or unreadable list, or a file that cannot be\n"
    "written (export: or an OUT that exists); 2 bad arguments; 3 (dump) the list holds bytes that\n"
    "its source cannot express.\n";

const char* const kBuildHelp =
    "Usage: zalvor-db build SOURCE OUT\n"
    "\n"
    "Makes the list file OUT from SOURCE, a UTF-8 text:\n"
    "\n"
    "  ListDate: 01/03/1996        the header: the list's date, DD/MM/YYYY\n"
    "  [BBS]                       each BBS starts at a line [BBS]\n"
    "  Name: Северная Звезда       then its fields, one per line: Field: value\n"
    "  WorkDays: Пн-Пт Сб\n"
    "  WorkStart: 22:00\n"
    "\n"
    "Blank lines and lines starting with # are passed over. A value is taken without the spaces\n"
    "around it; in double quotes it keeps everything between them. Fields left out are empty or\n"
    "zero. Texts are stored in code page 866, character by character. Working days: Пн Вт Ср Чт\n"
    "Пт Сб Вс (or Сp with a Latin p, or Mon..Sun), ranges such as Пн-Пт, or a byte such as 0x80.\n"
    "Hours: HH:MM from 00:00 to 24:00 (or a minute count such as 0x05A0). Speeds: whole numbers.\n"
    "Flags: yes or no (or a byte value 0 to 255).\n"
    "\n"
    "Every error is reported with its line and field, and then nothing is written: OUT appears\n"
    "whole or not at all, and an existing OUT stays as it was.\n";

const char* const kDumpHelp =
    "Usage: zalvor-db dump DATABASE\n"
    "\n"
    "Prints the source of the list file DATABASE; building that source gives the same file,\n"
    "byte for byte. Where the file holds bytes that a source cannot express (a text's length\n"
    "byte beyond its field, nonzero bytes behind a text or in unread places, a damaged check\n"
    "value, missing records, bytes after the last record), each is named in a # WARNING line of\n"
    "the source and on standard error, and the exit code is 3.\n";

const char* const kCheckHelp =
    "Usage: zalvor-db check DATABASE\n"
    "\n"
    "Verifies that the 88-byte header is present and that every record it counts is present and\n"
    "carries a matching check value. Each damaged or missing record is reported on a line of its\n"
    "own, by number. The exit code is 0 only when all are good.\n";

const char* const kGenerateHelp =
    "Usage: zalvor-db generate COUNT OUT [--seed N] [--date DD/MM/YYYY]\n"
    "\n"
    "Writes a list of COUNT (0 to 65535) invented, varied BBSes to OUT, for tests and\n"
    "measurements. The same seed (default 1) gives the same file. The list's date is 01/03/1996\n"
    "unless --date gives another.\n";

struct Command {
  const char* name;
  const char* help;
  size_t positionals;
  std::vector<util::OptionSpec> options;
  std::vector<std::string> arguments;  // their names, for shell completion
};

const std::vector<Command> kCommands = {
    {"build", kBuildHelp, 2, {}, {"SOURCE", "OUT"}},
    {"dump", kDumpHelp, 1, {}, {"DATABASE"}},
    {"check", kCheckHelp, 1, {}, {"DATABASE"}},
    {"generate", kGenerateHelp, 2,
     {{"--seed", util::OptionValue::kNumber, "N", "the seed", 0, UINT64_MAX},
      {"--date", util::OptionValue::kText, "DD/MM/YYYY", "the list's date"}},
     {"COUNT", "OUT"}},
};

struct Parsed {
  std::vector<std::string> positionals;
  util::ParsedCommandLine line;
  std::optional<std::string> Option(const std::string& name) const { return line.Value(name); }
};


int Build(const Parsed& p, std::ostream& out, std::ostream& err) {
  const std::string& source = p.positionals[0];
  const std::string& target = p.positionals[1];
  std::string text, reason;
  if (!platform::ReadWholeFile(source, text, reason)) {
    err << kTool << ": " << source << ": cannot read: " << reason << "\n";
    return kExitFailed;
  }
  db::ParsedSource parsed = db::ParseSource(text);
  if (!parsed.errors.empty()) {
    for (size_t i = 0; i < parsed.errors.size() && i < kMaxErrorsShown; ++i)
      err << db::FormatError(source, parsed.errors[i]) << "\n";
    if (parsed.errors.size() > kMaxErrorsShown)
      err << source << ": " << parsed.errors.size() - kMaxErrorsShown << " more errors\n";
    err << kTool << ": " << parsed.errors.size() << (parsed.errors.size() == 1 ? " error" : " errors") << "; "
        << target << " is not written\n";
    return kExitFailed;
  }
  if (!platform::WriteFileWhole(target, db::ListBytes(parsed.list), reason)) {
    err << kTool << ": " << target << ": cannot write: " << reason << "\n";
    return kExitFailed;
  }
  out << Printable(target) << ": " << Bbses(parsed.list.records.size()) << ", " << ListOf(parsed.list.header.ListDate.Get())
      << "\n";
  return kExitOk;
}

bool Load(const std::string& path, db::ListFileContents& file, std::ostream& err) {
  std::string reason;
  if (db::ReadListContents(path, file, reason)) return true;
  err << kTool << ": " << path << ": cannot read: " << reason << "\n";
  return false;
}

int Dump(const Parsed& p, std::ostream& out, std::ostream& err) {
  const std::string& path = p.positionals[0];
  db::ListFileContents file;
  if (!Load(path, file, err)) return kExitFailed;
  if (!file.has_header) {
    err << kTool << ": " << path << ": not a list: " << file.size << " bytes, fewer than its 88-byte header\n";
    return kExitFailed;
  }
  db::DumpedSource dumped = db::DumpSource(file);
  out << dumped.text;
  if (dumped.warnings.empty()) return kExitOk;
  for (size_t i = 0; i < dumped.warnings.size() && i < kMaxErrorsShown; ++i)
    err << kTool << ": " << path << ": warning: " << dumped.warnings[i] << "\n";
  if (dumped.warnings.size() > kMaxErrorsShown)
    err << kTool << ": " << path << ": " << dumped.warnings.size() - kMaxErrorsShown
        << " more warnings, each in a # WARNING line of the source\n";
  err << kTool << ": " << path << ": building this source does not give back the same file\n";
  return kExitIncomplete;
}

int Check(const Parsed& p, std::ostream& out, std::ostream& err) {
  const std::string& path = p.positionals[0];
  db::ListFileContents file;
  if (!Load(path, file, err)) return kExitFailed;
  if (!file.has_header) {
    out << Printable(path) << ": header: missing (the file holds " << file.size << " of its 88 bytes)\n";
    return kExitFailed;
  }
  const uint32_t count = file.header.RecordCount.Get();
  uint32_t damaged = 0;
  for (uint32_t i = 0; i < file.records.size(); ++i)
    if (file.records[i].CheckValue.Get() != db::RecordCheckValue(file.records[i])) {
      out << Printable(path) << ": record " << i + 1 << ": damaged: its check value does not match\n";
      ++damaged;
    }
  const auto whole = static_cast<uint32_t>(file.records.size());
  for (uint32_t n = whole + 1; n <= count; ++n) {
    out << Printable(path) << ": record " << n << ": missing";
    if (n == whole + 1 && file.size > db::ListSize(whole))
      out << " (the file ends inside it)";
    out << "\n";
  }
  const uint32_t missing = count - whole;
  out << Printable(path) << ": " << count << " records, " << ListOf(file.header.ListDate.Get()) << ": ";
  if (damaged == 0 && missing == 0) {
    out << "all good";
    if (file.trailing > 0) out << " (" << file.trailing << " bytes after the last record are not read)";
    out << "\n";
    return kExitOk;
  }
  out << damaged << " damaged, " << missing << " missing\n";
  return kExitFailed;
}

int Generate(const Parsed& p, std::ostream& out, std::ostream& err) {
  const std::string& count_text = p.positionals[0];
  const std::string& target = p.positionals[1];
  const std::optional<uint64_t> wanted = util::ParseWholeNumber(count_text, 0, db::kMaxRecords);
  if (!wanted) return UsageError(err, "generate", "COUNT must be a number from 0 to 65535, not '" + count_text + "'");
  const auto count = static_cast<uint32_t>(*wanted);
  const uint64_t seed = p.line.Number("--seed").value_or(1);
  int32_t date = kDefaultDate;
  if (auto d = p.Option("--date")) {
    auto n = db::ParseListDate(*d);
    if (!n || d->find_first_of("/.") == std::string::npos)
      return UsageError(err, "generate", "--date must be a date DD/MM/YYYY, not '" + *d + "'");
    date = *n;
  }
  db::ListImage list = db::GenerateList(count, seed, date);
  std::string reason;
  if (!platform::WriteFileWhole(target, db::ListBytes(list), reason)) {
    err << kTool << ": " << target << ": cannot write: " << reason << "\n";
    return kExitFailed;
  }
  out << Printable(target) << ": " << Bbses(count) << ", " << ListOf(date) << ", seed " << seed << "\n";
  return kExitOk;
}

// A command's help; that of build ends with every field and its kind.
void PrintHelp(const Command& c, std::ostream& out) {
  out << c.help;
  if (std::string(c.name) != "build") return;
  out << "\nThe fields of a BBS, in the order of the record:\n";
  std::string line = " ";
  for (const auto& f : db::Fields()) {
    std::string item = " " + std::string(f.name) + " (";
    switch (f.kind) {
      case db::FieldKind::kText: item += "text " + std::to_string(f.capacity); break;
      case db::FieldKind::kDays: item += "days"; break;
      case db::FieldKind::kSpeed: item += "number"; break;
      case db::FieldKind::kMinutes: item += "hours"; break;
      case db::FieldKind::kFlag: item += "flag"; break;
    }
    item += ")";
    if (line.size() + item.size() > 90) {  // lines within 90 columns
      out << line << "\n";
      line = " ";
    }
    line += item;
  }
  out << line << "\n";
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

}  // namespace

const util::CommandLineRules kRules{true, {"--help", "-h"}, {}};

void Report(std::ostream& err, std::string_view path, std::string_view what) {
  err << kTool << ": " << path << ": " << what << "\n";
}

int Fail(std::ostream& err, std::string_view path, std::string_view what) {
  Report(err, path, what);
  return kExitFailed;
}

int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
  err << kTool << ": " << message << "\n";
  err << "Try '" << kTool << (command.empty() ? "" : " " + command) << " --help'.\n";
  return kExitUsage;
}

std::string OptionFault(const util::CommandLineError& fault) {
  switch (fault.fault) {
    case util::CommandLineFault::kUnknownOption: return "unknown option '" + fault.option + "'";
    case util::CommandLineFault::kMissingValue: return "option " + fault.option + " needs a value";
    case util::CommandLineFault::kUnwantedValue: return fault.option + " takes no value";
    case util::CommandLineFault::kBadNumber: break;
  }
  const util::OptionSpec& spec = *fault.spec;
  const std::string top = spec.max == UINT64_MAX ? "2^64-1" : std::to_string(spec.max);
  return fault.option + " must be a whole number from " + std::to_string(spec.min) + " to " + top + ", not '" +
         fault.value + "'";
}

namespace {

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
  explicit PrintableBuffer(std::ostream& to) : to_(to) {}
  ~PrintableBuffer() override { Hand(); }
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
      if (b >= 0x80 && b <= 0x9F) {
        AppendEscaped(piece, 0xC2);
        AppendEscaped(piece, b);
        to_ << piece;
        return c;
      }
      piece += '\xC2';
    }
    if (b == 0xC2) {
      to_ << piece;
      pending_c2_ = true;
      return c;
    }
    if ((b < 0x20 && b != '\n') || b == 0x7F) AppendEscaped(piece, b);
    else piece += static_cast<char>(b);
    to_ << piece;
    return c;
  }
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

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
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

std::string OptionWords(const std::string& where, const std::vector<util::OptionSpec>& options) {
  std::string lines;
  for (const util::OptionSpec& o : options) {
    lines += "option " + where + " " + std::string(o.name);
    if (o.value != util::OptionValue::kNone) lines += " " + std::string(o.value_name.empty() ? "VALUE" : o.value_name);
    lines += "\n";
  }
  return lines;
}

std::string ListWords() {
  std::string words;
  for (const Command& c : kCommands) words += CommandWords(c.name, c.arguments) + OptionWords(c.name, c.options);
  return words + ExportWords() + ImportWords() + NodelistWords();
}

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PrintableBuffer shown(err);
  std::ostream messages(&shown);
  const int rc = RunCommand(args, out, messages);
  messages.flush();
  shown.Hand();
  return rc;
}

namespace {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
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
    if (args.size() > 1 && args[1] == "export") {
      out << ExportHelp();
      return kExitOk;
    }
    if (args.size() > 1 && (args[1] == "import" || args[1] == "nodelist")) {
      out << (args[1] == "import" ? ImportHelp() : NodelistHelp());
      return kExitOk;
    }
    if (args.size() > 1)
      for (const auto& c : kCommands)
        if (args[1] == c.name) {
          PrintHelp(c, out);
          return kExitOk;
        }
    out << kUsage;
    return kExitOk;
  }
  // export parses its own arguments: its options depend on the format.
  if (args[0] == "export") return RunExport(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  if (args[0] == "import") return RunImport(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  if (args[0] == "nodelist") return RunNodelist(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  const Command* cmd = nullptr;
  for (const auto& c : kCommands)
    if (args[0] == c.name) cmd = &c;
  if (!cmd) return UsageError(err, "", "unknown command '" + args[0] + "'");

  Parsed p;
  if (const auto fault = util::ReadCommandLine({args.begin() + 1, args.end()}, kRules, cmd->options, p.line))
    return UsageError(err, cmd->name, OptionFault(*fault));
  if (p.line.help) {
    PrintHelp(*cmd, out);
    return kExitOk;
  }
  p.positionals = p.line.arguments;
  if (p.positionals.size() != cmd->positionals)
    return UsageError(err, cmd->name,
                      std::string(cmd->name) + " takes " + std::to_string(cmd->positionals) +
                          (cmd->positionals == 1 ? " argument" : " arguments") + ", not " +
                          std::to_string(p.positionals.size()));

  const std::string name = cmd->name;
  if (name == "build") return Build(p, out, err);
  if (name == "dump") return Dump(p, out, err);
  if (name == "check") return Check(p, out, err);
  return Generate(p, out, err);
}

}  // namespace

}  // namespace listtool
