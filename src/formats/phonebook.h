// The list as the dialing directory of today's terminal programs (SyncTERM, qodem, minicom,
// IcyTerm): one modem entry per BBS, what its own fields cannot hold put into its notes, and
// the merge of an export into the user's existing directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/record.h"
#include "util/command_line.h"

namespace formats {

class TextBuffer;

// One BBS as a modem entry, in UTF-8.
struct PhonebookEntry {
  std::string name;    // the list's name, spaces trimmed; "BBS n" when it has none
  std::string digits;  // exactly what the dial command sends for the record; may be empty
  std::vector<std::string> notes;  // "Label: value" lines, no control characters
  // A node reached over the Internet only (no digits, a telnet host among its flags): the
  // programs that can telnet write a telnet entry in place of a modem entry.
  std::string telnet_host{};
  uint16_t telnet_port = 0;
};

// The entry of record number n (counted from 1); without its notes for a format that keeps none.
PhonebookEntry PhonebookEntryOf(const db::BbsRecord& record, size_t number, bool notes = true);
// Its name alone, as PhonebookEntryOf gives it.
std::string PhonebookNameOf(const db::BbsRecord& record, size_t number);
// A field's text as the notes and names hold it, in code page 866, at p (at most its size):
// control characters and the no-break space (0xFF) as spaces, the spaces at both ends left
// out. Where it ends.
char* PutPlainCp866(char* p, std::string_view text);
// Its number or telnet address alone, into e (its name and notes are left as they are).
void PhonebookDialOf(const db::BbsRecord& record, PhonebookEntry& e);

// An entry's notes as they come from the record, in code page 866: the lines one after
// another, joined by "; " as SyncTERM and IcyTerm write them, and where each one is. Their
// UTF-8 form is PhonebookEntryOf's notes. No line holds a control character (they are made
// spaces), and none starts or ends with a space.
struct PhonebookNotes {
  static constexpr size_t kLinesMax = 13;
  // Every text field at its capacity, the labels, the separators, the days and the speeds
  // take some 1200 bytes at most.
  static constexpr size_t kBytesMax = 2048;
  char text[kBytesMax];
  uint16_t start[kLinesMax];
  uint16_t end[kLinesMax];
  size_t lines = 0;

  std::string_view Joined() const { return {text, lines == 0 ? size_t{0} : size_t{end[lines - 1]}}; }
  std::string_view Line(size_t i) const { return {text + start[i], static_cast<size_t>(end[i] - start[i])}; }
};
void MakePhonebookNotes(const db::BbsRecord& record, PhonebookNotes& notes);

// A UTF-8 byte order mark, which a text phone book may start with (some editors write one); it
// is no part of the first line.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline std::string_view PastBom(std::string_view bytes) {
  return bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom ? bytes.substr(kUtf8Bom.size()) : bytes;
}

// The largest phone book read for a merge: 256 MB (an export of the whole list is some 40 MB).
constexpr size_t kPhonebookMax = size_t{256} << 20;

// A file that cannot be read as its format: where (a line or a record number, counted from 1)
// and why.
class PhonebookFormatError : public std::runtime_error {
 public:
  PhonebookFormatError(std::string unit, size_t where, const std::string& what)
      : std::runtime_error(unit + " " + std::to_string(where) + ": " + what),
        unit_(std::move(unit)),
        where_(where),
        reason_(what) {}
  // A fault of a place without a number (a binary file's header): where() is 0.
  PhonebookFormatError(std::string place, const std::string& what)
      : std::runtime_error(place + ": " + what), unit_(std::move(place)), where_(0), reason_(what) {}
  size_t where() const { return where_; }
  const std::string& unit() const { return unit_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string unit_;
  size_t where_;
  std::string reason_;
};

// The kinds of entry that a merge tells apart.
enum class EntryKind { kOther, kModem, kTelnet, kAny };

// The name of a piece of a directory: none, a text of its own (a name that the reader made of
// the bytes, unquoted or decoded), or a view of the bytes read where the name stands in them as
// it is, which must outlive it. Used as an optional text: *name is the text.
class PieceName {
 public:
  PieceName() = default;
  PieceName(std::nullopt_t) {}
  PieceName(std::string name) : made_(std::move(name)), state_(State::kMade) {}
  PieceName(std::optional<std::string> name) {
    if (name) *this = PieceName(std::move(*name));
  }
  // The name as it stands in the bytes read.
  static PieceName InBytes(std::string_view name) {
    PieceName n;
    n.view_ = name.data();
    n.view_size_ = static_cast<uint32_t>(name.size());  // part of one line or record
    n.state_ = State::kInBytes;
    return n;
  }

