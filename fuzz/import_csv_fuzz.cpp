// zalvor-db import csv over arbitrary bytes: see import_round_trip.h.
#include "import_round_trip.h"

namespace {

void ReadCsv(std::string& text, const importing::ImportOptions& options, importing::ImportedList& out) {
  importing::ReadCsvList(text, options, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ImportRoundTrip(data, size, "csv", "--bom", ReadCsv);
}
