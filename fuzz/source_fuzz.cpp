// The list tool's source reader over arbitrary texts. A source that reads without errors gives
// sealed records, and its list written out and read back as a source builds the same bytes
// (unless the reader warns that the text cannot express some of them). Its error messages are
// UTF-8 whatever the text holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/crc32.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "db/list_source.h"
#include "fuzz_support.h"
#include "platform/plain_file.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const db::ParsedSource parsed = db::ParseSource(text);
  for (const db::SourceError& e : parsed.errors) {
    if (e.line < 1) std::abort();
    // A message never carries bytes of the source that are not UTF-8.
    const std::string message = db::FormatError("fuzz.txt", e);
    for (size_t i = 0; i < message.size();) {
      const platform::Utf8Char ch = platform::DecodeUtf8Whole(message, i);
      if (ch.status != platform::Utf8Status::kComplete) std::abort();
      i += ch.length;
    }
  }
  if (!parsed.errors.empty()) return 0;
  for (const db::BbsRecord& r : parsed.list.records)
    if (db::RecordCheckValue(r) != r.CheckValue.Get()) std::abort();

  const std::string bytes = db::ListBytes(parsed.list);
  const std::string path = fuzzing::WorkFolder() + "source.dat";
  fuzzing::WriteBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  db::ListFileContents contents;
  std::string error;
  if (!db::ReadListContents(path, contents, error)) std::abort();
  if (contents.records.size() != parsed.list.records.size()) std::abort();
  const db::DumpedSource dumped = db::DumpSource(contents);
  if (!dumped.warnings.empty()) return 0;
  const db::ParsedSource again = db::ParseSource(dumped.text);
  if (!again.errors.empty() || db::ListBytes(again.list) != bytes) std::abort();
  return 0;
}
