// zalvor-db export: the list converted without a terminal, into any format of the registry.
// The formats of the viewer's conversion menu run as the viewer runs them; JSON and CSV
// convert each record as it is read and checked, straight into the output; so do the phone
// books once their names are known (and for --merge the user's own entries). Every output is written as a new version that
// replaces OUT only when whole (or to standard output), and an existing OUT is replaced only
// with --force (a phone book's also merged into with --merge).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "db/crc32.h"
#include "db/database.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "formats/list_values.h"
#include "formats/nodelist_import.h"
#include "formats/output_file.h"
#include "formats/phonebook.h"
#include "formats/registry.h"
#include "formats/text_buffer.h"
#include "platform/errors.h"
#include "platform/plain_file.h"
#include "zalvor-db/cli.h"

namespace listtool {

namespace {

std::string ExportHelp() {
  std::string h =
      "Usage: zalvor-db export FORMAT DATABASE OUT [--force] [options]\n"
      "\n"
      "Converts the list file DATABASE into OUT. The six formats of the viewer's conversion menu\n"
      "(F2) are written byte for byte as the viewer writes them; json and csv give every field for\n"
      "scripts and spreadsheets; four more are the phone books of today's terminal programs.\n"
      "\n"
      "Formats:\n";
  h += formats::HelpFormatList();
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
      "an existing OUT: every line of its own stays as it is, in its order, its comments too, but\n"
      "each modem entry of a name the list writes, which the list's entry of that name replaces\n"
      "one for one (syncterm: any section of the name, ignoring case, as SyncTERM keeps one); the\n"
      "rest are added. The result must read back as the format, and an OUT that is not of the\n"
      "format is refused with its line (or record) number; either way it is left as it was.\n"
      "--merge and --force together merge: --merge wins, and OUT is never replaced by the list\n"
      "alone.\n"
      "\n"
      "A summary goes to standard error, so that OUT '-' holds the export alone.\n"
      "\n"
      "A damaged record (its check value does not match) is reported as check reports it, and\n"
      "nothing is written (json and csv: unless --keep-going).\n"
      "\n"
      "Examples:\n";
  for (const formats::Format* f : formats::Formats()) h += "  " + std::string(f->example) + "\n";
  h +=
      "\n"
      "Exit codes: 0 done; 1 a damaged or unreadable list, an OUT that exists, or one that cannot\n"
      "be written; 2 bad arguments.\n";
  return h;
}

const util::OptionDef kForce = {"--force", util::OptionValue::kNone, "", "replace an OUT that exists"};

// What an export was asked for.
struct ExportCall {
  const formats::Format& format;
  std::string database;  // the list's file name
  std::string out;       // OUT as given ("-": standard output)
  bool force = false;
  formats::FormatOptions options{};  // the format's own, as given

