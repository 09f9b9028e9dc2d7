// zalvor-db import json over arbitrary bytes: see import_round_trip.h.
#include "import_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ImportRoundTrip(data, size, "json", "--compact", importing::ReadJsonList);
}
