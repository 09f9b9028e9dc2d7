// The dialing directories that --merge reads, from arbitrary bytes: a user's file in any state.
//
// Input: one byte that picks the format (SyncTERM, qodem, minicom, IcyTerm), then the file.
// A file that reads is merged with a small export, and then:
// - the result reads again, with the export's entries and the user's kept ones;
// - every piece of the user's but the entries replaced stands byte for byte in its order (a
//   text file's last line may have gained its line end), and so does every comment of a
//   replaced entry, right after the entry that took its place;
// - only entries of the export's names and kinds (modem, telnet; any SyncTERM section) are
//   replaced, one for one;
// - merging the same export into the result changes nothing;
// - the check of a file as it is written, its bytes in pieces of any size, refuses what the
//   reader refuses, in the reader's words, and passes the result of the merge.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/phonebook.h"
#include "formats/registry.h"

namespace {

const std::vector<formats::PhonebookEntry>& Export() {
  static const std::vector<formats::PhonebookEntry> entries = {
      {"Северный Ветер", "1234567", {"Телефон: (095) 123-45-67", "END"}, "", 0},
      {"Nova", "", {}, "", 0},
      {"nova", "2741908", {"E"}, "", 0},
      {"Nova", "2741909", {"# no comment"}, "", 0},
      {"Nova", "", {}, "nova.example", 2323},  // a telnet entry, where the program can telnet
  };
  return entries;
}

// How many of the export's entries bear each name and kind, as written in the format: the
// entries a merge may replace. The export is written alone and read back to learn them.
std::unordered_map<std::string, size_t> ExportNames(const formats::PhonebookFormat& format,
                                                    std::string (*key)(const std::string&)) {
  std::unordered_map<std::string, size_t> names;
  const std::string written = format.write(Export(), nullptr, nullptr);  // the pieces view it
  for (const auto& p : format.read(written).pieces)
    if (p.name) ++names[key(std::string(*p.name)) + '\n' + std::to_string(static_cast<int>(p.kind))];
  return names;
}

std::string Exact(const std::string& name) { return name; }
std::string Folded(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Where a piece stands in the merged file from `at` on: at the start of a line (of a record, in
// minicom's binary file), never inside another piece that happens to hold its bytes.
size_t FindPiece(const std::string& merged, const std::string& piece, size_t at, bool text) {
  for (size_t found = merged.find(piece, at); found != std::string::npos; found = merged.find(piece, found + 1)) {
    const bool starts = text ? found == 0 || merged[found - 1] == '\n' : found >= 14 && (found - 14) % 215 == 0;
    if (starts) return found;
  }
  return std::string::npos;
}

// A broken promise: what it was, for the finding's log.
[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "phonebook_fuzz: %s\n", what);
  std::abort();
}

// The check as written over bytes in pieces of the given size: "" when it passes them, else
// the fault it names.
std::string Checked(const formats::PhonebookFormat& format, std::string_view bytes, size_t piece) {
  try {
    const std::unique_ptr<formats::PhonebookCheck> check = format.stream->check_written();
    for (size_t at = 0; at < bytes.size(); at += piece) check->Add(bytes.substr(at, piece));
    check->End();
  } catch (const formats::PhonebookFormatError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::vector<const formats::Format*> books = [] {
    std::vector<const formats::Format*> found;
    for (const formats::Format* f : formats::Formats())
      if (f->phonebook) found.push_back(f);
    return found;
  }();
  const size_t which = data[0] % books.size();
  const formats::PhonebookFormat& format = *books[which]->phonebook;
  const std::string name = books[which]->name;
  const bool text = name != "minicom";
  std::string (*const key)(const std::string&) = name == "syncterm" ? Folded : Exact;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  formats::PhonebookFile file;
  const size_t piece = 1 + data[0] / books.size() % 64;  // the check's pieces, from the same byte
  try {
    file = format.read(bytes);
  } catch (const formats::PhonebookFormatError& e) {
    if (Checked(format, bytes, piece) != e.what()) Broken("the check as written and the reader disagree");
    return 0;
  }
  if (!Checked(format, bytes, piece).empty()) Broken("the check as written refuses what the reader reads");
  // What is read is the file, every byte of it.
  std::string joined(file.head);
  for (const auto& p : file.pieces) joined += p.bytes;
  if (joined != bytes) Broken("the pieces read are not the file");

  formats::MergeCounts counts;
  const std::string merged = format.write(Export(), &file, &counts);
  formats::PhonebookFile again;
  try {
    again = format.read(merged);
  } catch (const formats::PhonebookFormatError&) {
    Broken("the merge does not read back");
  }
  if (!Checked(format, merged, piece).empty()) Broken("the check as written refuses the merge");
  size_t named = 0, own_named = 0;
  for (const auto& p : again.pieces) named += p.name ? 1 : 0;
  for (const auto& p : file.pieces) own_named += p.name ? 1 : 0;
  if (counts.kept + counts.replaced != own_named) Broken("kept and replaced are not the entries");
  if (named != counts.kept + Export().size()) Broken("entries missing from the result");
  // A file of nothing but blank lines is written anew; any other keeps its start.
  if (!file.pieces.empty() && merged.compare(0, file.head.size(), file.head) != 0) Broken("the head changed");

  // The user's pieces in their order: each kept one byte for byte, each replaced one a
  // replaceable entry of one of the export's names, its comments right after the new entry.
  static std::vector<std::unordered_map<std::string, size_t>> names_of(books.size());
  auto& names = names_of[which];
  if (names.empty()) names = ExportNames(format, key);
  std::unordered_map<std::string, size_t> left = names;
  size_t at = file.pieces.empty() ? 0 : file.head.size(), replaced = 0;
  for (size_t i = 0; i < file.pieces.size(); ++i) {
    const formats::PhonebookPiece& p = file.pieces[i];
    std::string expected(p.bytes);
    const bool last = i + 1 == file.pieces.size();
    // The export's entries of its name that it may give way to: of its kind, or (a SyncTERM
    // section) of any kind.
    size_t* of_name = nullptr;
    if (p.name && p.kind != formats::EntryKind::kOther)
      for (const formats::EntryKind kind :
           {formats::EntryKind::kModem, formats::EntryKind::kTelnet, formats::EntryKind::kAny}) {
        if (p.kind != formats::EntryKind::kAny && kind != p.kind) continue;
        const auto it = left.find(key(std::string(*p.name)) + '\n' + std::to_string(static_cast<int>(kind)));
        if (it != left.end() && it->second > 0 && of_name == nullptr) of_name = &it->second;
      }
    if (of_name) {
      --*of_name;
      ++replaced;
      if (p.comments.empty()) continue;
      const size_t found = FindPiece(merged, p.comments, at, text);
      if (found == std::string::npos) Broken("a comment of a replaced entry lost");
      at = found + p.comments.size();
      continue;
    }
    const size_t found = FindPiece(merged, expected, at, text);
    if (found == std::string::npos) Broken("a piece lost, changed or out of its order");
    at = found + expected.size();
    if (text && last && !expected.empty() && expected.back() != '\n' && at < merged.size()) {
      if (merged[at] != '\n') Broken("the last line's end not added");
      ++at;
    }
  }
  if (replaced != counts.replaced) Broken("other entries replaced than the export's names");
  // Merging the same export again changes nothing.
  if (format.write(Export(), &again, nullptr) != merged) Broken("a second merge changes the file");
  return 0;
}
