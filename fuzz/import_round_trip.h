// What the import readers' fuzz targets share. Input: one byte of options (bit 0 --cut, bit 1
// --ignore-unknown), then the file. A fault names a line and a column within the file. Whatever
// the reader takes without a fault must make a list that check passes (at most 65535 records,
// each carrying its check value, read back whole from its file) and that exports again: its
// source dumped builds the same bytes (where no text holds a line break, which it cannot give), and every record makes a phone book
// entry that qodem's writer takes.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/crc32.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "db/list_source.h"
#include "formats/list_import.h"
#include "formats/phonebook.h"
#include "fuzz_support.h"

namespace fuzzing {

inline int ImportRoundTrip(const uint8_t* data, size_t size,
                           void (*read)(std::string& text, const importing::ImportOptions&, importing::ImportedList&)) {
  if (size == 0) return 0;
  importing::ImportOptions options;
  options.cut = data[0] & 1;
  options.ignore_unknown = data[0] & 2;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string original = text;
  importing::ImportedList list;
  read(text, options, list);
  if (text != original) std::abort();  // the reader only pads the text
  if (list.Failed()) {
    if (list.errors.empty() || list.error_count < list.errors.size()) std::abort();
    const importing::TextPlace end = importing::PlaceOf(original, original.size());
    for (const importing::ImportError& e : list.errors)
      if (e.line < 1 || e.line > end.line || e.column < 1 || e.what.empty()) std::abort();
    return 0;
  }
  if (list.records.size() > db::kMaxRecords) std::abort();

  db::ListImage image;
  image.header.ListDate.Set(list.list_date.value_or(2450144));
  image.records = list.records;
  const std::string bytes = db::ListBytes(image);
  const std::string path = WorkFolder() + "import.dat";
  WriteBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  db::ListFileContents contents;
  std::string error;
  if (!db::ReadListContents(path, contents, error) || contents.records.size() != image.records.size()) std::abort();
  std::vector<formats::PhonebookEntry> entries;
  for (size_t i = 0; i < contents.records.size(); ++i) {
    const db::BbsRecord& r = contents.records[i];
    if (db::RecordCheckValue(r) != r.CheckValue.Get()) std::abort();
    entries.push_back(formats::PhonebookEntryOf(r, i + 1));
  }
  // The source gives a line break inside a text as a space, and says so: nothing else may be
  // beyond it.
  const db::DumpedSource dumped = db::DumpSource(contents);
  for (const std::string& w : dumped.warnings)
    if (w.find("line break") == std::string::npos) std::abort();
  if (!dumped.warnings.empty()) {
    if (!entries.empty()) formats::QodemPhonebook(entries, nullptr);
    return 0;
  }
  const db::ParsedSource again = db::ParseSource(dumped.text);
  if (!again.errors.empty() || db::ListBytes(again.list) != bytes) std::abort();
  if (!entries.empty()) formats::QodemPhonebook(entries, nullptr);
  return 0;
}

}  // namespace fuzzing
