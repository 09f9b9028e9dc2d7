// zalvor-db import: a list file made from another program's file (the export's JSON or CSV, a
// terminal program's dialing directory). The file is read (whole, or the JSON and the CSV a
// piece at a time) and every fault reported with its place; the list is written beside OUT as
// its records come, and put in place over OUT only when the file had no fault.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <ostream>

#include "db/list_format.h"
#include "db/source_values.h"
#include "formats/list_import.h"
#include "formats/registry.h"
#include "platform/file.h"
#include "platform/plain_file.h"
#include "util/dates.h"
#include "zalvor-db/cli.h"

namespace listtool {

using importing::ImportedList;
using importing::ImportError;
using importing::ImportOptions;

namespace {

// No list's file comes near this: 65535 records of JSON at its most escaped are about 400 MiB.
constexpr size_t kMaxInput = size_t{1} << 30;

// How much of the list is written between the requests that the disk take it.
constexpr size_t kWriteBackEvery = size_t{4} << 20;

int Usage(std::ostream& err, const std::string& message) { return UsageError(err, "import", message); }

// The rest of a file from where it stands, at most kMaxInput bytes.
bool ReadWhole(platform::InputFile& input, std::string& text, std::string& reason) {
  text.clear();
  text.reserve(static_cast<size_t>(std::min<uint64_t>(input.Size(), kMaxInput)) + 64);
  for (;;) {
    const size_t at = text.size();
    text.resize(std::max<size_t>(text.capacity(), at + (size_t{1} << 20)));
    const size_t room = text.size() - at;
    const int64_t n = input.Read(text.data() + at, room, reason);
    text.resize(at + static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n < 0) return false;
    if (text.size() > kMaxInput) {
      reason = "larger than " + std::to_string(kMaxInput >> 20) + " MiB";
      return false;
    }
    if (static_cast<size_t>(n) < room) return true;
  }
}

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Today's local date as a day number: the date of a list that its file does not give.
int32_t Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return util::DateToDayNumber(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

std::string DateText(int32_t day_number) {
  const std::string text = db::FormatListDate(day_number);
  return text.find('/') != std::string::npos ? "list of " + text : "list date: day number " + text;
}

std::string ImportHelp() {
  std::string h =
      "Usage: zalvor-db import FORMAT FILE OUT [--force] [--cut] [--ignore-unknown] [--date DD/MM/YYYY]\n"
      "\n"
      "Makes the list file OUT from FILE ('-': standard input), a file of another program.\n"
      "\n"
      "Formats:\n";
  for (const formats::ListImport* f : formats::Imports()) {
    std::string name = "  " + std::string(f->name);
    name.resize(std::max<size_t>(name.size() + 1, 12), ' ');
    h += name + f->summary + "\n";
  }
  h += "\nOptions:\n";
  for (const util::OptionDef& o : formats::ListImportOptions()) {
    std::string option = "  " + std::string(o.name) + (o.value_name.empty() ? "" : " " + std::string(o.value_name));
    option.resize(std::max<size_t>(option.size() + 1, 22), ' ');
    h += option + std::string(o.help) + "\n";
  }
  h +=
      "\n"
      "json and csv take the values as the exports write them: texts in UTF-8, WorkDays as day\n"
      "names (Mon..Sun or Пн..Вс) and/or its byte, hours as HH:MM and/or minutes, flags as true,\n"
      "false or a byte. A key or column left out is empty or zero; the derived ones (number,\n"
      "CheckValue, verified, phone_formatted, dial_digits, list_day_number) are read and passed\n"
      "over, and every check value is made anew. Where a value comes in two parts (WorkDays.days\n"
      "and WorkDays.byte, WorkStart.time and WorkStart.minutes) either may be cleared; when both\n"
      "are given they must agree. csv's columns may come in any order; its separator is the one\n"
      "of the header row. A text longer than its field or a character code page 866 lacks is a\n"
      "fault (--cut cuts the long ones).\n"
      "\n"
      "syncterm, qodem, minicom, icyterm: each entry a BBS, its name as Name and its number as\n"
      "Phone; the notes that 'export' writes there (Телефон:, Часы работы:, Модем:, SysOp: ...)\n"
      "go back into their fields, any other note into ExtraInfo. An entry that dials no modem\n"
      "(telnet, SSH, a shell) is kept with its kind and address in ExtraInfo. A text longer than\n"
      "its field is cut at a character, a character code page 866 lacks stored as '?', and the\n"
      "summary counts both.\n"
      "\n"
      "Every fault is reported as FILE:LINE:COLUMN: with its key path (json) or row and column\n"
      "(csv); then nothing is written. OUT is written beside itself and renamed over it when\n"
      "whole; an OUT that exists is replaced only with --force. A summary goes to standard error.\n"
      "\n"
      "Examples:\n"
      "  zalvor-db export json RODO_ZEV.DAT bbs.json && zalvor-db import json bbs.json NEW.DAT\n"
      "  zalvor-db import csv bbs.csv RODO_ZEV.DAT --force --date 01/03/1996\n"
      "\n"
      "Exit codes: 0 done; 1 a fault in FILE, a FILE that cannot be read, an OUT that exists or\n"
      "cannot be written; 2 bad arguments.\n";
  return h;
}

std::string ImportWords() {
  std::string words = CommandWords("import", {"FORMAT", "FILE", "OUT"});
  for (const formats::ListImport* f : formats::Imports())
    words += ChoiceWords("import", f->name) + OptionWords("import/" + std::string(f->name), f->options);
  return words;
}

int RunImport(const Command&, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A nodelist has options of its own (the hours' offset from UTC, the parts to keep) and a
  // command of its own.
  if (const formats::ListImport* f = args.empty() ? nullptr : formats::FindImport(args[0]); f && !f->read)
    return RunImportNodelist(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  util::ParsedCommandLine line;
  if (const auto fault = util::ReadCommandLine(args, kRules, formats::ListImportOptions(), line))
    return Usage(err, OptionFault(*fault));
  if (line.help) {
    out << ImportHelp();
    return kExitOk;
  }
  const std::vector<std::string>& positionals = line.arguments;
  ImportOptions options;
  options.cut = line.Has("--cut");
  options.ignore_unknown = line.Has("--ignore-unknown");
  const bool force = line.Has("--force");
  const std::optional<std::string> date_text = line.Value("--date");
  if (positionals.size() != 3)
    return Usage(err, "import takes FORMAT FILE OUT, not " + std::to_string(positionals.size()) +
                          (positionals.size() == 1 ? " argument" : " arguments"));
  const formats::ListImport* format = formats::FindImport(positionals[0]);
  if (format == nullptr || !format->read) {
    std::string names;
    for (const formats::ListImport* f : formats::Imports())
      if (f->read) names += std::string(names.empty() ? "" : ", ") + f->name;
    return Usage(err, "unknown format '" + positionals[0] + "' (the formats: " + names + ")");
  }
  std::optional<int32_t> date;
  if (date_text) {
    date = db::ParseListDate(*date_text);
    if (!date || date_text->find_first_of("/.") == std::string::npos)
      return Usage(err, "--date must be a date DD/MM/YYYY, not '" + *date_text + "'");
  }
  const std::string& file = positionals[1];
  const std::string& target = positionals[2];
  const std::string shown = file == "-" ? "standard input" : file;
  if (target == "-") return Usage(err, "OUT is a list file; it cannot be standard output");

  struct stat st {};
  if (!force && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return Fail(err, target + " exists; --force replaces it");
  // A file is read a piece at a time where the format can (a file of its name, not standard
  // input), so that its memory stays small; else it is read whole first.
  std::string text, reason;
  platform::InputFile input;
  const bool in_pieces = format->read_in_pieces && file != "-" && input.Open(file, reason);
  if (!in_pieces && !platform::ReadInputWhole(file, kMaxInput, text, reason))
    return Fail(err, shown, "cannot read: " + reason);
  // The records go into the file beside OUT as they are made, a piece at a time, after room
  // for the header, which is written last, when the count is known. A fault of the writing is
  // kept until the reading is done: the faults of FILE come first, and then nothing is put in
  // place.
  platform::File written;
  std::string write_fault;
  size_t unsynced = 0;  // bytes written since the disk was last asked to take them
  const auto writing = [&](const void* bytes, size_t count) {
    if (!write_fault.empty()) return;
    try {
      written.Write(bytes, count);
    } catch (const platform::RuntimeError& e) {
      write_fault = platform::SystemErrorText(e);
    }
    // The disk takes the list while the rest of the file is read, not all at the end.
    if ((unsynced += count) >= kWriteBackEvery) {
      written.StartWriteBack();
      unsynced = 0;
    }
  };
  db::DbHeader header{};
  try {
    written.CreateReplacing(target);
  } catch (const platform::RuntimeError& e) {
    write_fault = platform::SystemErrorText(e);
  }
  writing(&header, sizeof header);
  ImportedList list;
  const auto sink = [&](const db::BbsRecord* records, size_t count) { writing(records, count * sizeof(db::BbsRecord)); };
  list.sink = sink;
  // Where the pieces give up (a fault, which only the whole text names with its place), the
  // file is read again whole, and its records written again over those of the pieces.
  bool read = false;
  size_t from_pieces = 0;
  if (in_pieces) {
    size_t taken = 0;
    const importing::ReadPiece piece = [&](char* into, size_t count) -> int64_t {
      const int64_t n = input.Read(into, count, reason);
      taken += n > 0 ? static_cast<size_t>(n) : 0;
      return taken > kMaxInput ? -1 : n;
    };
    read = format->read_in_pieces(piece, options, list);
    if (!read) {
      from_pieces = list.handed_on;
      list = ImportedList{};
      list.sink = sink;
      if (write_fault.empty()) {
        try {
          written.Seek(sizeof header);
        } catch (const platform::RuntimeError& e) {
          write_fault = platform::SystemErrorText(e);
        }
      }
      if (!input.SeekTo(0, reason) || !ReadWhole(input, text, reason))
        return Fail(err, shown, "cannot read: " + reason);
    }
  }
  if (!read) format->read(text, options, list);
  if (list.Failed()) {
    for (const ImportError& e : list.errors) {
      err << shown << ":";
      if (e.line > 0) err << e.line << ":";
      if (e.column > 0) err << e.column << ":";
      err << " " << (e.where.empty() ? "" : e.where + ": ") << e.what << "\n";
    }
    if (list.error_count > list.errors.size())
      err << shown << ": " << list.error_count - list.errors.size() << " more errors\n";
    return Fail(err, Count(list.error_count, "error", "errors") + "; " + target + " is not written");
  }

  list.HandOn();
  // The records of the pieces are all written over, unless the file changed between the reads.
  if (list.Count() < from_pieces) return Fail(err, shown, "cannot read: it changed while it was read");
  header.ListDate.Set(date ? *date : list.list_date ? *list.list_date : Today());
  header.RecordCount.Set(static_cast<uint16_t>(list.Count()));
  if (write_fault.empty()) {
    try {
      written.Seek(0);
      written.Write(&header, sizeof header);
      written.Close();
    } catch (const platform::RuntimeError& e) {
      write_fault = platform::SystemErrorText(e);
    }
  }
  if (!write_fault.empty()) return Fail(err, target, "cannot write: " + write_fault);
  std::string summary = Count(list.Count(), "BBS", "BBSes") + " from " + format->name + " " + shown + ", " +
                        DateText(header.ListDate.Get());
  if (list.cut > 0) summary += "; " + Count(list.cut, "text", "texts") + " cut to fit";
  if (list.replaced > 0)
    summary += "; " + Count(list.replaced, "character", "characters") + " not in code page 866 as '?'";
  if (list.other_kinds > 0)
    summary += "; " + Count(list.other_kinds, "entry", "entries") + " of another kind, its address in ExtraInfo";
  if (list.passed_over > 0)
    summary += "; " + std::to_string(list.passed_over) + " passed over (unknown columns or keys, blank rows)";
  Report(err, target, summary);
  return kExitOk;
}

}  // namespace

const Command& ImportCommand() {
  static const Command command{
      .name = "import",
      .usage = "FORMAT FILE OUT [--force] [--cut] [--ignore-unknown] [--date DD/MM/YYYY]",
      .summary = "make a list from json, csv, a terminal program's phone book or\n"
                 "a FidoNet nodelist (import nodelist --help)",
      .help = ImportHelp,
      .run = RunImport,
      .words = ImportWords,
  };
  return command;
}

}  // namespace listtool
