/*
 * Runs a phone book parser and turns its PhonebookFormatError into one fault, phonebook left
 * unset; other exceptions pass through.
 */
#include "formats/reader.h"

namespace formats {

ReadResult ReadPhonebook(PhonebookFile (*read)(std::string_view bytes), std::string_view bytes) {
  ReadResult result;
  try {
    result.phonebook = read(bytes);
  } catch (const PhonebookFormatError& e) {
    result.faults.push_back({e.unit(), e.where(), e.reason()});
  }
  return result;
}

}  // namespace formats
