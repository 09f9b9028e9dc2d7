// zalvor-db export: the list converted without a terminal. The six formats of the viewer's
// conversion menu run the viewer's own writers; JSON and CSV convert each record as it is read
// and checked, straight into the output. Every output is written as a new version that
// replaces OUT only when whole (or to standard output), and an existing OUT is replaced only
// with --force.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "db/crc32.h"
#include "db/database.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "db/source_values.h"
#include "export/formats.h"
#include "formats/nodelist_import.h"
#include "platform/errors.h"
#include "platform/plain_file.h"
#include "zalvor-db/cli.h"
#include "zalvor-db/export_formats.h"
#include "zalvor-db/text_buffer.h"

namespace listtool {

// Looks at presence alone, so an option that takes no value, such as --bom or --keep-going, counts
// as given whatever text is stored beside its name.
bool ExportSettings::Has(const std::string& name) const { return Option(name).has_value(); }

std::optional<std::string> ExportSettings::Option(const std::string& name) const {
  std::optional<std::string> value;
  // The loop runs to the end instead of stopping at the first match, so an option given twice
  // takes its last value. Without a match the result stays empty, which differs from an option
  // present with an empty text.
  for (const auto& [n, v] : options)
    if (n == name) value = v;
  return value;
}

namespace {

constexpr const char* kTool = "zalvor-db";

// Shared by the json and csv entries. The null in the second place is the value name: RunExport
// and ExportWords turn it into an option without a value, while a name there would make the option
// take a text.
const FormatOption kKeepGoing = {"--keep-going", nullptr,
                                 "write a damaged record too, with \"verified\": false, and end with 0"};

// Lists the files written beside OUT. RunExport tests these for existence too, so a memo file
// already standing there needs --force just as OUT does.
std::vector<std::string> TelemateCompanions(const std::string& out) { return {exporting::TelemateMemoName(out)}; }

// A terminal program's dialing directory: a modem entry per BBS, and --merge.
ExportFormatEntry Phonebook(const char* name, const char* summary, const char* example) {
  // Only the first four fields are given; the rest keep their defaults. The option list holds
  // --merge, which is how RunExport's lookup comes to accept it for these formats and refuse it
  // for the others.
  ExportFormatEntry e{name, summary, example,
                      {{"--merge", nullptr, "add the list to OUT, keeping its own entries (wins over --force)"}}};
  // The same name serves as the word on the command line and as the key of the phone book writer,
  // so the two must stay equal. A non-null pointer here is what makes RunExport choose the phone
  // book path and honour --merge.
  e.phonebook = exporting::FindPhonebookFormat(name);
  return e;
}

}  // namespace

const std::vector<ExportFormatEntry>& ExportFormatTable() {
  // Built on the first call and kept for the life of the program, so RunExport may hold pointers
  // to its entries. After the options come, by position, whether standard output is possible, the
  // viewer key, the writer and the companion files. An entry names one kind of converter, a viewer
  // key, a writer or a phone book, and RunExport dispatches on which is set. The order of the rows
  // is the order shown in the help and in the list of known formats.
  static const std::vector<ExportFormatEntry> table = {
      {"terminate30", "Terminate 3.0 phone directory (the first 500 BBSes)",
       "zalvor-db export terminate30 RODO_ZEV.DAT TERM30.FON", {}, true, "terminate30"},
      {"terminate15", "Terminate 1.50 phone directory (the first 500 BBSes)",
       "zalvor-db export terminate15 RODO_ZEV.DAT TERM15.FON", {}, true, "terminate15"},
      {"telemate", "Telemate 3.10, 4.00 and 4.11 directory and its memo file (OUT's last extension made .MEM; 1000 BBSes)",
       "zalvor-db export telemate RODO_ZEV.DAT TELE_ZBD.FON", {}, false, "telemate", nullptr, TelemateCompanions},
      {"mblist", "MBList-style text table, code page 866",
       "zalvor-db export mblist RODO_ZEV.DAT MBLIST", {}, true, "mblist"},
      {"boardlist", "BoardList-style text table, code page 866",
       "zalvor-db export boardlist RODO_ZEV.DAT BOARDLST.TXT", {}, true, "boardlist"},
      {"text", "plain-text table of every field, code page 866",
       "zalvor-db export text RODO_ZEV.DAT ZAL_BBS.TXT", {}, true, "text"},
      {"json", "JSON, UTF-8: every field of every record, the check, the formatted phone and dial digits",
       "zalvor-db export json RODO_ZEV.DAT - | jq '.records[].Name'",
       {{"--compact", nullptr, "all of it on one line"}, kKeepGoing}, true, nullptr, JsonWriter},
      {"csv", "CSV (RFC 4180), UTF-8: a header row, then one row per record",
       "zalvor-db export csv RODO_ZEV.DAT bbs.csv --bom",
       {{"--bom", nullptr, "start with a byte order mark, for spreadsheets that want one"}, kKeepGoing}, true,
       nullptr, CsvWriter},
      Phonebook("syncterm", "SyncTERM dialing directory syncterm.lst (INI; names and notes in ASCII)",
                "mkdir -p ~/.config/syncterm && zalvor-db export syncterm RODO_ZEV.DAT ~/.config/syncterm/syncterm.lst --merge"),
      Phonebook("qodem", "qodem phone book fonebook.txt (UTF-8, CP866 entries)",
                "mkdir -p ~/.qodem && zalvor-db export qodem RODO_ZEV.DAT ~/.qodem/fonebook.txt --merge"),
      Phonebook("minicom", "minicom dialing directory .dialdir (binary; no notes)",
                "zalvor-db export minicom RODO_ZEV.DAT ~/.dialdir --merge"),
      Phonebook("icyterm", "IcyTerm phone book phonebook.toml (TOML, UTF-8)",
                "mkdir -p ~/.config/icy_term && zalvor-db export icyterm RODO_ZEV.DAT ~/.config/icy_term/phonebook.toml --merge"),
  };
  return table;
}

std::string ExportHelp() {
  // The format list, the options and the examples are drawn from the table, so a new entry appears
  // in them by itself. The prose around them is fixed text: counts such as "six formats" and "four
  // more", and the description of the json and csv fields, have to be changed by hand along with
  // the code.
  std::string h =
      "Usage: zalvor-db export FORMAT DATABASE OUT [--force] [options]\n"
      "\n"
      "Converts the list file DATABASE into OUT. The six formats of the viewer's conversion menu\n"
      "(F2) are written byte for byte as the viewer writes them; json and csv give every field for\n"
      "scripts and spreadsheets; four more are the phone books of today's terminal programs.\n"
      "\n"
      "Formats:\n";
  for (const ExportFormatEntry& f : ExportFormatTable()) {
    std::string name = "  " + std::string(f.name);
    // Pads to column 15, yet leaves at least one space after a long name: "  json" grows from 6 to
    // 15 characters, while a name filling 15 would grow to 16 and push its summary right.
    name.resize(std::max<size_t>(name.size() + 1, 15), ' ');
    h += name + f.summary + "\n";
    for (const FormatOption& o : f.options) {
      std::string option = "      " + std::string(o.name) + (o.value_name ? std::string(" ") + o.value_name : "");
      // The same padding with column 21, so "      --keep-going" with its 18 characters gets three
      // spaces before its help text.
      option.resize(std::max<size_t>(option.size() + 1, 21), ' ');
      h += option + o.help + "\n";
    }
  }
  h +=
      "\n"
      "OUT is written to a temporary file beside it and renamed over it only when whole, so a\n"
      "failed export leaves the old file as it was (telemate: both files or neither). An OUT that\n"
      "exists is not replaced unless --force (or, for a phone book, --merge) is given. A link as\n"
      "OUT is followed; a FIFO or a device is written through. OUT '-' is standard output (not\n"
      "for telemate).\n"
      "\n"
      "json: {\"list_date\": \"1996-03-01\", \"list_day_number\": 2450144, \"records\": [...]}, one object\n"
      "per record: \"number\", every field under its name (texts in UTF-8; WorkDays as {\"days\":\n"
      "[\"Mon\", ...], \"byte\": 31}; hours as {\"time\": \"22:00\", \"minutes\": 1320}; flags as true or\n"
      "false, a byte other than 0 and 1 as its number), then \"CheckValue\", \"verified\",\n"
      "\"phone_formatted\" and \"dial_digits\". csv: the same\n"
      "values, one column each (WorkDays.days, WorkDays.byte, WorkStart.time, WorkStart.minutes,\n"
      "...), the day names joined by spaces.\n"
      "\n"
      "syncterm, qodem, minicom, icyterm: the dialing directory of the terminal program, a modem\n"
      "entry per BBS whose number is what the viewer dials; what the entry has no field for (the\n"
      "phone as written, days and hours, modem and speeds, SysOp, address, location, software,\n"
      "orientation, extra information, valid-until) goes into its notes. --merge adds the list to\n"
      "an existing OUT: its entries of other names stay as they are, in their order, those of the\n"
      "names written are replaced, the rest are added; an OUT that is not of the format is refused\n"
      "with its line (or record) number and left as it was. --merge and --force together merge:\n"
      "--merge wins, and OUT is never replaced by the list alone.\n"
      "\n"
      "A summary goes to standard error, so that OUT '-' holds the export alone.\n"
      "\n"
      "A damaged record (its check value does not match) is reported as check reports it, and\n"
      "nothing is written (json and csv: unless --keep-going).\n"
      "\n"
      "Examples:\n";
  for (const ExportFormatEntry& f : ExportFormatTable()) h += "  " + std::string(f.example) + "\n";
  h +=
      "\n"
      "Exit codes: 0 done; 1 a damaged or unreadable list, an OUT that exists, or one that cannot\n"
      "be written; 2 bad arguments.\n";
  return h;
}

namespace {

int Usage(std::ostream& err, const std::string& message) {
  // Two lines, the fault and then a pointer to the help, and the exit code for bad arguments.
  // Failures met while working with the files return kExitFailed instead.
  err << kTool << ": " << message << "\n";
  err << "Try '" << kTool << " export --help'.\n";
  return kExitUsage;
}

std::string Shown(const std::string& path) { return path == "-" ? "standard output" : path; }

// The reason of a failed operation on the list, or on an output.
std::string Reason(const platform::RuntimeError& e) { return platform::SystemErrorText(e); }

// Whether a regular file stands at path (a link followed): what --force must allow to replace.
bool FileExists(const std::string& path) {
  // Anything that is not a regular file gives false, and so does a path that cannot be examined. A
  // FIFO or a device is therefore written through without --force.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The bytes of the list as it was read (standard input's as it came).
uint64_t ListSize(const std::string& database) {
  // Serves the error message of RunViewerFormat, which derives the missing record from the size.
  // The size starts at 0, and a failure here is not reported, because the caller is already
  // reporting one.
  uint64_t size = 0;
  std::string reason;
  if (database == db::kStandardInput) {
    // The call is made for the size it stores; the descriptor it hands back belongs to this
    // function and has to be closed.
    const int fd = platform::OpenStandardInput(db::kLargestStandardInput, size, reason);
    if (fd >= 0) ::close(fd);
    return size;
  }
  struct stat st {};
  return ::stat(database.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

std::string Damaged(const std::string& database, int32_t n) {
  // The number counts from 1, as the "number" field of the exports does.
  return database + ": record " + std::to_string(n) + ": damaged: its check value does not match";
}

std::string Missing(const std::string& database, uint64_t whole) {
  // Takes the count of whole records, not a record number: with 3 whole records in the file,
  // record 4 is the one reported missing.
  return database + ": record " + std::to_string(whole + 1) + ": missing (the file ends inside it or before it)";
}

int RunViewerFormat(const ExportFormatEntry& entry, const ExportSettings& settings, std::ostream& /*out*/,
                    std::ostream& err) {
  // The writer is looked up among the viewer's formats by the text of its key. The database is
  // then opened and handed to that writer, which does the reading, checking and writing in one
  // call. What goes wrong inside comes back as an exception and is turned into one message and
  // kExitFailed.
  const exporting::ExportFormat* format = nullptr;
  for (const exporting::ExportFormat& f : exporting::ExportFormats())
    if (std::string_view(f.key) == entry.viewer_key) format = &f;
  if (format == nullptr) {
    err << kTool << ": " << entry.name << ": no such writer\n";
    return kExitFailed;
  }
  db::BbsDatabase database;
  if (!database.Open(settings.database)) {
    err << kTool << ": " << settings.database << ": cannot read: not a list (shorter than its 88-byte header)\n";
    return kExitFailed;
  }
  const uint32_t count = database.RecordCount();
  try {
    // A name of "-" is passed with a flag that marks it as standard output, so the writer need not
    // interpret the name itself.
    format->write(database, exporting::OutputName{settings.out, settings.out == "-"});
  } catch (const db::DamagedRecord& damaged) {
    err << kTool << ": " << Damaged(settings.database, damaged.Number()) << "; " << Shown(settings.out)
        << " is not written\n";
    return kExitFailed;
  } catch (const platform::RuntimeError& e) {
    // Reading the list and writing OUT raise the same kind of error, and the path it carries tells
    // them apart.
    if (e.Path() == settings.database) {
      // An error on the list without a system error code is taken as a file that ends too early.
      // The size gives the number of whole records, and Missing names the one after them; with a
      // code, the system's reason is shown instead.
      const uint64_t size = ListSize(settings.database);
      const uint64_t whole = db::RecordsIn(size);
      err << kTool << ": "
          << (e.SystemError() == 0 ? Missing(settings.database, whole) : settings.database + ": " + Reason(e)) << "; "
          << Shown(settings.out) << " is not written\n";
    } else {
      // The path in the error comes first, since the file that failed need not be OUT itself;
      // without one, OUT is named.
      err << kTool << ": " << Shown(e.Path().empty() ? settings.out : e.Path()) << ": " << Reason(e) << "\n";
    }
    return kExitFailed;
  }
  // The summary goes with the messages, so that standard output holds the export alone.
  const uint32_t written = format->room > 0 ? std::min<uint32_t>(count, static_cast<uint32_t>(format->room)) : count;
  err << kTool << ": " << Shown(settings.out) << ": " << written << (written == 1 ? " BBS" : " BBSes") << " as "
      << entry.name;
  if (written < count) err << " (the first " << written << " of " << count << ": all the directory holds)";
  err << "\n";
  // Nodes of a nodelist reached over the Internet only: these formats dial modems, and have no
  // place for a telnet host (standard input cannot be read a second time).
  if (settings.database != db::kStandardInput) {
    // A second pass over the list, made after the export is complete. It adds a note to the
    // messages and has no effect on the exit code: if the list cannot be opened again, or ends
    // early, the note counts what was read or is left out.
    db::ListReader list;
    std::string reason;
    uint32_t telnet = 0;
    if (list.Open(settings.database, reason))
      for (uint32_t i = 0; i < written; ++i) {
        // The loop stops at written rather than at the end of the list, so that BBSes cut off by
        // the directory's limit are not counted as present but undiallable.
        const db::BbsRecord* r = list.Next();
        if (r == nullptr) break;
        // The condition binds before the choice of 1 or 0: a record counts when its phone is empty
        // and a telnet host is found in it. One that has a phone number is not counted, even if it
        // names a host as well.
        telnet += r->Phone.length == 0 && formats::nodelist::TelnetOf(*r) ? 1 : 0;
      }
    if (telnet > 0)
      err << kTool << ": " << Shown(settings.out) << ": " << telnet << (telnet == 1 ? " BBS has" : " BBSes have")
          << " no number but a telnet host, which " << entry.name << " cannot dial\n";
  }
  return kExitOk;
}

}  // namespace

namespace {

// Opens the list for an export and reads its header; false, with the reason on err, when it
// cannot be read, is not a list, or ends before its last record.
bool OpenExportList(const ExportSettings& settings, db::ListReader& list, std::ostream& err) {
  std::string reason;
  // The tests go from the outside in: the file opens, it is long enough for a header, and it holds
  // as many records as the header promises. The later ones rest on the earlier, as the count comes
  // from the header.
  if (!list.Open(settings.database, reason)) {
    err << kTool << ": " << settings.database << ": cannot read: " << reason << "\n";
    return false;
  }
  if (!list.HasHeader()) {
    err << kTool << ": " << settings.database << ": not a list: " << list.Size()
        << " bytes, fewer than its 88-byte header\n";
    return false;
  }
  // Compared before any output is created, so a list known to be short is refused without touching
  // OUT. A file cut later, during the reading, is caught by ReadToTheEnd.
  if (list.Present() < list.Count()) {
    err << kTool << ": " << Missing(settings.database, list.Present()) << "; " << Shown(settings.out)
        << " is not written\n";
    return false;
  }
  return true;
}

// After the last record: false, with the reason on err, when the list could not be read to its
// end (a read failed, or the file was cut while it was read).
bool ReadToTheEnd(const ExportSettings& settings, const db::ListReader& list, std::ostream& err) {
  // Next() returns null at the end of the list and on a failure alike, so each loop over the
  // records has to be followed by this test; otherwise a list cut short would pass as a complete
  // one.
  if (!list.Failed()) return true;
  // An empty error text stands for a file that ended early: after 7 records read, record 8 is
  // reported missing. Otherwise the text of the failed read is shown.
  err << kTool << ": "
      << (list.Error().empty() ? Missing(settings.database, list.RecordsRead())
                               : settings.database + ": cannot read: " + list.Error())
      << "; " << Shown(settings.out) << " is not written\n";
  return false;
}

// Computes the check value from the record's contents and compares it with the stored one. The
// callers decide what a mismatch means; nothing is reported here.
bool Verified(const db::BbsRecord& r) { return db::RecordCheckValue(r) == r.CheckValue.Get(); }

std::string DamagedTotal(size_t damaged, const ExportSettings& settings, bool keep_going_offered) {
  // The hint about --keep-going is added just for callers whose format has that option, so the
  // user is not sent to an option that would be refused as unknown.
  return std::to_string(damaged) + (damaged == 1 ? " damaged record" : " damaged records") + "; " +
         Shown(settings.out) + " is not written" + (keep_going_offered ? " (--keep-going writes them, marked)" : "");
}

}  // namespace

bool LoadExportList(const ExportSettings& settings, bool keep_going_offered, std::vector<db::BbsRecord>& records,
                    ExportList& list, size_t& damaged, std::ostream& err) {
  // Reads the whole list into records and describes each in list with its number and verdict. The
  // reader is local and ends with the call, so the records are copied out of it. The entries of
  // list point into records: the caller must keep that vector alive and must not add to it or
  // clear it while list is in use.
  db::ListReader file;
  if (!OpenExportList(settings, file, err)) return false;
  records.clear();
  records.reserve(file.Count());
  while (const db::BbsRecord* r = file.Next()) records.push_back(*r);
  // Checked before list is filled, so a partly read file does not reach the caller as a list. On
  // false the caller should use neither records nor list, since both may have been changed
  // already.
  if (!ReadToTheEnd(settings, file, err)) return false;
  list = ExportList{file.Header().ListDate.Get(), {}};
  list.records.reserve(records.size());
  damaged = 0;
  // A separate loop from the reading, because the addresses taken here are stored in list and a
  // growing vector could move its elements. By now records has its final size.
  for (size_t i = 0; i < records.size(); ++i) {
    const db::BbsRecord& r = records[i];
    const bool verified = Verified(r);
    const auto number = static_cast<int32_t>(i + 1);
    // Reporting goes on past the first damaged record, so one run shows them all; the decision to
    // refuse comes after the loop.
    if (!verified) {
      err << kTool << ": " << Damaged(settings.database, number) << "\n";
      ++damaged;
    }
    list.records.push_back({number, &r, verified});
  }
  // Both halves are needed: the format must offer --keep-going and the user must have given it.
  // For a format that does not offer it, a single damaged record refuses the list.
  if (damaged > 0 && !(keep_going_offered && settings.Has("--keep-going"))) {
    err << kTool << ": " << DamagedTotal(damaged, settings, keep_going_offered) << "\n";
    return false;
  }
  return true;
}

namespace {

// JSON and CSV: each record converted as soon as it is read and checked, so that the list is
// never held whole. A damaged record (without --keep-going) ends the conversion; the rest are
// still checked, each damaged one reported, and the new OUT is thrown away, so the old one
// stays. Standard output cannot be taken back, so there the records are checked in a pass of
// their own before a byte goes out.
int RunListFormat(const ExportFormatEntry& entry, const ExportSettings& settings, std::ostream& /*out*/,
                  std::ostream& err) {
  const bool keep_going = settings.Has("--keep-going");
  db::ListReader list;
  if (!OpenExportList(settings, list, err)) return kExitFailed;
  size_t damaged = 0;
  // With --keep-going no first pass is needed, as damaged records are written anyway, marked as
  // such. For a file it is not needed either, since the unfinished output can be dropped.
  if (settings.out == "-" && !keep_going) {
    for (int32_t number = 1; const db::BbsRecord* r = list.Next(); ++number)
      if (!Verified(*r)) {
        err << kTool << ": " << Damaged(settings.database, number) << "\n";
        ++damaged;
      }
    if (!ReadToTheEnd(settings, list, err)) return kExitFailed;
    if (damaged > 0) {
      err << kTool << ": " << DamagedTotal(damaged, settings, true) << "\n";
      return kExitFailed;
    }
    // The first pass has used up the list, so it must go back to its first record; without this
    // the conversion below would find no records and write an empty export.
    if (!list.Rewind()) {
      err << kTool << ": " << settings.database << ": cannot read: " << list.Error() << "\n";
      return kExitFailed;
    }
  }
  try {
    // The order of declaration matters: the buffer refers to the output and the writer to the
    // buffer, and they are destroyed in reverse, so none outlives what it refers to.
    exporting::OutputFile output;
    output.Create(exporting::OutputName{settings.out, settings.out == "-"});
    TextBuffer text(output);
    const std::unique_ptr<ListWriter> writer = entry.writer(settings, text);
    writer->Begin(list.Header().ListDate.Get());
    damaged = 0;
    for (int32_t number = 1; const db::BbsRecord* r = list.Next(); ++number) {
      const bool verified = Verified(*r);
      if (!verified) {
        err << kTool << ": " << Damaged(settings.database, number) << "\n";
        ++damaged;
      }
      // Once a damaged record is met, nothing more is converted, but the loop goes on to check the
      // rest. With record 3 of 5 damaged, records 1 and 2 have been converted, and 4 and 5 are
      // only checked. With --keep-going all five are converted, the third with verified false.
      if (keep_going || damaged == 0) writer->Record({number, r, verified});
    }
    // This return and the one for damaged records leave before output.Close(), which is what keeps
    // an incomplete export from replacing OUT.
    if (!ReadToTheEnd(settings, list, err)) return kExitFailed;
    if (damaged > 0 && !keep_going) {
      err << kTool << ": " << DamagedTotal(damaged, settings, true) << "\n";
      return kExitFailed;
    }
    // The order is fixed: End() may still append closing text, Hand() passes on what the buffer
    // holds, and Close() completes the output. Closing earlier would lose the tail of the export.
    writer->End();
    text.Hand();
    output.Close();
  } catch (const platform::RuntimeError& e) {
    err << kTool << ": " << Shown(e.Path().empty() ? settings.out : e.Path()) << ": " << Reason(e) << "\n";
    return kExitFailed;
  }
  const uint32_t count = list.RecordsRead();
  err << kTool << ": " << Shown(settings.out) << ": " << count << (count == 1 ? " BBS" : " BBSes") << " as "
      << entry.name;
  // Reached with damaged records only under --keep-going. They are counted in the summary, but the
  // exit code stays 0, as the option promises.
  if (damaged > 0) err << ", " << damaged << " of them damaged";
  err << "\n";
  return kExitOk;
}

}  // namespace

std::string ExportWords() {
  // Describes the command's words from the same table RunExport uses, so formats and options
  // cannot drift apart between the two. --force is listed for the command as a whole, the other
  // options per format.
  std::string words = CommandWords("export", {"FORMAT", "DATABASE", "OUT"}) +
                      OptionWords("export", {{"--force", util::OptionValue::kNone, "", ""}});
  for (const ExportFormatEntry& f : ExportFormatTable()) {
    words += ChoiceWords("export", f.name);
    std::vector<util::OptionSpec> options;
    for (const FormatOption& o : f.options)
      options.push_back({o.name, o.value_name ? util::OptionValue::kText : util::OptionValue::kNone,
                         o.value_name ? o.value_name : "", o.help});
    // The options are filed under the command and the format together, for example "export/csv"
    // for --bom, since an option of one format is unknown to another.
    words += OptionWords("export/" + std::string(f.name), options);
  }
  return words;
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The options are known once the format is: the format comes first.
  static const util::OptionSpec kForce = {"--force", util::OptionValue::kNone, "", "replace an OUT that exists"};
  const auto format_named = [](const std::string& name) -> const ExportFormatEntry* {
    for (const ExportFormatEntry& f : ExportFormatTable())
      if (name == f.name) return &f;
    return nullptr;
  };
  std::vector<util::OptionSpec> format_options;
  const ExportFormatEntry* format = nullptr;
  // Called for an option with the arguments read so far. --force is known anywhere; the others
  // depend on the format, so they are found only after it: "csv --bom" works, while "--bom csv"
  // gets null here and ends as "FORMAT comes before option --bom". The pointer returned is good
  // until the next call, which refills format_options.
  const auto lookup = [&](std::string_view name, const util::ParsedCommandLine& so_far) -> const util::OptionSpec* {
    if (name == kForce.name) return &kForce;
    if (so_far.arguments.empty() || (format = format_named(so_far.arguments[0])) == nullptr) return nullptr;
    format_options.clear();
    for (const FormatOption& o : format->options)
      format_options.push_back({o.name, o.value_name ? util::OptionValue::kText : util::OptionValue::kNone,
                                o.value_name ? o.value_name : "", o.help});
    for (const util::OptionSpec& o : format_options)
      if (o.name == name) return &o;
    return nullptr;
  };
  util::ParsedCommandLine line;
  const std::optional<util::CommandLineError> fault = util::ReadCommandLine(args, kRules, lookup, line);
  const std::vector<std::string>& positionals = line.arguments;
  // A FORMAT that is none is the first fault of the line wherever an option's fault follows.
  format = positionals.empty() ? nullptr : format_named(positionals[0]);
  // Placed before the tests for other faults and for help, so an unknown format is reported even
  // if help was asked for on the same line.
  if (!positionals.empty() && format == nullptr) {
    std::string names;
    for (const ExportFormatEntry& f : ExportFormatTable()) names += std::string(names.empty() ? "" : ", ") + f.name;
    return Usage(err, "unknown format '" + positionals[0] + "' (the formats: " + names + ")");
  }
  if (fault) {
    // An unknown option has two causes that look alike to the reader: no format before it, or a
    // format that lacks it. The two messages below tell the user which; other faults get the
    // common wording.
    if (fault->fault != util::CommandLineFault::kUnknownOption) return Usage(err, OptionFault(*fault));
    if (format == nullptr) return Usage(err, "FORMAT comes before option " + fault->option);
    return Usage(err, "unknown option '" + fault->option + "' for " + format->name);
  }
  if (line.help) {
    out << ExportHelp();
    return kExitOk;
  }
  // From here on format is not null, as three arguments include a first one and an unknown name
  // has already been turned away.
  if (positionals.size() != 3)
    return Usage(err, "export takes FORMAT DATABASE OUT, not " + std::to_string(positionals.size()) +
                          (positionals.size() == 1 ? " argument" : " arguments"));

  if (positionals[1].empty()) return Usage(err, "DATABASE is an empty file name");
  if (positionals[2].empty()) return Usage(err, "OUT is an empty file name");
  ExportSettings settings;
  settings.database = positionals[1];
  settings.out = positionals[2];
  // --force becomes a flag of its own and is left out of settings.options, so Has("--force") would
  // not find it; code after this point has to read settings.force.
  for (auto& option : line.options) {
    if (option.first == "--force") settings.force = true;
    else settings.options.push_back(option);
  }
  // Decided before the list is opened or any file examined, so the mistake counts as a bad
  // argument and not as a failed export.
  if (settings.out == "-" && !format->standard_output)
    return Usage(err, std::string(format->name) + " writes two files; it cannot write to standard output");

  // The list through standard input: read whole first when it comes through a pipe.
  struct stat st;
  const bool piped = settings.database == db::kStandardInput;
  uint64_t piped_size = 0;
  std::string reason;
  if (piped) {
    // Opened here to have the input ready and its faults reported before any output is considered.
    // The descriptor is closed again at once: the converters are given the name in
    // settings.database and open the list themselves.
    const int fd = platform::OpenStandardInput(db::kLargestStandardInput, piped_size, reason);
    if (fd < 0) {
      err << kTool << ": " << settings.database << ": cannot read: " << reason << "\n";
      return kExitFailed;
    }
    ::close(fd);
  }
  // Fills st for standard input or for the named file. Both tests below rely on it, so it must
  // succeed before they run.
  if ((piped ? ::fstat(STDIN_FILENO, &st) : ::stat(settings.database.c_str(), &st)) != 0) {
    err << kTool << ": " << settings.database << ": cannot read: " << std::strerror(errno) << "\n";
    return kExitFailed;
  }
  // A directory, a FIFO or a device named as DATABASE is refused. Standard input is exempt, since
  // it may well be a pipe.
  if (!piped && !S_ISREG(st.st_mode)) {
    err << kTool << ": " << settings.database << ": cannot read: not a regular file\n";
    return kExitFailed;
  }
  struct stat out_st;
  // Device and inode are compared, not names, so the list is recognised through a link, another
  // spelling such as "./LIST.DAT" for "LIST.DAT", or a redirection into standard input. The test
  // stands before the one for --force, so neither --force nor --merge gets round it. An OUT that
  // does not exist yet fails the stat and passes.
  if (settings.out != "-" && ::stat(settings.out.c_str(), &out_st) == 0 && out_st.st_dev == st.st_dev &&
      out_st.st_ino == st.st_ino) {
    err << kTool << ": " << settings.out << ": is the list being read; it is not written over\n";
    return kExitFailed;
  }
  // Standard output has nothing to replace, and --merge counts as permission just for a phone
  // book, where the old entries are kept.
  if (settings.out != "-" && !settings.force && !(format->phonebook && settings.Has("--merge"))) {
    std::vector<std::string> outputs = {settings.out};
    if (format->companions)
      for (const std::string& c : format->companions(settings.out)) outputs.push_back(c);
    // All files the format writes are checked before the first is touched: for telemate, an
    // existing memo file alone is enough to stop the export.
    for (const std::string& o : outputs)
      if (FileExists(o)) {
        err << kTool << ": " << o << " exists; --force replaces it"
            << (format->phonebook ? ", --merge adds the list to it" : "") << "\n";
        return kExitFailed;
      }
  }
  // The viewer key is tested first, then the phone book; what remains is json and csv, whose
  // entries carry the writer that RunListFormat calls.
  if (format->viewer_key) return RunViewerFormat(*format, settings, out, err);
  if (format->phonebook) return RunPhonebookFormat(*format, settings, out, err);
  return RunListFormat(*format, settings, out, err);
}

}  // namespace listtool
