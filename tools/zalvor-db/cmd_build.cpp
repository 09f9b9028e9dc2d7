// zalvor-db build: a list file made from its source.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/list_format.h"
#include "db/list_source.h"
#include "platform/plain_file.h"
#include "zalvor-db/cli.h"

namespace listtool {

namespace {

// Turns a text source into a binary list file and offers that as the build command. BuildCommand
// hands out Help and Run: Run reads the source whole, parses it, and calls the writer only when
// the parse gave no errors. The help text is fixed but for its last part, which Help makes from
// db::Fields(), so a field added there shows up without a change here.
const char* const kHelp =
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

// The help of build ends with every field and its kind.
std::string Help() {
  std::string h = kHelp;
  h += "\nThe fields of a BBS, in the order of the record:\n";
  // This space and the one that begins each item together indent every line by two; a wrapped line
  // starts the same way.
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
    // Tested before the item is added: with 80 bytes in line, an item of 10 still fits, while one
    // of 11 sends line out first and opens the next. The last line never passes through here, so
    // the return adds it.
    if (line.size() + item.size() > 90) {  // lines within 90 columns
      h += line + "\n";
      line = " ";
    }
    line += item;
  }
  return h + line + "\n";
}

// Limits only what is printed: with 53 errors, 50 are listed, then "3 more errors", and the
// closing line still counts 53.
constexpr size_t kMaxErrorsShown = 50;

int Run(const Command& self, const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  util::ParsedCommandLine line;
  // A value here is the exit code of a call that ends at once. Past this point both arguments are
  // indexed without looking at their number, which relies on ReadArguments.
  if (const std::optional<int> done = ReadArguments(self, words, out, err, line)) return *done;
  const std::string& source = line.arguments[0];
  const std::string& target = line.arguments[1];
  std::string text, reason;
  if (!platform::ReadWholeFile(source, text, reason)) return Fail(err, source, "cannot read: " + reason);
  db::ParsedSource parsed = db::ParseSource(text);
  // Returns before WriteFileWhole is reached, so a source with even one error leaves the target
  // untouched.
  if (!parsed.errors.empty()) {
    for (size_t i = 0; i < parsed.errors.size() && i < kMaxErrorsShown; ++i)
      err << db::FormatError(source, parsed.errors[i]) << "\n";
    if (parsed.errors.size() > kMaxErrorsShown)
      err << source << ": " << parsed.errors.size() - kMaxErrorsShown << " more errors\n";
    err << kTool << ": " << parsed.errors.size() << (parsed.errors.size() == 1 ? " error" : " errors") << "; "
        << target << " is not written\n";
    return kExitFailed;
  }
  if (!platform::WriteFileWhole(target, db::ListBytes(parsed.list), reason))
    return Fail(err, target, "cannot write: " + reason);
  out << Printable(target) << ": " << Bbses(parsed.list.records.size()) << ", " << ListOf(parsed.list.header.ListDate.Get())
      << "\n";
  return kExitOk;
}

}  // namespace

const Command& BuildCommand() {
  // Made on the first call and kept until the program ends, so the reference stays valid for
  // callers.
  static const Command command{
      .name = "build",
      .usage = "SOURCE OUT",
      .summary = "make the list file OUT from the text source SOURCE",
      .help = Help,
      .options = {},
      .arguments = {"SOURCE", "OUT"},
      .run = Run,
  };
  return command;
}

}  // namespace listtool
