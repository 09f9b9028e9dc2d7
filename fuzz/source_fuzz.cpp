// The list tool's source reader over arbitrary texts. A source that reads without errors gives
// sealed records, and its list written out and read back as a source builds the same bytes
// (unless the reader warns that the text cannot express some of them). Its error messages are
// UTF-8 whatever the text holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/crc32.h"
#include "fuzz_support.h"
#include "platform/utf8.h"
#include "zalvor-db/list_file.h"
#include "zalvor-db/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const listtool::ParsedSource parsed = listtool::ParseSource(text);
  for (const listtool::SourceError& e : parsed.errors) {
    if (e.line < 1) std::abort();
    // A message never carries bytes of the source that are not UTF-8.
    const std::string message = listtool::FormatError("fuzz.txt", e);
    for (size_t i = 0; i < message.size();) {
      const platform::Utf8Char ch = platform::DecodeUtf8Whole(message, i);
      if (ch.status != platform::Utf8Status::kComplete) std::abort();
      i += ch.length;
    }
  }
  if (!parsed.errors.empty()) return 0;
  for (const db::BbsRecord& r : parsed.list.records)
    if (db::RecordCheckValue(r) != r.CheckValue.Get()) std::abort();

  const std::string bytes = listtool::ListBytes(parsed.list);
  const std::string path = fuzzing::WorkFolder() + "source.dat";
  fuzzing::WriteBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  listtool::ListFileContents contents;
  std::string error;
  if (!listtool::ReadListFile(path, contents, error)) std::abort();
  if (contents.records.size() != parsed.list.records.size()) std::abort();
  const listtool::DumpedSource dumped = listtool::DumpSource(contents);
  if (!dumped.warnings.empty()) return 0;
  const listtool::ParsedSource again = listtool::ParseSource(dumped.text);
  if (!again.errors.empty() || listtool::ListBytes(again.list) != bytes) std::abort();
  return 0;
}
