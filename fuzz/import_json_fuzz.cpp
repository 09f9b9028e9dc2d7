// zalvor-db import json over arbitrary bytes: see import_round_trip.h. Besides, the document
// read a piece at a time (pieces of 1 to 128 bytes, from bits 3 to 5 of the first byte, each
// read giving a few bytes less now and then) takes exactly what the whole text takes, or gives
// up, having made no record that the whole text does not make in the same place.
#include <cstring>

#include "import_round_trip.h"

namespace {

void PiecesTakeWhatTheWholeTakes(const uint8_t* data, size_t size) {
  if (size == 0) return;
  importing::ImportOptions options;
  options.cut = data[0] & 1;
  options.ignore_unknown = data[0] & 2;
  const std::string original(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string text = original;
  importing::ImportedList whole, pieces;
  importing::ReadJsonList(text, options, whole);
  size_t at = 0;
  const bool taken = importing::ReadJsonListInPieces(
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PiecesTakeWhatTheWholeTakes(data, size);
  return fuzzing::ImportRoundTrip(data, size, "json", "--compact", importing::ReadJsonList);
}
