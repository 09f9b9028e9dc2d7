// The list read back from another program's file: the readers of `zalvor-db import` (the JSON
// and CSV of the exports, the dialing directories), what each fills in (the records, their
// faults with the place of each), and the values of a record stored from the forms the exports
// write: texts in UTF-8, working days as names and a byte, hours as HH:MM and minutes, flags
// as booleans or bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "db/list_format.h"
#include "db/source_values.h"

namespace importing {

using db::FieldInfo;
using db::FieldKind;
using db::Fields;

struct ImportOptions {
  bool cut = false;             // a text longer than its field is cut to it, not refused
  bool ignore_unknown = false;  // a key or a column that names no field is passed over
};

// A fault of the file read: its line and column (counted from 1; 0 when there is none), what
// names the place (a JSON key path, a CSV row and column), and what is wrong.
struct ImportError {
  size_t line = 0;
  size_t column = 0;
  std::string where;
  std::string what;
};

struct ImportedList {
  static constexpr size_t kErrorsKept = 50;

  // Where the records go. A reader makes each one in NewRecord and ends it with RecordDone;
  // without a sink they are all kept in records, with one the sink takes them in pieces of
  // kPiece, as long as the file has no fault, and records holds the piece not yet handed on.
  static constexpr size_t kPiece = 256;
  using Sink = std::function<void(const db::BbsRecord* records, size_t count)>;

  std::optional<int32_t> list_date;    // the file's own date, where it has one (a day number)
  std::vector<db::BbsRecord> records;  // sealed, in the order of the file
  Sink sink;
  size_t handed_on = 0;                // records the sink has taken
  size_t cut = 0;                      // texts cut to their field
  size_t replaced = 0;                 // characters the code page lacks, stored as '?'
  size_t other_kinds = 0;              // phone book entries that dial no modem (telnet, SSH...)
  size_t passed_over = 0;              // unknown keys or columns passed over, blank rows
  std::vector<ImportError> errors;     // the first kErrorsKept
  size_t error_count = 0;

  // Whether another error would still be kept (its place is worth finding).
  bool KeepsErrors() const { return errors.size() < kErrorsKept; }
  void Fail(ImportError e) {
    ++error_count;
    if (KeepsErrors()) errors.push_back(std::move(e));
  }
  bool Failed() const { return error_count > 0; }

