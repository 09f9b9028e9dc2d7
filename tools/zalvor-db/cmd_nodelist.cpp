// zalvor-db's FidoNet commands: `import nodelist NODELIST OUT`, a list made from a nodelist,
// and `nodelist apply OLD NODEDIFF NEW`, this week's nodelist from last week's.
#include <algorithm>
#include <optional>

#include "formats/nodediff.h"
#include "formats/nodelist_file.h"
#include "formats/nodelist_hours.h"
#include "formats/nodelist_import.h"
#include "formats/registry.h"
#include "platform/folders.h"
#include "platform/plain_file.h"
#include "util/dates.h"
#include "zalvor-db/cli.h"

namespace listtool {

namespace {

namespace nl = formats::nodelist;

// Shared by RunNodelist's parsing and NodelistWords, so the two cannot differ. RunImportNodelist
// takes its options from formats::NodelistImport() instead.
const util::OptionDef kForce = {"--force", util::OptionValue::kNone, "", "replace OUT when it exists"};

// Only exactly 1 takes the singular; 0 reads as "0 records".
std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string ListOf(int32_t date) {
  const util::Date d = util::DayNumberToDate(date);
  return "list of " + util::DateText(d.month, d.day, d.year);
}

// OUT is a user's list: it is replaced only when asked.
bool Refused(const std::string& target, bool force, std::ostream& err) {
  // With --force the disk is not asked at all. A true result means the refusal is already
  // reported, so the caller only returns its exit code.
  if (force || !platform::FileExists(target)) return false;
  Report(err, target + " exists; --force replaces it");
  return true;
}

// Called only once the list is in place. It reports the target's records first, then the source's
// lines by keyword, then the CRC and the offset used for the hours.
void Summary(const std::string& source, const std::string& target, const nl::ImportOptions& o, bool offset_given,
             const nl::ImportSummary& s, std::ostream& err) {
  Report(err, target, Count(s.records, "record", "records") + " written, " + ListOf(s.date));
  // Sums every keyword's lines, the Down ones included, though those give no record. With 3 lines
  // of one keyword and 2 of Down it says 5 data lines, the 2 marked as left out.
  uint32_t data = 0;
  std::string kinds;
  // The index doubles as the Keyword value, so s.lines must be laid out in the enum's order, from
  // 0 to kKeywords - 1.
  for (size_t k = 0; k < nl::kKeywords; ++k) {
    data += s.lines[k];
    if (s.lines[k] == 0) continue;
    kinds += kinds.empty() ? "" : ", ";
    kinds += std::to_string(s.lines[k]) + " " + std::string(nl::KeywordName(static_cast<nl::Keyword>(k)));
    if (static_cast<nl::Keyword>(k) == nl::Keyword::kDown) kinds += " (left out)";
  }
  std::string lines = Count(data, "data line", "data lines");
  // Empty when every count is zero; the text is then "0 data lines" with no colon after it.
  if (!kinds.empty()) lines += ": " + kinds;
  lines += "; " + Count(s.comment_lines, "comment line", "comment lines");
  if (s.left_aside > 0) lines += "; " + Count(s.left_aside, "data line", "data lines") + " outside the parts asked for";
  Report(err, source, lines);
  std::string crc = "CRC " + nl::CrcText(s.computed_crc);
  // Presence is tested first because the next branches dereference stated_crc. RunImportNodelist
  // returns on a CRC failure before it gets here, which is why the last branch can name --no-crc
  // as the reason a differing CRC was let through.
  if (!s.stated_crc) crc += " (its first line names none)";
  else if (*s.stated_crc == s.computed_crc) crc += ", as its first line says";
  else crc += ", its first line says " + nl::CrcText(*s.stated_crc) + " (--no-crc)";
  // The default offset is the one in force at the time of the run, not at the nodelist's date.
  // Where summer time applies, the same nodelist imported in July and in January can get hours an
  // hour apart, so the summary says when no offset was given.
  crc += "; hours at UTC" + nl::UtcOffsetText(o.utc_offset) + (offset_given ? "" : " (the local time's offset now)");
  Report(err, source, crc);
}

// Written out by hand, unlike ImportHelp, which builds its option lines from the table. A change
// to NodelistImport().options has to be repeated here.
std::string ImportNodelistHelp() {
  return "Usage: zalvor-db import nodelist NODELIST OUT [--force] [--no-crc] [--utc-offset ±HH:MM]\n"
         "                                  [--zone Z] [--region R] [--net N]\n"
         "\n"
         "Makes the list file OUT from a FidoNet nodelist (NODELIST.122, or the ZIP archive\n"
         "NODELIST.Z22 holding it): one record for each of its nodes that is not Down, in its order.\n"
         "\n"
         "  --force               replace OUT when it exists\n"
         "  --no-crc              import a nodelist whose CRC does not match its first line\n"
         "  --utc-offset ±HH:MM   the offset from UTC of the list's hours (default: the local\n"
         "                        time's offset now)\n"
         "  --zone Z, --region R, --net N\n"
         "                        keep that part of the nodelist (each may be given again; of\n"
         "                        several kinds, an entry must be in one of each kind given)\n"
         "\n"
         "A record's fields: Name, Location and SysOpName from their fields (\"_\" as a space);\n"
         "NetAddress zone:net/node; Phone the phone field when it is a phone number of at most 20\n"
         "characters; MaxSpeed the baud rate; Modem the modem flags; IsPublic no for Pvt and LO;\n"
         "ExtraInfo the keyword, the Internet flags with their hosts and ports, MO, an Internet or\n"
         "longer phone and the other flags. Every day the node's hours: CM all day, else its T\n"
         "flag, else its zone's mail hour; MailTime the zone's mail hour (ZMH); FreqTime the hours\n"
         "when a file-request flag (XA XB XC XP XR XW XX) is set.\n"
         "\n"
         "A syntax error names its line, a CRC that does not match its first line is refused, and\n"
         "then nothing is written. A summary goes to standard error.\n"
         "\n"
         "Exit codes: 0 done; 1 a bad nodelist, one that cannot be read, an OUT that exists or\n"
         "cannot be written; 2 bad arguments.\n";
}

std::string NodelistHelp() {
  return "Usage: zalvor-db nodelist apply OLD NODEDIFF NEW [--force]\n"
         "\n"
         "Applies NODEDIFF (its commands Ann add, Cnn copy, Dnn delete) to the nodelist OLD and\n"
         "writes this week's nodelist to NEW, every line ending in CR LF, then 0x1A. The diff's\n"
         "first line must be OLD's first line, and the new list's CRC the one its first line\n"
         "names; any mismatch is refused with its line, and NEW is not written. OLD and NODEDIFF\n"
         "may be ZIP archives (NODELIST.Z15, NODEDIFF.Z22). An existing NEW is replaced only with\n"
         "--force.\n"
         "\n"
         "Exit codes: 0 done; 1 a mismatch, a file that cannot be read or written; 2 bad arguments.\n";
}

std::string NodelistWords() {
  return CommandWords("nodelist", {"ACTION", "OLD", "NODEDIFF", "NEW"}) + ChoiceWords("nodelist", "apply") +
         OptionWords("nodelist", {kForce});
}

}  // namespace

// RunImport hands over here when the format it finds has no read function. It has already dropped
// the FORMAT word, so args starts at NODELIST. All checks of the arguments and of an existing OUT
// come before the nodelist is read.
int RunImportNodelist(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::vector<util::OptionDef>& defs = formats::NodelistImport().options;
  util::ParsedCommandLine line;
  if (const auto fault = util::ReadCommandLine(args, kRules, defs, line))
    return UsageError(err, "import nodelist", OptionFault(*fault));
  // Tested before the arguments are counted, so --help works without NODELIST and OUT. A fault in
  // the options still wins over it.
  if (line.help) {
    out << ImportNodelistHelp();
    return kExitOk;
  }
  const std::vector<std::string>& a = line.arguments;
  if (a.size() != 2)
    return UsageError(err, "import nodelist",
                      "import nodelist takes NODELIST OUT, not " + Count(a.size(), "argument", "arguments"));
  nl::ImportOptions options;
  // The default has to be set before TakeImportOptions runs; set afterwards, it would overwrite
  // the offset from --utc-offset.
  options.utc_offset = nl::LocalUtcOffset();
  options.check_crc = !line.Has("--no-crc");
  bool offset_given = false;
  if (auto fault = nl::TakeImportOptions(line, options, offset_given))
    return UsageError(err, "import nodelist", *fault);
  const std::string& source = a[0];
  const std::string& target = a[1];
  if (target == "-") return UsageError(err, "import nodelist", "OUT is a list file; it cannot be standard output");
  if (Refused(target, line.Has("--force"), err)) return kExitFailed;

  std::string text, reason;
  if (!nl::ReadNodelistFile(source, text, reason)) return Fail(err, source, "cannot read: " + reason);
  nl::ImportResult r;
  // Two results come back: r.failure tells what is wrong with the nodelist, while the returned
  // bool and reason tell about the writing. The failure is looked at first, and only without one
  // is a false result reported as "cannot write".
  const bool written = nl::ImportList(target, text, options, r, reason);
  const nl::ImportSummary& s = r.summary;
  // Each case prints only the detail. The shared check after the switch adds that OUT is not
  // written and gives the exit code, so a new failure kind without a case would still end in
  // failure, but unexplained.
  switch (r.failure) {
    case nl::ImportFailure::kNone: break;
    case nl::ImportFailure::kSyntax:
    case nl::ImportFailure::kNoDate: err << source << ":" << r.error.line << ": " << r.error.message << "\n"; break;
    case nl::ImportFailure::kNoCrc:
      Report(err, source, "its first line names no CRC (--no-crc imports it all the same)");
      break;
    case nl::ImportFailure::kCrcMismatch:
      // Dereferences stated_crc without a test: this case relies on the first line having named a
      // CRC, its absence being kNoCrc.
      Report(err, source,
             "CRC " + nl::CrcText(*s.stated_crc) + " in its first line, " + nl::CrcText(s.computed_crc) +
                 " computed (--no-crc imports it all the same)");
      break;
    case nl::ImportFailure::kTooMany:
      Report(err, source,
             std::to_string(s.records) + " records, more than a list holds (" + std::to_string(nl::kMaxListRecords) +
                 "); --zone, --region or --net keep a part of it");
      break;
  }
  if (r.failure != nl::ImportFailure::kNone) return Fail(err, target + " is not written");
  if (!written) return Fail(err, target, "cannot write: " + reason);
  Summary(source, target, options, offset_given, s, err);
  return kExitOk;
}

namespace {

// Reads both inputs whole, applies the diff in memory and writes NEW last, so a mismatch leaves an
// existing NEW as it was.
int RunNodelist(const Command&, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  util::ParsedCommandLine line;
  if (const auto fault = util::ReadCommandLine(args, kRules, {kForce}, line))
    return UsageError(err, "nodelist", OptionFault(*fault));
  // With no words at all the help goes to err with the usage code; with --help it goes to out as
  // success. A lone --force passes this test and is caught below as an unknown command ''.
  if (line.help || args.empty()) {
    (line.help ? out : err) << NodelistHelp();
    return line.help ? kExitOk : kExitUsage;
  }
  const std::vector<std::string>& a = line.arguments;
  if (a.empty() || a[0] != "apply")
    return UsageError(err, "nodelist", "unknown nodelist command '" + (a.empty() ? "" : a[0]) + "'");
  // The count includes the word apply, so the message takes one off: "apply OLD NEW" has size 3
  // and is reported as 2 arguments.
  if (a.size() != 4)
    return UsageError(err, "nodelist",
                      "nodelist apply takes OLD NODEDIFF NEW, not " + Count(a.size() - 1, "argument", "arguments"));
  const std::string& old_path = a[1];
  const std::string& diff_path = a[2];
  const std::string& target = a[3];
  if (Refused(target, line.Has("--force"), err)) return kExitFailed;
  // The loop goes over pointers because the elements of an initializer list are const copies;
  // through them the reads fill these two strings. It stops at the first file that cannot be read.
  std::string old_text, diff_text, reason;
  for (const auto& [path, text] : {std::pair{&old_path, &old_text}, std::pair{&diff_path, &diff_text}})
    if (!nl::ReadNodelistFile(*path, *text, reason)) return Fail(err, *path, "cannot read: " + reason);
  const nl::DiffResult r = nl::ApplyDiff(old_text, diff_text);
  if (!r.ok) {
    // A line of 0 stands for a fault with no place in the diff, and is reported against the file
    // alone.
    if (r.line > 0) err << diff_path << ":" << r.line << ": " << r.message << "\n";
    else Report(err, diff_path, r.message);
    return Fail(err, target + " is not written");
  }
  if (!platform::WriteFileWhole(target, r.list, reason)) return Fail(err, target, "cannot write: " + reason);
  // Counts LF bytes, so a closing 0x1A adds no line. The words about the CRC are printed without a
  // comparison here and rest on r.ok.
  Report(err, target,
         Count(static_cast<uint64_t>(std::count(r.list.begin(), r.list.end(), '\n')), "line", "lines") + ", CRC " +
             nl::CrcText(r.crc) + ", as its first line says");
  return kExitOk;
}

}  // namespace

const Command& NodelistCommand() {
  static const Command command{
      .name = "nodelist",
      .usage = "apply OLD NODEDIFF NEW [--force]",
      .summary = "this week's nodelist from last week's and its NODEDIFF",
      .help = NodelistHelp,
      .run = RunNodelist,
      .words = NodelistWords,
  };
  return command;
}

}  // namespace listtool
