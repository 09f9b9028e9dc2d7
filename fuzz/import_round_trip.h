// What the import readers' fuzz targets share. Input: one byte of options (bit 0 --cut, bit 1
// --ignore-unknown), then the file. Whatever the reader takes without a fault must make a list
// whose every record carries its check value and that holds at most 65535 of them; that list
// exported again in the same format and read back must be the same bytes. A fault names a line
// and a column within the file.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "db/crc32.h"
#include "db/list_format.h"
#include "fuzz_support.h"
#include "platform/plain_file.h"
#include "zalvor-db/cli.h"
#include "zalvor-db/import_formats.h"

namespace fuzzing {

inline int ImportRoundTrip(const uint8_t* data, size_t size, const std::string& format,
                           void (*read)(std::string& text, const listtool::ImportOptions&, listtool::ImportedList&)) {
  if (size == 0) return 0;
  listtool::ImportOptions options;
  options.cut = data[0] & 1;
  options.ignore_unknown = data[0] & 2;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string original = text;
  listtool::ImportedList list;
  read(text, options, list);
  if (text != original) std::abort();  // the reader only pads the text
  if (list.Failed()) {
    if (list.errors.empty() || list.error_count < list.errors.size()) std::abort();
    for (const listtool::ImportError& e : list.errors) {
      const listtool::TextPlace end = listtool::PlaceOf(original, original.size());
      if (e.line < 1 || e.line > end.line || e.column < 1 || e.what.empty()) std::abort();
    }
    return 0;
  }
  if (list.records.size() > db::kMaxRecords) std::abort();
  for (const db::BbsRecord& r : list.records)
    if (db::RecordCheckValue(r) != r.CheckValue.Get()) std::abort();

  db::ListImage image;
  image.header.ListDate.Set(list.list_date.value_or(2450144));
  image.records = list.records;
  const std::string bytes = db::ListBytes(image);
  const std::string dir = WorkFolder();
  WriteBytes(dir + "import.dat", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::ostringstream out, err;
  if (listtool::RunTool({"check", dir + "import.dat"}, out, err) != 0) std::abort();
  if (listtool::RunTool({"export", format, dir + "import.dat", dir + "export.out", "--force"}, out, err) != 0)
    std::abort();
  if (listtool::RunTool({"import", format, dir + "export.out", dir + "again.dat", "--force", "--date",
                         db::FormatListDate(image.header.ListDate.Get()).find('/') != std::string::npos
                             ? db::FormatListDate(image.header.ListDate.Get())
                             : "01/03/1996"},
                        out, err) != 0)
    std::abort();
  std::string again, error;
  if (!platform::ReadWholeFile(dir + "again.dat", again, error)) std::abort();
  // The date of a list of no calendar date travels only in JSON's list_day_number.
  if (again.substr(db::kHeaderSize) != bytes.substr(db::kHeaderSize)) std::abort();
  return 0;
}

}  // namespace fuzzing