  bool has_value() const { return state_ != State::kNone; }
  explicit operator bool() const { return has_value(); }
  std::string_view operator*() const {
    return state_ == State::kInBytes ? std::string_view(view_, view_size_) : std::string_view(made_);
  }
  std::string value_or(std::string_view other) const { return std::string(has_value() ? **this : other); }
  void reset() { *this = PieceName(); }

  friend bool operator==(const PieceName& a, const PieceName& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const PieceName& a, std::string_view b) { return a.has_value() && *a == b; }

 private:
  enum class State : uint8_t { kNone, kMade, kInBytes };
  std::string made_;
  const char* view_ = nullptr;
  uint32_t view_size_ = 0;
  State state_ = State::kNone;
};

// An existing directory as --merge sees it: what comes before the first entry, and each entry
// (or other piece) with the name the program knows it by and its bytes as they stand. The
// comment lines (and blank lines) that follow an entry's last line are a piece of their own,
// which is no entry and always stays; so does every comment line among an entry's own lines.
// The head and the pieces' bytes are views of the bytes read, which must outlive them (and so
// must a name that is one).
struct PhonebookPiece {
  PieceName name;  // none: a piece that is no entry, always kept
  std::string_view bytes;
  // What kind of entry it is: the list's entry of the same name and kind may take its place (a
  // modem entry; a telnet entry where the list writes one). For SyncTERM any section may,
  // since SyncTERM keeps one section of a name whatever its kind. Every other entry stays,
  // whatever its name.
  EntryKind kind = EntryKind::kOther;
  // The comment lines among its own lines, which stay (after the entry that replaces it).
  std::string comments;
};
struct PhonebookFile {
  std::string_view head;
  std::vector<PhonebookPiece> pieces;
  // The reader read it by its format's general rules, beyond the plain form of the program's own
  // files (IcyTerm: by toml++, beyond the kinds of line that IcyTerm and this program write): a
  // check of a merge into it must then see the merged file whole.
  bool beyond_plain = false;
};

// What a merge did with the existing file's entries.
struct MergeCounts {
  size_t kept = 0;      // entries of its own, left as they were
  size_t replaced = 0;  // modem entries of names that this export writes, each replaced by one
  size_t twice = 0;     // names that more than one entry of the result bears
};

// One entry of this export, as written, under its name in the directory.
struct WrittenEntry {
  std::string name;
  std::string bytes;
  EntryKind kind = EntryKind::kModem;
};
// The kind of entry a writer makes of a list's entry: telnet for one with a telnet host where
// the program can telnet, else modem.
inline EntryKind KindWritten(const PhonebookEntry& e, bool telnets = true) {
  return telnets && !e.telnet_host.empty() ? EntryKind::kTelnet : EntryKind::kModem;
}

// The existing pieces in their order, then this export's entries that took no piece's place.
// Each entry of a name and kind that this export writes (key is the name as the program
// compares names) takes the next of the export's entries of that name and kind, one for one; the
// export's entries are matched in their order, so that merging the same list again changes
// nothing. Every other piece stays byte for byte, as do the comments of a replaced one, right
// after its replacement. In a text of lines, a piece that does not end its last line gets its
// line end before anything follows it.
std::string MergePieces(const PhonebookFile& existing, const std::vector<WrittenEntry>& entries,
                        std::string (*key)(std::string_view name), bool lines,
                        MergeCounts* counts);

// The lines of one entry of a text directory, each as it stands and what it is.
enum class LineKind { kOwn, kBlank, kComment };
struct EntryLine {
  std::string_view text;  // with its line end
  LineKind kind;
};
// Adds an entry of these lines (the first is its start; one after another in the bytes read)
// to the file, and what follows its last line of its own as a piece that is no entry: from the first comment line after it on (the
// blank lines right after it stay with the entry, which ends in one as the program writes it).
// The comment lines among its own lines become its comments.
void AddEntry(PhonebookFile& file, PieceName name, EntryKind kind, const std::vector<EntryLine>& lines);

// How a merge puts this export's entries into an existing directory, by MergePieces' rules: the
// entry that takes each piece's place, and the counts of the summary. Only the names and kinds
// are needed, so the entries themselves may be made one at a time as they are written.
struct MergePlan {
  static constexpr size_t kKept = static_cast<size_t>(-1);
  std::vector<size_t> taker;  // for each piece of the existing file: the entry in its place, or kKept
  std::vector<bool> placed;   // for each entry: it took a piece's place (else it comes after them all)
  MergeCounts counts;
};
// (key as the stream's: nullptr compares names as they are.)
MergePlan PlanMerge(const PhonebookFile& existing, const std::vector<std::string>& names,
                    const std::vector<EntryKind>& kinds, std::string (*key)(std::string_view name));

// The reader's rules over a directory as it is written: its bytes in pieces of any size, in
// order, then End. Each throws PhonebookFormatError where the reader would refuse the whole.
class PhonebookCheck {
 public:
  virtual ~PhonebookCheck() = default;
  virtual void Add(std::string_view bytes) = 0;
  virtual void End() = 0;
};

// A PhonebookCheck of a text of lines: each line in turn with its line end (the last without
// it where the text does not end in one), then Finish.
class LineCheck : public PhonebookCheck {
 public:
  void Add(std::string_view bytes) override;
  void End() override;

