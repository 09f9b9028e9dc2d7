// What the import readers' fuzz targets share. Input: one byte of options (bit 0 --cut, bit 1
// --ignore-unknown, bit 2 the export's own switch: --compact for JSON, --bom for CSV), then the
// file. A fault names a line and a column within the file. Whatever the reader takes without a
// fault must make a list that check passes (at most 65535 records, all of them counted by the
// header and read back whole from its file, each carrying its check value), and that list
// exported again by the format's own writer must import again, with no option and nothing cut,
// replaced or passed over, to the very same list bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "db/crc32.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "formats/list_import.h"
#include "formats/registry.h"
#include "fuzz_support.h"
#include "platform/plain_file.h"

namespace fuzzing {

using ImportReader = void (*)(std::string& text, const importing::ImportOptions&, importing::ImportedList&);

// The list file's bytes of what a reader took, as the import command writes them; the list
// date, where the file has none, the one the command would be given.
inline std::string ImportedListBytes(const importing::ImportedList& list) {
  db::ListImage image;
  image.header.ListDate.Set(list.list_date.value_or(2450144));
  image.records = list.records;
  return db::ListBytes(image);
}

using PiecesReader = bool (*)(const importing::ReadPiece& read, const importing::ImportOptions&,
                              importing::ImportedList&, size_t piece);

// The file read a piece at a time (pieces of 1 to 128 bytes, from bits 3 to 5 of the first
// byte, each read giving a few bytes less now and then) takes exactly what the whole text
// takes, or gives up, having made no record that the whole text does not make in the same
// place.
inline void PiecesTakeWhatTheWholeTakes(const uint8_t* data, size_t size, ImportReader read_whole,
                                        PiecesReader read_pieces) {
  if (size == 0) return;
  importing::ImportOptions options;
  options.cut = data[0] & 1;
  options.ignore_unknown = data[0] & 2;
  const std::string original(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string text = original;
  importing::ImportedList whole, pieces;
  read_whole(text, options, whole);
  size_t at = 0;
  const bool taken = read_pieces(
      [&](char* into, size_t count) -> int64_t {
        const size_t n = std::min({count, original.size() - at, 1 + at % 13});
        std::memcpy(into, original.data() + at, n);
        at += n;
        return static_cast<int64_t>(n);
      },
      options, pieces, size_t{1} << (data[0] >> 3 & 7));
  if (taken && whole.Failed()) std::abort();
  if (!whole.Failed() && pieces.records.size() > whole.records.size()) std::abort();
  for (size_t i = 0; i < pieces.records.size() && i < whole.records.size(); ++i)
    if (std::memcmp(&pieces.records[i], &whole.records[i], sizeof(db::BbsRecord)) != 0) std::abort();
  if (!taken) return;
  if (pieces.records.size() != whole.records.size() || pieces.list_date != whole.list_date ||
      pieces.cut != whole.cut || pieces.passed_over != whole.passed_over || pieces.error_count != 0)
    std::abort();
}

// format_name: the format in the registry; its_switch: the writer's option that bit 2 gives.
inline int ImportRoundTrip(const uint8_t* data, size_t size, const char* format_name, const char* its_switch,
                           ImportReader read) {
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

  // The list as check reads it.
  const std::string bytes = ImportedListBytes(list);
  const std::string path = WorkFolder() + "import.dat";
  WriteBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  db::ListFileContents contents;
  std::string error;
  if (!db::ReadListContents(path, contents, error) || !contents.has_header || contents.trailing != 0 ||
      contents.header.RecordCount.Get() != list.records.size() || contents.records.size() != list.records.size())
    std::abort();
  for (const db::BbsRecord& r : contents.records)
    if (db::RecordCheckValue(r) != r.CheckValue.Get()) std::abort();

  // Exported again as the list tool exports it, and imported again.
  const formats::Format* format = formats::FindFormat(format_name);
  if (!format || !format->writer) std::abort();
  formats::FormatOptions export_options;
  if (data[0] & 4) export_options.options.emplace_back(its_switch, "");
  const std::string exported = WorkFolder() + "export." + format_name;
  {
    const std::unique_ptr<formats::ListWriter> writer = format->writer({exported}, export_options);
    writer->Begin({contents.header.ListDate.Get(), static_cast<uint32_t>(contents.records.size())});
    for (size_t i = 0; i < contents.records.size(); ++i)
      writer->Record({static_cast<int32_t>(i + 1), &contents.records[i], true});
    writer->End();
  }
  std::string again_text;
  if (!platform::ReadWholeFile(exported, again_text, error)) std::abort();
  importing::ImportedList again;
  read(again_text, {}, again);
  if (again.Failed() || again.cut != 0 || again.replaced != 0 || again.passed_over != 0) std::abort();
  if (ImportedListBytes(again) != bytes) std::abort();
  return 0;
}

}  // namespace fuzzing