  // The records made so far.
  size_t Count() const { return handed_on + records.size(); }
  // Room for about `expected` records (with a sink, for one piece), made once.
  void Reserve(size_t expected) { records.reserve(sink ? kPiece : expected); }
  db::BbsRecord& NewRecord() { return records.emplace_back(); }
  void RecordDone() {
    if (sink && records.size() >= kPiece) HandOn();
  }
  // Hands the records held to the sink; once the file has a fault they are dropped instead.
  void HandOn() {
    if (!Failed()) sink(records.data(), records.size());
    handed_on += records.size();
    records.clear();
  }
};

// How a text that does not fit is stored.
enum class TextFit {
  kRefuse,   // too long, or a character the code page lacks: a fault
  kCut,      // too long: cut at a character; a lacking character is still a fault
  kReplace,  // both: cut, and each lacking character (or a byte that is no UTF-8) as '?'
};

// Stores a UTF-8 text into a text field in code page 866. Returns the fault (empty when it was
// stored); cut and replaced count what kCut and kReplace did.
std::string StoreText(const FieldInfo& field, std::string_view utf8, db::BbsRecord& record, TextFit fit,
                      size_t& cut, size_t& replaced);

// The quick form of StoreText for the text of a JSON string, from s (after its opening
// quote), before end: stored where it is ASCII (no escape, no control character) and the two
// bytes of letters below U+0800 that code page 866 has, up to its closing quote, and fits the
// field. Returns the byte after that quote; nullptr where the text has anything else, or end
// comes first: then it is to be stored by StoreText, over what was written here. The field is
// zero before (a record just made).
const char* StoreJsonString(const FieldInfo& field, const char* s, const char* end, db::BbsRecord& record);

// The quick form of StoreText for a cell of CSV as the export writes it, from s (its first
// byte, or the one after its opening quote where quoted) before end: stored where it is ASCII
// and letters of two bytes (or any character code page 866 has) up to the cell's end, and fits
// the field. The cell ends at the separator or a line break; a quoted one at its closing quote,
// a doubled quote inside it standing for one. Returns the byte after the cell's text (a
// separator or a line break; past the closing quote where quoted); nullptr where the cell has
// anything else or end comes first: then it is to be stored by StoreText, over what was
// written here. The field is zero before (a record just made).
const char* StoreCsvCell(const FieldInfo& field, const char* s, const char* end, char separator, bool quoted,
                         db::BbsRecord& record);

// A number into a number field (a day set or a flag 0 to 255, hours 0 to 65535 minutes, a
// speed of 32 bits); the fault when it is out of the field's range.
std::string StoreNumber(const FieldInfo& field, int64_t value, db::BbsRecord& record);

// A whole number written in a text ("14400", "-1", " 7 "); nothing when it is not one.
std::optional<int64_t> ParseInteger(std::string_view text);

// A value of two parts as the exports write them: WorkDays as day names and their byte, hours
// as HH:MM and minutes. Either part may be missing; when both are given they must say the
// same (the byte may add bit 7, which no name says), and the number holds. The fault, if any.
std::string StoreDays(const FieldInfo& field, std::optional<std::string_view> names, std::optional<int64_t> byte,
                      db::BbsRecord& record);
std::string StoreHours(const FieldInfo& field, std::optional<std::string_view> clock, std::optional<int64_t> minutes,
                       db::BbsRecord& record);

// A flag written as a word: true, false, yes, no, да, нет (any case), or a byte 0 to 255.
std::string StoreFlagWord(const FieldInfo& field, std::string_view word, db::BbsRecord& record);

// The line and the column (in characters, from 1) of a byte offset of a text.
struct TextPlace {
  size_t line;
  size_t column;
};
TextPlace PlaceOf(std::string_view text, size_t offset);

// The offset of the first byte of text that is not UTF-8, or npos.
size_t FirstInvalidUtf8(std::string_view text);

// The export's JSON document: {"list_date": ..., "records": [{...}, ...]}, every field under its
// name, the derived keys (number, CheckValue, verified, phone_formatted, dial_digits,
// list_day_number) read and passed over. The text is made larger by a few bytes of padding
// that the parser reads past its end (its contents stay).
void ReadJsonList(std::string& text, const ImportOptions& options, ImportedList& out);

// Where a reader that takes its file a piece at a time gets the next bytes: up to count of
// them at into; how many came (0 at the end of the file), or -1 when it cannot be read.
using ReadPiece = std::function<int64_t(char* into, size_t count)>;

// The size of the pieces of a file read in pieces.
inline constexpr size_t kPieceSize = size_t{1} << 20;

// The same document read a piece of about piece bytes at a time, so that the memory it takes
// stays the size of a piece, not of the file. False when it gives up: the file has a fault, or
// a form that it takes only whole (a line longer than 1 MiB: a document on one line). Then the
// records made so far (those the sink took among them) are the first of the file's, and the
// file must be read again whole by ReadJsonList, which names its faults.
bool ReadJsonListInPieces(const ReadPiece& read, const ImportOptions& options, ImportedList& out,
                          size_t piece = kPieceSize);

// The export's CSV: a header row naming the columns (in any order, some left out), then a row
// per record; a byte order mark, CR LF or LF, and ",", ";" or a tab as the separator, found
// from the header.
void ReadCsvList(std::string_view text, const ImportOptions& options, ImportedList& out);

// The same read a piece of about piece bytes at a time, each up to a line break, as
// ReadJsonListInPieces: false when it gives up (the file has a fault, a line longer than 1 MiB
// or no line break at all), and the file must be read again whole by ReadCsvList.
bool ReadCsvListInPieces(const ReadPiece& read, const ImportOptions& options, ImportedList& out,
                         size_t piece = kPieceSize);

// A terminal program's dialing directory: each entry a record, the notes that the export
// writes parsed back into their fields, other notes and the address of an entry that dials no
// modem in ExtraInfo. A text that does not fit is cut, a character code page 866 lacks stored
// as '?', and both counted.
void ReadSynctermList(std::string& text, const ImportOptions& options, ImportedList& out);
void ReadQodemList(std::string& text, const ImportOptions& options, ImportedList& out);
void ReadMinicomList(std::string& text, const ImportOptions& options, ImportedList& out);
void ReadIcytermList(std::string& text, const ImportOptions& options, ImportedList& out);

}  // namespace importing
