#include "zalvor-db/phonebook_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "db/crc32.h"
#include "zalvor-db/cli.h"
#include "zalvor-db/list_file.h"

namespace listtool {

namespace {

constexpr const char* kTool = "zalvor-db";

std::string Entries(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// The list's records as entries; false, with each fault reported, when any record is damaged
// or missing.
bool ReadEntries(const std::string& path, std::vector<exporting::PhonebookEntry>& entries, std::ostream& err) {
  ListFileContents file;
  std::string reason;
  if (!ReadListFile(path, file, reason)) {
    err << kTool << ": " << path << ": cannot read: " << reason << "\n";
    return false;
  }
  if (!file.has_header) {
    err << kTool << ": " << path << ": not a list: " << file.size << " bytes, fewer than its 88-byte header\n";
    return false;
  }
  bool good = true;
  for (size_t i = 0; i < file.records.size(); ++i)
    if (file.records[i].CheckValue.Get() != db::RecordCheckValue(file.records[i])) {
      err << kTool << ": " << path << ": record " << i + 1 << ": damaged: its check value does not match\n";
      good = false;
    }
  for (size_t n = file.records.size() + 1; n <= file.header.RecordCount.Get(); ++n) {
    err << kTool << ": " << path << ": record " << n << ": missing\n";
    good = false;
  }
  if (!good) return false;
  for (size_t i = 0; i < file.records.size(); ++i) entries.push_back(exporting::PhonebookEntryOf(file.records[i], i + 1));
  return true;
}

}  // namespace

int ExportPhonebook(const PhonebookRequest& request, std::ostream& out, std::ostream& err) {
  const exporting::PhonebookFormat& format = *request.format;
  const bool to_stdout = request.out == "-";
  std::vector<exporting::PhonebookEntry> entries;
  if (!ReadEntries(request.database, entries, err)) return kExitFailed;

  std::optional<exporting::PhonebookFile> existing;
  struct stat st {};
  if (!to_stdout && ::stat(request.out.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      err << kTool << ": " << request.out << ": is a folder, not a file\n";
      return kExitFailed;
    }
    if (!request.merge && !request.force) {
      err << kTool << ": " << request.out << " exists; --force replaces it, --merge adds the list to it\n";
      return kExitFailed;
    }
    if (request.merge) {
      std::string bytes, reason;
      if (!ReadWholeFile(request.out, bytes, reason)) {
        err << kTool << ": " << request.out << ": cannot read: " << reason << "\n";
        return kExitFailed;
      }
      try {
        existing = format.read(bytes);
      } catch (const exporting::PhonebookFormatError& e) {
        err << kTool << ": " << request.out << ": " << e.what() << ": not a " << format.name
            << " file; it is left as it was\n";
        return kExitFailed;
      }
    }
  }

  exporting::MergeCounts counts;
  std::string bytes;
  try {
    bytes = format.write(entries, existing ? &*existing : nullptr, &counts);
  } catch (const std::invalid_argument& e) {
    err << kTool << ": " << format.name << ": " << e.what() << "; " << request.out << " is not written\n";
    return kExitFailed;
  }
  if (to_stdout) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
  } else {
    std::string reason;
    if (!WriteFileWhole(request.out, bytes, reason)) {
      err << kTool << ": " << request.out << ": " << reason << "\n";
      return kExitFailed;
    }
  }

  size_t without_number = 0;
  for (const auto& e : entries) without_number += e.digits.empty() ? 1 : 0;
  err << kTool << ": " << (to_stdout ? "standard output" : request.out) << ": " << format.name << ": "
      << Entries(entries.size()) << " written, " << without_number << " without a number";
  if (existing)
    err << "; of its own " << Entries(counts.kept) << " kept, " << counts.replaced << " replaced";
  err << "\n";
  if (std::string_view(format.lost) != "nothing")
    err << kTool << ": " << format.name << " loses " << format.lost << "\n";
  return kExitOk;
}

}  // namespace listtool