 protected:
  virtual void Line(std::string_view line) = 0;
  virtual void Finish() = 0;
  bool First() const { return lines_ == 0; }  // the line being checked is the text's first

 private:
  void Take(std::string_view line);
  std::string part_;  // a line begun and not yet ended
  size_t lines_ = 0;
};

// The names of a directory where each is made of a record's name and the names made before it
// (made unique in the list's order): one at a time, as the list is read.
class PhonebookNames {
 public:
  virtual ~PhonebookNames() = default;
  // The name of the list's record of this number (counted from 1), the next after those made so
  // far; the view holds until the next call.
  virtual std::string_view Next(const db::BbsRecord& record, size_t number) = 0;
};

// A phone book written as the list is read: its names are known before their entries (every
// one before the first byte where they are made unique), and for a merge every entry of the
// existing file, then each entry is made and written in turn. The same bytes as the whole-list
// writer's, which merges by the same rules (MergeWritten).
struct PhonebookStream {
  std::string_view head;  // the file's start
  // The name the directory gives a list's name (made in place), where each stands alone;
  // nullptr where the names depend on one another (made unique across the list).
  void (*name)(std::string& name);
  // The names the directory gives the list's names, in their order (made in place).
  void (*names)(std::vector<std::string>& names);
  // Writes the entry of a record to out under its name (one of those names): dial holds its
  // number or telnet address (PhonebookDialOf), the notes come from the record itself.
  void (*entry)(TextBuffer& out, std::string_view name, const PhonebookEntry& dial, const db::BbsRecord& record);
  // Throws std::invalid_argument when a directory of this many entries (the list's and, for a
  // merge, the existing file's) is a file that the program cannot load.
  void (*check)(size_t entries);
  // A name as the program compares names; nullptr where it compares them as they are.
  std::string (*key)(std::string_view name);
  // Whether an existing file is as good as none: the directory is then written as new.
  bool (*fresh)(const PhonebookFile& existing);
  // The check of a whole file of this format as it is written (the reader's rules).
  std::unique_ptr<PhonebookCheck> (*check_written)();
  bool lines = true;    // a text of lines (else of records)
  bool telnets = true;  // a telnet entry is written for an entry with a telnet host
  // A record's name (number n) in a form of the directory's own that names takes as it takes
  // PhonebookNameOf's, to the same names; nullptr: PhonebookNameOf's.
  std::string (*name_of)(const db::BbsRecord& record, size_t number) = nullptr;
  // Where an entry is made of its name and its number's digits alone (no notes, no telnet
  // entry): entry's bytes from them, so that a merge keeps the digits of its first read of the
  // list and reads the list once. nullptr where an entry needs its record.
  void (*entry_of_digits)(TextBuffer& out, std::string_view name, std::string_view digits) = nullptr;
  // The check of a merge into existing (as this format's reader read it) as it is written, which
  // may rely on what the reader found of it; nullptr: check_written's.
  std::unique_ptr<PhonebookCheck> (*check_merged)(const PhonebookFile& existing) = nullptr;
  // Where the names depend on one another only in the list's order (names is then their names
  // made one after another): what makes them in turn for a list of this many entries, so that
  // an export without a merge reads the list once, as where each name stands alone; nullptr:
  // none.
  std::unique_ptr<PhonebookNames> (*names_in_turn)(size_t entries) = nullptr;
};

// The names of a directory whose names stand alone, each made by Name.
template <void (*Name)(std::string& name)>
void EachName(std::vector<std::string>& names) {
  for (std::string& name : names) Name(name);
}

// The whole directory of these entries, each as written under the name the directory gives
// it, merged into existing when given, by the stream's rules. Throws std::invalid_argument as
// the stream's check does.
std::string MergeWritten(const PhonebookStream& stream, const std::vector<WrittenEntry>& entries,
                         const PhonebookFile* existing, MergeCounts* counts);

// A phone book's functions: the whole-list writer, the reader of what it wrote and the
// writer as the list is read.
struct PhonebookFormat {
  // The whole file: this export's entries, merged into existing when given (--merge). Throws
  // std::invalid_argument when the result would be a file that the program cannot load.
  std::string (*write)(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                       MergeCounts* counts);
  // Reads an existing file; throws PhonebookFormatError.
  PhonebookFile (*read)(std::string_view bytes);
  const PhonebookStream* stream;
};

// The phone books' one option.
inline const util::OptionDef kMerge = {"--merge", util::OptionValue::kNone, "",
                                        "add the list to OUT, keeping its own entries (wins over --force)"};

std::string SynctermDirectory(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                       MergeCounts* counts = nullptr);
PhonebookFile ReadSynctermDirectory(std::string_view bytes);
// A text as SyncTERM can show it: Cyrillic transliterated by the Russian passport table
// (ICAO Doc 9303), every other character made plain ASCII; no control characters, no "[",
// "]" or "|".
std::string SynctermText(std::string_view utf8);

std::string QodemPhonebook(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                       MergeCounts* counts = nullptr);
PhonebookFile ReadQodemPhonebook(std::string_view bytes);

std::string MinicomDialdir(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                       MergeCounts* counts = nullptr);
PhonebookFile ReadMinicomDialdir(std::string_view bytes);

std::string IcytermPhonebook(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                       MergeCounts* counts = nullptr);
PhonebookFile ReadIcytermPhonebook(std::string_view bytes);

// UTF-8 helpers of the writers: the longest start of text of at most max bytes that ends on a
// character boundary, and text with its spaces trimmed at both ends.
std::string_view CutUtf8(std::string_view text, size_t max);
std::string_view TrimAscii(std::string_view text);

}  // namespace formats
