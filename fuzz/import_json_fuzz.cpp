// zalvor-db import json over arbitrary bytes: see import_round_trip.h, the document read
// whole and read a piece at a time.
#include "import_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::PiecesTakeWhatTheWholeTakes(data, size, importing::ReadJsonList, importing::ReadJsonListInPieces);
  return fuzzing::ImportRoundTrip(data, size, "json", "--compact", importing::ReadJsonList);
}
