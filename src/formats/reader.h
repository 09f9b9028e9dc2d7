// The one interface of the readers: a file's bytes in, what they hold out (the BBSes of a
// list, or the entries of a phone book as they stand), and every fault with the line or
// record number where it is.
//
// Adding a reader (an importer of a nodelist, of JSON or CSV, of a phone book): write
// `ReadResult ReadSomething(std::string_view bytes)` in the format's own file in this folder
// (a new format: the file that also has its writer, if any, and its registry entry), and name
// it as the `reader` of the format's entry (registry.h); nothing else changes. What
// `zalvor-db import FORMAT FILE OUT` reads is the entry's ListImport (registry.h). A reader fills
// `records` with sealed records (db::SealRecord) in the list's order, or `phonebook` with a phone
// book's pieces; it reads as far as it can and names each fault it finds, and a caller uses what
// was read only when `faults` is empty.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "formats/phonebook.h"

namespace formats {

// A place in a file that cannot be read as its format, and why.
struct ReadFault {
  std::string unit;  // "line" or "record", or a place without a number ("the header")
  size_t where;      // counted from 1; 0 for a place without a number
  std::string what;
  // "line 12: what" (or "the header: what"), as the messages give it.
  std::string Text() const { return unit + (where > 0 ? " " + std::to_string(where) : "") + ": " + what; }
};

struct ReadResult {
  std::vector<db::BbsRecord> records;     // the BBSes of a list
  std::optional<PhonebookFile> phonebook;  // a phone book's entries and the bytes around them
  std::vector<ReadFault> faults;          // empty: the whole file was read
};

using FormatReader = ReadResult (*)(std::string_view bytes);

// A phone book's reader as a FormatReader: its pieces, or the fault it stopped at.
ReadResult ReadPhonebook(PhonebookFile (*read)(std::string_view bytes), std::string_view bytes);
template <PhonebookFile (*Read)(std::string_view bytes)>
ReadResult PhonebookReader(std::string_view bytes) {
  return ReadPhonebook(Read, bytes);
}

}  // namespace formats
