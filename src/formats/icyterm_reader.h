// IcyTerm's phone book read in the form that IcyTerm's own files and our writer use, in one pass
// over its bytes: a few keys at the top (version = "1.1.0"), then [[addresses]] tables of
// `key = value` lines, each value a basic or literal string on one line, an integer or a
// boolean; comments, blank lines, CR LF line ends. Every rule of TOML over that form is kept,
// exactly as toml++ keeps it (valid UTF-8, the escapes, no control character, no key twice in
// a table, version a string, every address its system_name).
//
// A file that goes beyond that form, or breaks one of those rules, is not refused here: the
// plain reader says where it stopped, and the file is read whole by toml++ instead (which
// gives TOML's verdict in its own words). So what it reads, toml++ reads the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/phonebook.h"

namespace formats::icyterm {

// A value as it stands on its line.
struct PlainValue {
  enum class Type : uint8_t { kBasic, kLiteral, kInteger, kBoolean };
  Type type = Type::kBasic;
  std::string_view
      text;  // a string's bytes between its quotes, as written; else the value as written
};

// One line of the file, with its line end (the last line of a file may have none).
struct PlainLine {
  std::string_view text;
  LineKind kind = LineKind::kBlank;
  bool table = false;  // an [[addresses]] line
  // A key of the table the line is in (of the top before the first table); empty on other lines.
  std::string_view key;
  PlainValue value;
};

// The lines of a file, read in blocks that each end at a line's end (all but the file's last);
// the state of its tables goes from one block to the next, so a file may come in pieces.
class PlainToml {
 public:
  enum class Step { kLine, kBlockEnd, kBeyond };

  // The next block of lines: the file's next bytes, ending with a line end unless last (the end
  // of the file). False (and beyond()) when the block is not valid UTF-8.
  bool Block(std::string_view bytes, bool last);
  // The next line of the block in line(); kBlockEnd when the block is through; kBeyond when the
  // line goes beyond the form or breaks a rule (the lines after it are not read).
  Step Next();
  const PlainLine& line() const { return line_; }
  // The rules over the whole file, once its last block is read: false when one is broken.
  bool Finish();

  bool beyond() const { return beyond_; }
  size_t line_number() const {
    return number_;
  }  // of the line read last (or where it stopped), from 1
  const char* reason() const { return reason_; }  // why it stopped

 private:
  Step Beyond(const char* reason);
  bool Stop(const char* reason);  // Beyond, as false
  bool Value(const char*& p, const char* end);
  bool LineEnd(const char*& p, const char* end, const char* line);
  bool EndTable();

  const char* at_ = nullptr;  // the block's rest
  const char* end_ = nullptr;
  bool last_ = false;
  bool started_ = false;  // the first line is read (a byte order mark may stand before it)
  bool content_ = false;  // a byte besides spaces, tabs and line ends (the file is not blank)
  bool beyond_ = false;
  size_t number_ = 0;
  const char* reason_ = "";
  PlainLine line_;

  // The keys of the table being read: the first 16 bytes of each, and the rest of a longer one
  // among rests_. More keys than kKeysMax in one table are left to toml++ (each new key is
  // compared with the table's others; an address of IcyTerm's has some 25 at most).
  static constexpr size_t kKeysMax = 64;
  struct Key {
    uint64_t head[2];  // zeros after a shorter key
    uint32_t size;
    uint32_t rest;  // where its bytes past the 16th stand in rests_
  };
  Key key_[kKeysMax];
  bool AddKey(std::string_view key, Key words);  // words: its first 16 bytes, and its size
  size_t keys_ = 0;
  std::string rests_;
  bool in_table_ = false;  // an [[addresses]] table is being read (else the top)
  bool name_ = false;      // it has its system_name, a string
  bool version_ = false;   // the top has its version, a string
};

// A basic string's text between its quotes (as PlainToml passed it) with its escapes made the
// characters they stand for.
std::string DecodeBasic(std::string_view text);
// A string value's text (basic or literal).
std::string DecodeString(const PlainValue& value);

// The phone book read by the plain reader alone: nullopt where the file goes beyond its form
// (or breaks a rule), where toml++ is to read it whole.
std::optional<PhonebookFile> ReadPlain(std::string_view bytes);
// The phone book read by toml++ alone, as it is read beyond the plain form (the depth of its keys
// checked first).
PhonebookFile ReadWhole(std::string_view bytes);

}  // namespace formats::icyterm
