// zalvor-db import csv over arbitrary bytes: see import_round_trip.h, the file read whole and
// read a piece at a time.
#include "import_round_trip.h"

namespace {

void ReadCsv(std::string& text, const importing::ImportOptions& options, importing::ImportedList& out) {
  importing::ReadCsvList(text, options, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::PiecesTakeWhatTheWholeTakes(data, size, ReadCsv, importing::ReadCsvListInPieces);
  return fuzzing::ImportRoundTrip(data, size, "csv", "--bom", ReadCsv);
}
