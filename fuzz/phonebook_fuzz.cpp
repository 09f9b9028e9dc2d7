// The dialing directories that --merge reads, from arbitrary bytes: a user's file in any state.
//
// Input: one byte that picks the format (SyncTERM, qodem, minicom, IcyTerm), then the file.
// A file that reads is merged with a small export, and the result must read again, with every
// entry of the user's that the export does not write byte for byte as it stood, in its order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/phonebook.h"
#include "formats/registry.h"

namespace {

const std::vector<formats::PhonebookEntry>& Export() {
  static const std::vector<formats::PhonebookEntry> entries = {
      {"Северный Ветер", "1234567", {"Телефон: (095) 123-45-67", "END"}},
      {"Nova", "", {}},
      {"nova", "2741908", {"E"}},
  };
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<const formats::PhonebookFormat*> books;
  for (const formats::Format* f : formats::Formats())
    if (f->phonebook) books.push_back(f->phonebook);
  const formats::PhonebookFormat& format = *books[data[0] % books.size()];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  formats::PhonebookFile file;
  try {
    file = format.read(bytes);
  } catch (const formats::PhonebookFormatError&) {
    return 0;
  }
  formats::MergeCounts counts;
  const std::string merged = format.write(Export(), &file, &counts);
  formats::PhonebookFile again;
  try {
    again = format.read(merged);
  } catch (const formats::PhonebookFormatError&) {
    std::abort();  // a merge must give a file of the format
  }
  // Every entry of this export is in the file, beside the user's kept ones.
  size_t named = 0, unnamed = 0;
  for (const auto& p : again.pieces) named += p.name ? 1 : 0;
  for (const auto& p : file.pieces) unnamed += p.name ? 0 : 1;
  if (named != counts.kept + Export().size()) std::abort();
  if (!file.pieces.empty() && again.head.compare(0, file.head.size(), file.head) != 0) std::abort();
  // The kept entries and the pieces that are no entries come back in their order, each as it
  // stood (a text file's last line may have gained its line end).
  size_t matched = 0, at = 0;
  for (const auto& piece : file.pieces) {
    for (size_t i = at; i < again.pieces.size(); ++i) {
      const std::string& b = again.pieces[i].bytes;
      if (b == piece.bytes || b == piece.bytes + "\n") {
        ++matched;
        at = i + 1;
        break;
      }
    }
  }
  if (matched < counts.kept + unnamed) std::abort();
  return 0;
}
