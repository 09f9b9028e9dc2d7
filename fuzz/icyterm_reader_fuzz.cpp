// IcyTerm's plain reader beside toml++, from arbitrary bytes as a user's phonebook.toml.
//
// - What the plain reader reads, toml++ reads too: the same keys with the same values at the
//   top and in every [[addresses]] table, and the reader by toml++ gives the same pieces.
// - What it leaves is read by toml++ alone: the phone book (or its refusal, in the same words)
//   is what the reader by toml++ gives.
// - A file it reads, merged with a small export, is one it reads again, and the check of that
//   merge as it is written (which keeps none of its bytes) passes it in pieces of any size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/icyterm_plain.h"
#include "formats/icyterm_reader.h"
#include "formats/phonebook.h"
#include "formats/registry.h"

namespace {

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "icyterm_reader_fuzz: %s\n", what.c_str());
  std::abort();
}

std::string Verdict(formats::PhonebookFile (*read)(std::string_view), std::string_view bytes) {
  try {
    const formats::PhonebookFile file = read(bytes);
    std::string said = "read " + std::string(file.head);
    for (const auto& p : file.pieces)
      said += "\n" + p.name.value_or("-") + "\n" + std::string(p.bytes) + p.comments;
    return said;
  } catch (const formats::PhonebookFormatError& e) {
    return e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string differ = testing_support::PlainAndTomlDiffer(bytes);
  if (!differ.empty()) Broken(differ);
  const std::optional<formats::PhonebookFile> plain = formats::icyterm::ReadPlain(bytes);
  if (!plain) {
    if (Verdict(formats::ReadIcytermPhonebook, bytes) !=
        Verdict(formats::icyterm::ReadWhole, bytes))
      Broken("a file beyond the plain form is not read as toml++ reads it");
    return 0;
  }

  static const std::vector<formats::PhonebookEntry> list = {
      {"Северный Ветер", "1234567", {"Телефон: \"1\"", "\\ END"}, "", 0},
      {"Nova", "", {}, "nova.example", 2323},
  };
  const formats::PhonebookFormat& format = *formats::FindFormat("icyterm")->phonebook;
  const std::string merged = format.write(list, &*plain, nullptr);
  if (!formats::icyterm::ReadPlain(merged)) Broken("a merge into a plain file is not plain");
  const size_t piece = 1 + (size > 0 ? data[size - 1] % 64 : 0);
  try {
    const std::unique_ptr<formats::PhonebookCheck> check = format.stream->check_merged(*plain);
    for (size_t at = 0; at < merged.size(); at += piece)
      check->Add(std::string_view(merged).substr(at, piece));
    check->End();
  } catch (const formats::PhonebookFormatError& e) {
    Broken(std::string("the check of the merge refuses it: ") + e.what());
  }
  return 0;
}