  bool ToStandardOutput() const { return out == "-"; }
  std::string Shown() const { return ToStandardOutput() ? "standard output" : out; }
  formats::OutputName Output() const { return {out, ToStandardOutput()}; }
  // "; OUT is not written", the end of a report that nothing was written.
  std::string NotWritten() const { return "; " + Shown() + " is not written"; }
};

int Usage(std::ostream& err, const std::string& message) { return UsageError(err, "export", message); }

std::string Damaged(int32_t n) { return "record " + std::to_string(n) + ": damaged: its check value does not match"; }

std::string Missing(uint64_t whole) {
  return "record " + std::to_string(whole + 1) + ": missing (the file ends inside it or before it)";
}

// Where a failed operation on an output names its file: the output's own name, or the name of
// the file of the format that failed (the Telemate memo file).
std::string OutputOf(const ExportCall& call, const platform::RuntimeError& e) {
  return e.Path().empty() ? call.Shown() : e.Path() == "-" ? "standard output" : e.Path();
}

// The bytes of the list as it was read (standard input's as it came).
uint64_t ListBytesRead(const std::string& database) {
  uint64_t size = 0;
  std::string reason;
  if (database == db::kStandardInput) {
    const int fd = platform::OpenStandardInput(db::kLargestStandardInput, size, reason);
    if (fd >= 0) ::close(fd);
    return size;
  }
  struct stat st {};
  return ::stat(database.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The formats that the viewer writes: on a copy of the database, each record selected and
// verified; the first damaged one ends the export.
int RunSelected(const ExportCall& call, std::ostream& err) {
  db::BbsDatabase database;
  if (!database.Open(call.database))
    return Fail(err, call.database, "cannot read: not a list (shorter than its 88-byte header)");
  const uint32_t count = database.RecordCount();
  try {
    const std::unique_ptr<formats::ListWriter> writer = call.format.writer(call.Output(), call.options);
    formats::WriteSelected(database, *writer, call.format.room);
  } catch (const db::DamagedRecord& damaged) {
    return Fail(err, call.database, Damaged(damaged.Number()) + call.NotWritten());
  } catch (const platform::RuntimeError& e) {
    if (e.Path() != call.database) return Fail(err, OutputOf(call, e), platform::SystemErrorText(e));
    const uint64_t size = ListBytesRead(call.database);
    return Fail(err, call.database,
                (e.SystemError() == 0 ? Missing(db::RecordsIn(size)) : platform::SystemErrorText(e)) +
                    call.NotWritten());
  }
  // The summary goes with the messages, so that standard output holds the export alone.
  const auto room = static_cast<uint32_t>(call.format.room);
  const uint32_t written = room > 0 ? std::min(count, room) : count;
  std::string summary = Bbses(written) + " as " + call.format.name;
  if (written < count)
    summary += " (the first " + std::to_string(written) + " of " + std::to_string(count) + ": all the directory holds)";
  Report(err, call.Shown(), summary);
  // Nodes of a nodelist reached over the Internet only: these formats dial modems, and have no
  // place for a telnet host (standard input cannot be read a second time).
  if (call.database != db::kStandardInput) {
    db::ListReader list;
    std::string reason;
    uint32_t telnet = 0;
    if (list.Open(call.database, reason))
      for (uint32_t i = 0; i < written; ++i) {
        const db::BbsRecord* r = list.Next();
        if (r == nullptr) break;
        telnet += r->Phone.length == 0 && formats::nodelist::TelnetOf(*r) ? 1 : 0;
      }
    if (telnet > 0)
      Report(err, call.Shown(),
             std::to_string(telnet) + (telnet == 1 ? " BBS has" : " BBSes have") + " no number but a telnet host, which " +
                 call.format.name + " cannot dial");
  }
  return kExitOk;
}

// Opens the list for an export and reads its header; false, with the reason on err, when it
// cannot be read, is not a list, or ends before its last record.
bool OpenExportList(const ExportCall& call, db::ListReader& list, std::ostream& err) {
  std::string reason;
  if (!list.Open(call.database, reason)) {
    Fail(err, call.database, "cannot read: " + reason);
    return false;
  }
  if (!list.HasHeader()) {
    Fail(err, call.database, "not a list: " + std::to_string(list.Size()) + " bytes, fewer than its 88-byte header");
    return false;
  }
  if (list.Present() < list.Count()) {
    Fail(err, call.database, Missing(list.Present()) + call.NotWritten());
    return false;
  }
  return true;
}

// After the last record: false, with the reason on err, when the list could not be read to its
// end (a read failed, or the file was cut while it was read).
bool ReadToTheEnd(const ExportCall& call, const db::ListReader& list, std::ostream& err) {
  if (!list.Failed()) return true;
  Fail(err, call.database,
       (list.Error().empty() ? Missing(list.RecordsRead()) : "cannot read: " + list.Error()) + call.NotWritten());
  return false;
}

bool Verified(const db::BbsRecord& r) { return db::RecordCheckValue(r) == r.CheckValue.Get(); }

// "N damaged records; OUT is not written", after each has been named.
int DamagedTotal(const ExportCall& call, size_t damaged, bool keep_going_offered, std::ostream& err) {
  err << kTool << ": " << damaged << (damaged == 1 ? " damaged record" : " damaged records") << call.NotWritten()
      << (keep_going_offered ? " (--keep-going writes them, marked)" : "") << "\n";
  return kExitFailed;
}

// Standard output cannot be taken back: every record checked in a pass of its own before a
// byte goes out, each damaged one named, and the list read again from its start. The exit
// code when one is damaged or the list cannot be read; nothing when all are good.
std::optional<int> CheckedBeforeOutput(const ExportCall& call, db::ListReader& list, bool keep_going_offered,
                                       std::ostream& err) {
  size_t damaged = 0;
  for (int32_t number = 1; const db::BbsRecord* r = list.Next(); ++number)
    if (!Verified(*r)) {
      Report(err, call.database, Damaged(number));
      ++damaged;
    }
  if (!ReadToTheEnd(call, list, err)) return kExitFailed;
  if (damaged > 0) return DamagedTotal(call, damaged, keep_going_offered, err);
  if (!list.Rewind()) return Fail(err, call.database, "cannot read: " + list.Error());
  return std::nullopt;
}

// JSON and CSV: each record converted as soon as it is read and checked, so that the list is
// never held whole. A damaged record (without --keep-going) ends the conversion; the rest are
// still checked, each damaged one reported, and the new OUT is thrown away, so the old one
// stays. Standard output cannot be taken back, so there the records are checked in a pass of
// their own before a byte goes out.
int RunStreamed(const ExportCall& call, std::ostream& err) {
  const bool keep_going = call.options.Has(formats::kKeepGoing.name);
  db::ListReader list;
  if (!OpenExportList(call, list, err)) return kExitFailed;
  if (call.ToStandardOutput() && !keep_going)
    if (const std::optional<int> failed = CheckedBeforeOutput(call, list, true, err)) return *failed;
  size_t damaged = 0;
  try {
    const std::unique_ptr<formats::ListWriter> writer = call.format.writer(call.Output(), call.options);
    writer->Begin({list.Header().ListDate.Get(), list.Count()});
    damaged = 0;
    for (int32_t number = 1; const db::BbsRecord* r = list.Next(); ++number) {
      const bool verified = Verified(*r);
      if (!verified) {
        Report(err, call.database, Damaged(number));
        ++damaged;
      }
      if (keep_going || damaged == 0) writer->Record({number, r, verified});
    }
    if (!ReadToTheEnd(call, list, err)) return kExitFailed;
    if (damaged > 0 && !keep_going) return DamagedTotal(call, damaged, true, err);
    writer->End();
  } catch (const platform::RuntimeError& e) {
    return Fail(err, OutputOf(call, e), platform::SystemErrorText(e));
  }
  std::string summary = Bbses(list.RecordsRead()) + " as " + call.format.name;
  if (damaged > 0) summary += ", " + std::to_string(damaged) + " of them damaged";
  Report(err, call.Shown(), summary);
  return kExitOk;
}

std::string Entries(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// The user's phone book for --merge: a regular file (a device or a FIFO could give bytes for
// ever, or none), of at most formats::kPhonebookMax bytes, read whole. False with the reason.
bool ReadPhonebook(const std::string& path, std::string& bytes, std::string& reason) {
  platform::InputFile file;
  if (!file.Open(path, reason)) return false;
  const auto too_big = [&](uint64_t n) {
    reason = std::to_string(n) + " bytes, more than the " + std::to_string(formats::kPhonebookMax) +
             " (256 MB) a phone book may hold";
    return false;
  };
  if (file.Size() > formats::kPhonebookMax) return too_big(file.Size());
  if (!file.ReadRest(bytes, formats::kPhonebookMax, reason)) return false;
  if (bytes.size() > formats::kPhonebookMax) return too_big(bytes.size());  // it grew as it was read
  return true;
}

// What the summary counts of the entries written.
struct EntryTally {
  size_t entries = 0, without_number = 0, telnet = 0;
  void Count(const formats::PhonebookEntry& e) {
    ++entries;
    without_number += e.digits.empty() && e.telnet_host.empty() ? 1 : 0;
    telnet += e.telnet_host.empty() ? 0 : 1;
  }
};

// A list that would make a directory the program cannot load.
int NotLoadable(const ExportCall& call, const std::invalid_argument& e, std::ostream& err) {
  return Fail(err, call.format.name,
              e.what() + std::string("; ") + (call.ToStandardOutput() ? "nothing" : call.out) + " is not written");
}

int WriteFailed(const ExportCall& call, const platform::RuntimeError& e, std::ostream& err) {
  return Fail(err, call.ToStandardOutput() ? "standard output" : e.Path().empty() ? call.out : e.Path(),
              platform::SystemErrorText(e));
}

// The summary of a phone book written, and of the merge when it was one.
void ReportPhonebook(const ExportCall& call, const EntryTally& tally, const formats::MergeCounts* merged,
                     std::ostream& err) {
  const formats::Format& format = call.format;
  size_t without_number = tally.without_number;
  // minicom dials modems only: a node reached by telnet alone gets an entry without a number.
  const bool telnets = std::string_view(format.name) != "minicom";
  if (!telnets) without_number += tally.telnet;
  std::string summary = std::string(format.name) + ": " + Entries(tally.entries) + " written, " +
                        std::to_string(without_number) + " without a number";
  if (tally.telnet > 0 && telnets) summary += ", " + std::to_string(tally.telnet) + " telnet";
  if (tally.telnet > 0 && !telnets)
    summary += " (" + std::to_string(tally.telnet) + " of them with a telnet host only, which minicom cannot dial)";
  if (merged) {
    summary += "; of its own " + Entries(merged->kept) + " kept, " + std::to_string(merged->replaced) + " replaced";
    if (merged->twice > 0)
      summary += "; " + std::to_string(merged->twice) + (merged->twice == 1 ? " name stands" : " names stand") +
                 " more than once";
  }
  Report(err, call.Shown(), summary);
  if (format.loses) err << kTool << ": " << format.name << " loses " << *format.loses << "\n";
}

// What the first pass over the list keeps for a phone book: each entry's name and its record's
// check value (to know the record again), and for a merge the kind it is written as; where an
// entry is made of its name and digits alone, a merge's first pass keeps the digits too (one
// after another, where each ends), and counts the entries for the summary.
struct ListNames {
  std::vector<std::string> names;
  std::vector<uint32_t> checks;
  std::vector<formats::EntryKind> kinds;
  std::string digits;
  std::vector<uint32_t> digits_end;
  EntryTally tally;

  std::string_view Digits(size_t n) const {
    const uint32_t from = n == 0 ? 0 : digits_end[n - 1];
    return std::string_view(digits).substr(from, digits_end[n] - from);
  }
};

// The first pass: every record read and checked, what the second pass (or, for a merge, the
// writing) needs of it kept (names made in turn are made here, the others after it). False,
// with the reason on err, when the list cannot be read or a record is damaged.
bool ReadNames(const ExportCall& call, db::ListReader& list, bool merge, ListNames& out, std::ostream& err) {
  const formats::PhonebookStream& stream = *call.format.phonebook->stream;
  if (!OpenExportList(call, list, err)) return false;
  const bool digits = merge && stream.entry_of_digits;
  out.names.reserve(list.Count());
  out.checks.reserve(list.Count());
  if (merge) out.kinds.reserve(list.Count());
  if (digits) out.digits_end.reserve(list.Count());
  size_t damaged = 0;
  formats::PhonebookEntry dial;  // a record's number or telnet address, for its kind
  const std::unique_ptr<formats::PhonebookNames> made =
      stream.names_in_turn ? stream.names_in_turn(list.Count()) : nullptr;
  for (int32_t number = 1; const db::BbsRecord* r = list.Next(); ++number) {
    if (!Verified(*r)) {
      Report(err, call.database, Damaged(number));
      ++damaged;
    }
    const auto n = static_cast<size_t>(number);
    if (made)
      out.names.emplace_back(made->Next(*r, n));
    else
      out.names.push_back(stream.name_of ? stream.name_of(*r, n) : formats::PhonebookNameOf(*r, n));
    if (merge) {
      if (stream.telnets || digits) formats::PhonebookDialOf(*r, dial);
      out.kinds.push_back(stream.telnets ? formats::KindWritten(dial) : formats::EntryKind::kModem);
    }
    if (digits) {
      out.digits += dial.digits;
      out.digits_end.push_back(static_cast<uint32_t>(out.digits.size()));
      out.tally.Count(dial);
    }
    out.checks.push_back(r->CheckValue.Get());
  }
  if (!ReadToTheEnd(call, list, err)) return false;
  if (damaged > 0) {
    DamagedTotal(call, damaged, false, err);
    return false;
  }
  return true;
}

// A record that does not read again as it did in the first pass: the list changed in between,
// or could no longer be read. Nothing is written.
int ChangedWhileRead(const ExportCall& call, const db::ListReader& list, std::ostream& err) {
  if (list.Failed() && !list.Error().empty())
    return Fail(err, call.database, "cannot read: " + list.Error() + call.NotWritten());
  return Fail(err, call.database, "changed while it was read" + call.NotWritten());
}

// --merge into an existing OUT. The list is read and checked once for the names and the kinds of
// its entries, and OUT read as its format (a file that is not refuses the export and stays as
// it was); which entry takes the place of which of OUT's own follows from them. Then the merged
// directory is written beside OUT, each entry made as its record is read again where the
// directory has it (or, where an entry is its name and digits alone, from those of the first
// pass, the list read once), and every byte checked by the format's rules as it goes out: the
// new file takes OUT's place only when whole and read back, so only the names and OUT's own
// entries are held.
int RunPhonebookMerged(const ExportCall& call, std::ostream& err) {
  const formats::Format& format = call.format;
  const formats::PhonebookStream& stream = *format.phonebook->stream;
  db::ListReader list;
  ListNames names;
  if (!ReadNames(call, list, true, names, err)) return kExitFailed;

  // OUT's bytes, which its pieces are views of, held to the end.
  std::string own;
  formats::PhonebookFile existing;
  {
    std::string reason;
    if (!ReadPhonebook(call.out, own, reason)) return Fail(err, call.out, "cannot read: " + reason + "; it is left as it was");
    formats::ReadResult read = format.reader(own);
    if (!read.faults.empty())
      return Fail(err, call.out,
                  read.faults[0].Text() + ": not " + (std::strchr("aeiou", format.name[0]) ? "an " : "a ") +
                      format.name + " file; it is left as it was");
    existing = std::move(*read.phonebook);
  }
  if (stream.fresh(existing)) existing = formats::PhonebookFile{stream.head, {}};
  size_t entries = names.names.size();
  for (const formats::PhonebookPiece& piece : existing.pieces) entries += piece.name ? 1 : 0;
  try {
    stream.check(entries);
  } catch (const std::invalid_argument& e) {
    return NotLoadable(call, e, err);
  }
  if (!stream.names_in_turn) stream.names(names.names);  // else made as they were read
  const formats::MergePlan plan = formats::PlanMerge(existing, names.names, names.kinds, stream.key);
  std::vector<formats::EntryKind>().swap(names.kinds);
  const bool once = stream.entry_of_digits != nullptr;
  if (!once && !list.Rewind()) return Fail(err, call.database, "cannot read: " + list.Error());

  EntryTally tally = names.tally;
  try {
    formats::OutputFile output;
    output.Create(call.Output());
    formats::TextBuffer text(output);
    const std::unique_ptr<formats::PhonebookCheck> check =
        stream.check_merged ? stream.check_merged(existing) : stream.check_written();
    struct : formats::TextBuffer::Tap {
      formats::PhonebookCheck* check;
      void Add(std::string_view bytes) override { check->Add(bytes); }
    } tap;
    tap.check = check.get();
    text.SetTap(&tap);
    bool started = false;
    char last = '\n';
    const auto line_end = [&] {
      if (stream.lines && started && last != '\n') text.Append("\n");  // the existing file's last line had no line end
    };
    const auto put = [&](std::string_view bytes) {
      if (bytes.empty()) return;
      line_end();
      text.Append(bytes);
      started = true;
      last = bytes.back();
    };
    formats::PhonebookEntry dial;  // each record's number or telnet address, in the same strings
    // The entry of the list's nth record (from 0), read again (or made of its digits); false when
    // it reads differently.
    const auto put_entry = [&](size_t n) {
      if (once) {
        line_end();
        stream.entry_of_digits(text, names.names[n], names.Digits(n));
      } else {
        const db::BbsRecord* r = list.At(static_cast<uint32_t>(n));
        if (r == nullptr || r->CheckValue.Get() != names.checks[n] || !Verified(*r)) return false;
        formats::PhonebookDialOf(*r, dial);
        tally.Count(dial);
        line_end();
        stream.entry(text, names.names[n], dial, *r);
      }
      started = true;
      last = '\n';  // an entry ends its last line
      return true;
    };
    put(existing.head);
    for (size_t p = 0; p < existing.pieces.size(); ++p) {
      const formats::PhonebookPiece& piece = existing.pieces[p];
      if (plan.taker[p] == formats::MergePlan::kKept) {
        put(piece.bytes);
        continue;
      }
      if (!put_entry(plan.taker[p])) return ChangedWhileRead(call, list, err);
      put(piece.comments);
    }
    for (size_t n = 0; n < names.names.size(); ++n)
      if (!plan.placed[n] && !put_entry(n)) return ChangedWhileRead(call, list, err);
    text.Flush();
    check->End();
    output.Close();
  } catch (const formats::PhonebookFormatError& e) {
    return Fail(err, call.out, "merged with the list it would not read back as " + std::string(format.name) + " (" +
                                   e.what() + "); it is left as it was");
  } catch (const platform::RuntimeError& e) {
    return WriteFailed(call, e, err);
  }
  ReportPhonebook(call, tally, &plan.counts, err);
  return kExitOk;
}

// A phone book where there is no file to merge into, each entry written as its record comes.
// Where every name must be known before the first byte (made unique across the list), the list
// is read and checked once for the names, then read again to write the entries, so that only
// the names are held; a record that reads differently the second time (the list changed in
// between) ends the export, and nothing of it stays. Where each name stands alone, or depends
// only on the names before it (made in turn), the list is read once, as for JSON and CSV: a
// damaged record ends the writing, the rest are still checked and each damaged one reported,
// and the new OUT is thrown away (on standard output, which cannot be taken back, the records
// are checked in a pass of their own first). Names made in turn say what a pass of their own
// would: a failure to create or write OUT is told only once the rest of the list has been read
// and checked, and the list's own faults come before it.
int RunPhonebookStreamed(const ExportCall& call, std::ostream& err) {
  const formats::PhonebookStream& stream = *call.format.phonebook->stream;
  const bool in_turn = stream.names_in_turn != nullptr;
  const bool whole_names = stream.name == nullptr && !in_turn;
  db::ListReader list;
  ListNames first;
  if (whole_names) {
    if (!ReadNames(call, list, false, first, err)) return kExitFailed;
  } else {
    if (!OpenExportList(call, list, err)) return kExitFailed;
    if (call.ToStandardOutput())
      if (const std::optional<int> failed = CheckedBeforeOutput(call, list, false, err)) return *failed;
  }
  std::vector<std::string>& names = first.names;
  const std::vector<uint32_t>& checks = first.checks;
  try {
    stream.check(list.Count());
  } catch (const std::invalid_argument& e) {
    return NotLoadable(call, e, err);
  }
  if (whole_names) stream.names(names);
  if (whole_names && !list.Rewind()) return Fail(err, call.database, "cannot read: " + list.Error());

  EntryTally tally;
  size_t damaged = 0;
  try {
    formats::OutputFile output;
    output.Create(call.Output());
    formats::TextBuffer text(output);
    text.Append(stream.head);
    formats::PhonebookEntry dial;  // each record's number or telnet address, in the same strings
    std::string name;              // a name standing alone
    const std::unique_ptr<formats::PhonebookNames> made = in_turn ? stream.names_in_turn(list.Count()) : nullptr;
    size_t n = 0;
    for (const db::BbsRecord* r; (r = list.Next()) != nullptr; ++n) {
      const bool verified = Verified(*r);
      if (whole_names) {
        if (n == names.size() || r->CheckValue.Get() != checks[n] || !verified)
          return Fail(err, call.database, "changed while it was read" + call.NotWritten());
      } else if (!verified) {
        Report(err, call.database, Damaged(static_cast<int32_t>(n + 1)));
        ++damaged;
      }
      if (damaged > 0) continue;
      std::string_view entry_name;
      if (whole_names) {
        entry_name = names[n];
      } else if (made) {
        entry_name = made->Next(*r, n + 1);
      } else {
        name = formats::PhonebookNameOf(*r, n + 1);
        stream.name(name);
        entry_name = name;
      }
      formats::PhonebookDialOf(*r, dial);
      tally.Count(dial);
      stream.entry(text, entry_name, dial, *r);
    }
    if (!ReadToTheEnd(call, list, err)) return kExitFailed;
    if (damaged > 0) return DamagedTotal(call, damaged, false, err);
    if (whole_names && n != names.size())
      return Fail(err, call.database, "changed while it was read" + call.NotWritten());
    text.Flush();
    output.Close();
  } catch (const platform::RuntimeError& e) {
    if (in_turn) {
      // The records after the last one written (all of them where OUT could not be created).
      for (const db::BbsRecord* r; (r = list.Next()) != nullptr;)
        if (!Verified(*r)) {
          Report(err, call.database, Damaged(static_cast<int32_t>(list.RecordsRead())));
          ++damaged;
        }
      if (!ReadToTheEnd(call, list, err)) return kExitFailed;
      if (damaged > 0) return DamagedTotal(call, damaged, false, err);
    }
    return WriteFailed(call, e, err);
  }
  ReportPhonebook(call, tally, nullptr, err);
  return kExitOk;
}

// A terminal program's dialing directory: merged into OUT with --merge where it exists, else
// written as the list is read.
int RunWhole(const ExportCall& call, std::ostream& err) {
  struct stat st {};
  const bool merge = call.options.Has(formats::kMerge.name) && !call.ToStandardOutput() &&
                     ::stat(call.out.c_str(), &st) == 0;
  return merge ? RunPhonebookMerged(call, err) : RunPhonebookStreamed(call, err);
}

// Whether a regular file stands at path (a link followed): what --force must allow to replace.
bool RegularFileAt(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExportWords() {
  std::string words = CommandWords("export", {"FORMAT", "DATABASE", "OUT"}) + OptionWords("export", {kForce});
  for (const formats::Format* f : formats::Formats()) {
    words += ChoiceWords("export", f->name);
    words += OptionWords("export/" + std::string(f->name), f->options);
  }
  return words;
}

int RunExport(const Command&, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The options are known once the format is: the format comes first.
  const auto lookup = [](std::string_view name, const util::ParsedCommandLine& so_far) -> const util::OptionDef* {
    if (name == kForce.name) return &kForce;
    const formats::Format* format = so_far.arguments.empty() ? nullptr : formats::FindFormat(so_far.arguments[0]);
    if (format == nullptr) return nullptr;
    for (const util::OptionDef& o : format->options)
      if (o.name == name) return &o;
    return nullptr;
  };
  util::ParsedCommandLine line;
  const std::optional<util::CommandLineError> fault = util::ReadCommandLine(args, kRules, lookup, line);
  const std::vector<std::string>& positionals = line.arguments;
  // A FORMAT that is none is the first fault of the line wherever an option's fault follows.
  const formats::Format* format = positionals.empty() ? nullptr : formats::FindFormat(positionals[0]);
  if (!positionals.empty() && format == nullptr) {
    std::string names;
    for (const formats::Format* f : formats::Formats()) names += std::string(names.empty() ? "" : ", ") + f->name;
    return Usage(err, "unknown format '" + positionals[0] + "' (the formats: " + names + ")");
  }
  if (fault) {
    if (fault->fault != util::CommandLineFault::kUnknownOption) return Usage(err, OptionFault(*fault));
    if (format == nullptr) return Usage(err, "FORMAT comes before option " + fault->option);
    return Usage(err, "unknown option '" + fault->option + "' for " + format->name);
  }
  if (line.help) {
    out << ExportHelp();
    return kExitOk;
  }
  if (positionals.size() != 3)
    return Usage(err, "export takes FORMAT DATABASE OUT, not " + std::to_string(positionals.size()) +
                          (positionals.size() == 1 ? " argument" : " arguments"));

  if (positionals[1].empty()) return Usage(err, "DATABASE is an empty file name");
  if (positionals[2].empty()) return Usage(err, "OUT is an empty file name");
  ExportCall call{*format, positionals[1], positionals[2]};
  for (const auto& option : line.options) {
    if (option.first == kForce.name) call.force = true;
    else call.options.options.push_back(option);
  }
  if (call.ToStandardOutput() && !format->standard_output)
    return Usage(err, std::string(format->name) + " writes two files; it cannot write to standard output");

  // The list through standard input: read whole first when it comes through a pipe.
  struct stat st;
  const bool piped = call.database == db::kStandardInput;
  if (piped) {
    uint64_t piped_size = 0;
    std::string reason;
    const int fd = platform::OpenStandardInput(db::kLargestStandardInput, piped_size, reason);
    if (fd < 0) return Fail(err, call.database, "cannot read: " + reason);
    ::close(fd);
  }
  if ((piped ? ::fstat(STDIN_FILENO, &st) : ::stat(call.database.c_str(), &st)) != 0)
    return Fail(err, call.database, std::string("cannot read: ") + std::strerror(errno));
  if (!piped && !S_ISREG(st.st_mode)) return Fail(err, call.database, "cannot read: not a regular file");
  struct stat out_st;
  if (!call.ToStandardOutput() && ::stat(call.out.c_str(), &out_st) == 0 && out_st.st_dev == st.st_dev &&
      out_st.st_ino == st.st_ino)
    return Fail(err, call.out, "is the list being read; it is not written over");
  const bool merging = format->phonebook && call.options.Has(formats::kMerge.name);
  if (!call.ToStandardOutput() && !call.force && !merging) {
    std::vector<std::string> outputs = {call.out};
    if (format->companions)
      for (const std::string& c : format->companions(call.out)) outputs.push_back(c);
    for (const std::string& o : outputs)
      if (RegularFileAt(o)) {
        err << kTool << ": " << o << " exists; --force replaces it"
            << (format->phonebook ? ", --merge adds the list to it" : "") << "\n";
        return kExitFailed;
      }
  }
  switch (format->pass) {
    case formats::ListPass::kSelected: return RunSelected(call, err);
    case formats::ListPass::kStreamed: return RunStreamed(call, err);
    case formats::ListPass::kWhole: return RunWhole(call, err);
  }
  return kExitFailed;
}

}  // namespace

const Command& ExportCommand() {
  static const Command command{
      .name = "export",
      .usage = "FORMAT DATABASE OUT [--force] [options]",
      .summary = "convert a list: the viewer's six formats, json or csv",
      .help = ExportHelp,
      .options = {kForce},
      .arguments = {"FORMAT", "DATABASE", "OUT"},
      .run = RunExport,
      .words = ExportWords,
  };
  return command;
}

}  // namespace listtool
