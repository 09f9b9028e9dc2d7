// zalvor-db export to the dialing directory of a terminal program: SyncTERM, qodem, minicom or
// IcyTerm. The list is read and checked whole; with --merge the existing OUT is read as its
// format first, and a file that is not refuses the export and stays as it was.
#include <sys/stat.h>

#include <cstring>
#include <stdexcept>

#include "db/list_reader.h"
#include "platform/errors.h"
#include "platform/plain_file.h"
#include "zalvor-db/cli.h"
#include "zalvor-db/export_formats.h"

namespace listtool {

namespace {

constexpr const char* kTool = "zalvor-db";

std::string Entries(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// The user's phone book for --merge: a regular file (a device or a FIFO could give bytes for
// ever, or none), of at most exporting::kPhonebookMax bytes, read whole. False with the reason.
bool ReadPhonebook(const std::string& path, std::string& bytes, std::string& reason) {
  platform::InputFile file;
  if (!file.Open(path, reason)) return false;
  const auto too_big = [&](uint64_t n) {
    reason = std::to_string(n) + " bytes, more than the " + std::to_string(exporting::kPhonebookMax) +
             " (256 MB) a phone book may hold";
    return false;
  };
  if (file.Size() > exporting::kPhonebookMax) return too_big(file.Size());
  bytes.clear();
  bytes.reserve(static_cast<size_t>(file.Size()));
  char chunk[65536];
  for (;;) {
    const int64_t n = file.Read(chunk, sizeof chunk, reason);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(chunk, static_cast<size_t>(n));
    if (bytes.size() > exporting::kPhonebookMax) return too_big(bytes.size());  // it grew as it was read
  }
}

}  // namespace

int RunPhonebookFormat(const ExportFormatEntry& entry, const ExportSettings& settings, std::ostream& /*out*/,
                       std::ostream& err) {
  const exporting::PhonebookFormat& format = *entry.phonebook;
  const bool to_stdout = settings.out == "-";
  std::vector<db::BbsRecord> records;
  ExportList list;
  size_t damaged = 0;
  if (!LoadExportList(settings, false, records, list, damaged, err)) return kExitFailed;
  std::vector<exporting::PhonebookEntry> entries;
  entries.reserve(list.records.size());
  for (const ExportRecord& r : list.records)
    entries.push_back(exporting::PhonebookEntryOf(*r.record, static_cast<size_t>(r.number)));

  std::optional<exporting::PhonebookFile> existing;
  struct stat st {};
  if (settings.Has("--merge") && !to_stdout && ::stat(settings.out.c_str(), &st) == 0) {
    std::string bytes, reason;
    if (!ReadPhonebook(settings.out, bytes, reason)) {
      err << kTool << ": " << settings.out << ": cannot read: " << reason << "; it is left as it was\n";
      return kExitFailed;
    }
    try {
      existing = format.read(bytes);
    } catch (const exporting::PhonebookFormatError& e) {
      err << kTool << ": " << settings.out << ": " << e.what() << ": not " << (std::strchr("aeiou", format.name[0]) ? "an " : "a ")
          << format.name
          << " file; it is left as it was\n";
      return kExitFailed;
    }
  }

  exporting::MergeCounts counts;
  std::string bytes;
  try {
    bytes = format.write(entries, existing ? &*existing : nullptr, &counts);
  } catch (const std::invalid_argument& e) {
    err << kTool << ": " << format.name << ": " << e.what() << "; " << (to_stdout ? "nothing" : settings.out)
        << " is not written\n";
    return kExitFailed;
  }
  try {
    exporting::OutputFile output;
    output.Create(exporting::OutputName{settings.out, to_stdout});
    output.Write(bytes);
    output.Close();
  } catch (const platform::RuntimeError& e) {
    err << kTool << ": " << (to_stdout ? "standard output" : e.Path().empty() ? settings.out : e.Path()) << ": "
        << platform::SystemErrorText(e)
        << "\n";
    return kExitFailed;
  }

  size_t without_number = 0, telnet = 0;
  for (const auto& e : entries) {
    without_number += e.digits.empty() && e.telnet_host.empty() ? 1 : 0;
    telnet += e.telnet_host.empty() ? 0 : 1;
  }
  // minicom dials modems only: a node reached by telnet alone gets an entry without a number.
  const bool telnets = std::string_view(format.name) != "minicom";
  if (!telnets) without_number += telnet;
  err << kTool << ": " << (to_stdout ? "standard output" : settings.out) << ": " << format.name << ": "
      << Entries(entries.size()) << " written, " << without_number << " without a number";
  if (telnet > 0 && telnets) err << ", " << telnet << " telnet";
  if (telnet > 0 && !telnets) err << " (" << telnet << " of them with a telnet host only, which minicom cannot dial)";
  if (existing) err << "; of its own " << Entries(counts.kept) << " kept, " << counts.replaced << " replaced";
  err << "\n";
  if (std::string_view(format.lost) != "nothing") err << kTool << ": " << format.name << " loses " << format.lost << "\n";
  return kExitOk;
}

}  // namespace listtool
