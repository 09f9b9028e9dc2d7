// qodem's phone book (fonebook.txt): lines of key=value, one entry per BBS,
//
//   [entry]
//   name=Северный Ветер
//   address=1234567
//   ...
//   notes=<<<END
//   Телефон: 123-45-67
//   END
//   ...
//   keybindings_filename=
//
// with the keys in the order qodem writes them. qodem reads a key by the start of its name,
// takes no escapes, trims every line, and ends an entry only at keybindings_filename (without
// it the next entry is read into this one); an entry without username and password lines, or
// a file without any entry, makes it crash. Its notes end at the first line that is a start
// of "END" ("E", "EN", "END").
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "formats/list_values.h"
#include "formats/phonebook.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/text_buffer.h"

namespace formats {

namespace {

// qodem reads lines of up to 1023 bytes; a longer one would go on as a line of its own.
constexpr size_t kLineMax = 1000;

constexpr std::string_view kHead = "# Qodem Phonebook\n#\n";
constexpr const char* kNoEntries = "qodem cannot load a phone book without entries, and the list has no BBS";

// A one-line value at p, in place: no line breaks, within qodem's line, spaces trimmed at
// both ends. Where it ends.
char* PutValue(char* p, std::string_view text) {
  const std::string_view cut = CutUtf8(text, kLineMax);
  size_t first = 0, last = cut.size();
  auto space = [&](size_t i) { return cut[i] == ' ' || cut[i] == '\n' || cut[i] == '\r'; };
  while (first < last && space(first)) ++first;
  while (last > first && space(last - 1)) --last;
  const std::string_view value = cut.substr(first, last - first);
  if (value.find('\n') == std::string_view::npos && value.find('\r') == std::string_view::npos) {
    if (p != value.data()) std::memmove(p, value.data(), value.size());  // nothing to move where it stands
    return p + value.size();
  }
  for (const char c : value) *p++ = c == '\n' || c == '\r' ? ' ' : c;
  return p;
}

std::string Value(std::string_view text) {
  std::string s(text.size(), '\0');
  s.resize(static_cast<size_t>(PutValue(s.data(), text) - s.data()));
  return s;
}

// A note line at p as qodem gives it back, its text being the UTF-8 line as a value: trailing
// tabs go too, and a line that is a start of "END" is kept from ending the notes by a leading
// space. Room for one byte more than the text. Where it ends.
char* PutNoteLine(char* p, std::string_view line) {
  char* const start = p;
  char* end = PutValue(p, line);
  while (end != start && (end[-1] == ' ' || end[-1] == '\t')) --end;
  const auto n = static_cast<size_t>(end - start);
  if (n > 0 && std::string_view("END").substr(0, n) == std::string_view(start, n)) {
    std::memmove(start + 1, start, n);
    *start = ' ';
    ++end;
  }
  return end;
}

// The lines of an entry before its method, after it, and after its notes.
constexpr std::string_view kSettings = "username=\npassword=\ntagged=false\ndoorway=config\n";
constexpr std::string_view kLineSettings =
    "emulation=ANSI\ncodepage=CP866\nquicklearn=false\nuse_modem_cfg=true\nbaud=115200\ndata_bits=8\n"
    "parity=none\nstop_bits=1\nxonxoff=false\nrtscts=true\nlock_dte_baud=true\ntimes_on=0\n"
    "use_default_toggles=true\ntoggles=0\nlast_call=0\n";
constexpr std::string_view kTail =
    "script_filename=\ncapture_filename=\ntranslate_8bit_filename=\ntranslate_unicode_filename=\n"
    "keybindings_filename=\n\n";

// The most that an entry takes but for its notes.
size_t EntryRoom(std::string_view name, const PhonebookEntry& e) {
  return name.size() + e.digits.size() + e.telnet_host.size() + kSettings.size() + kLineSettings.size() +
         kTail.size() + 96;
}

// An entry at p, named name (a value already), its notes of count lines, written by
// put_lines(p), each as PutNoteLine writes it and ended by a line feed.
template <typename PutLines>
char* PutEntry(char* p, std::string_view name, const PhonebookEntry& e, size_t count, PutLines put_lines) {
  const bool telnet = !e.telnet_host.empty();
  p = Put(p, "[entry]\nname=");
  p = Put(p, name);
  p = Put(p, "\naddress=");
  p = PutValue(p, telnet ? e.telnet_host : e.digits);
  p = Put(p, "\nport=");
  if (telnet) p = PutNumber(p, e.telnet_port);
  *p++ = '\n';
  p = Put(p, kSettings);
  p = Put(p, telnet ? "method=TELNET\n" : "method=MODEM\n");
  p = Put(p, kLineSettings);
  if (count > 0) {
    p = Put(p, "notes=<<<END\n");
    p = put_lines(p);
    p = Put(p, "END\n");
  }
  return Put(p, kTail);
}

std::string Entry(const PhonebookEntry& e) {
  const std::string name = Value(e.name);
  size_t room = EntryRoom(name, e);
  for (const auto& line : e.notes) room += line.size() + 2;
  std::string s(room, '\0');
  s.resize(static_cast<size_t>(PutEntry(s.data(), name, e, e.notes.size(), [&](char* p) {
                                 for (const std::string& line : e.notes) {
                                   p = PutNoteLine(p, line);
                                   *p++ = '\n';
                                 }
                                 return p;
                               }) -
                               s.data()));
  return s;
}

// The note lines of a record's notes at p, each in its UTF-8 form and ended by a line feed,
// with room for three bytes a character, two a line and kUtf8Slack. A line of the notes holds
// no control character and no space at either end, so it is a note line as it stands unless it
// is short enough to be a start of "END" or too long for qodem's line; then it is made one in
// place (which moves no byte forward).
template <bool kShuffle>
[[gnu::always_inline]] inline char* PutNoteLines(char* p, const PhonebookNotes& notes, const Utf8Chars& utf8) {
  for (size_t i = 0; i < notes.lines; ++i) {
    char* const end = PutUtf8Blocks<kShuffle>(p, notes.Line(i), utf8);
    const auto n = static_cast<size_t>(end - p);
    p = n > 3 && n <= kLineMax ? end : PutNoteLine(p, {p, n});
    *p++ = '\n';
  }
  return p;
}
#ifdef ZALVOR_LETTER_SHUFFLE
__attribute__((target("ssse3"))) char* PutNoteLinesShuffled(char* p, const PhonebookNotes& notes,
                                                              const Utf8Chars& utf8) {
  return PutNoteLines<true>(p, notes, utf8);
}
#endif

// The entry of a record, its notes converted straight from the record's.
void StreamEntry(TextBuffer& out, std::string_view name, const PhonebookEntry& dial, const db::BbsRecord& record) {
  static const Utf8Chars& utf8 = Cp866Utf8Chars();
  PhonebookNotes notes;
  MakePhonebookNotes(record, notes);
  char* p = out.Room(EntryRoom(name, dial) + 3 * notes.Joined().size() + 2 * notes.lines + kUtf8Slack);
  out.Commit(PutEntry(p, name, dial, notes.lines, [&](char* at) {
#ifdef ZALVOR_LETTER_SHUFFLE
    static const bool shuffle = HasByteShuffle();
    if (shuffle) return PutNoteLinesShuffled(at, notes, utf8);
#endif
    return PutNoteLines<false>(at, notes, utf8);
  }));
}

void ValueName(std::string& name) { name.resize(static_cast<size_t>(PutValue(name.data(), name) - name.data())); }

// What qodem trims: the space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool Space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Space(s.back())) s.remove_suffix(1);
  while (!s.empty() && Space(s.front())) s.remove_prefix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view start) { return s.substr(0, start.size()) == start; }

}  // namespace

namespace {

// qodem's rules for the lines of its book, one after another: what each is, where an entry
// starts, and its name and kind where they are given. Throws PhonebookFormatError with the
// line's number; End, for a book that ends inside an entry or its notes.
class QodemLines {
 public:
  struct Line {
    LineKind kind = LineKind::kOwn;
    bool starts = false;                    // an entry starts here
    std::optional<std::string_view> name;   // the entry's name
    std::optional<EntryKind> method;        // how the entry connects
  };

  [[gnu::always_inline]] Line Read(std::string_view line) {
    // qodem trims only the end of a note line, both ends of every other.
    size_t end = line.size();
    if (end >= 2 && line[end - 1] == '\n' && static_cast<unsigned char>(line[end - 2]) > ' ')
      --end;  // as most lines end
    else
      while (end > 0 && Space(line[end - 1])) --end;
    ++number_;
    Line read;
    if (state_ == State::kNotes) {
      if (end > 0 && end <= 3 && std::string_view("END", end) == line.substr(0, end)) state_ = State::kEntry;
      return read;
    }
    size_t begin = 0;
    while (begin < end && Space(line[begin])) ++begin;
    const std::string_view text = line.substr(begin, end - begin);
    if (text.empty() || text[0] == '#') {
      // blank lines and comments are passed over everywhere
      read.kind = text.empty() ? LineKind::kBlank : LineKind::kComment;
    } else if (state_ == State::kBetween) {
      if (!StartsWith(text, "[entry]")) Outside();
      read.starts = true;
      state_ = State::kEntry;
      entry_line_ = number_;
    } else {
      const size_t eq = text.find('=');
      if (eq == std::string_view::npos) NoKey(text);
      // The keys that qodem reads by the start of their name and that matter here; each line
      // is one key at most, told by its first letter.
      const std::string_view key = text.substr(0, eq);
      const std::string_view value = text.substr(eq + 1);
      switch (key.empty() ? '\0' : key[0]) {
        case 'n':
          if (StartsWith(key, "name")) {
            read.name = value;
          } else if (StartsWith(key, "notes")) {
            state_ = State::kNotes;
            notes_line_ = number_;
          }
          break;
        case 'm':
          if (StartsWith(key, "method"))
            read.method = Trimmed(value) == "MODEM"    ? EntryKind::kModem
                          : Trimmed(value) == "TELNET" ? EntryKind::kTelnet
                                                       : EntryKind::kOther;
          break;
        case 'k':
          if (StartsWith(key, "keybindings_filename")) state_ = State::kBetween;
          break;
        default: break;
      }
    }
    return read;
  }

  // The faults of a line, out of the way of the lines that have none.
  [[noreturn, gnu::cold, gnu::noinline]] void Outside() const {
    throw PhonebookFormatError("line", number_, "text outside an entry (an entry starts with [entry])");
  }
  [[noreturn, gnu::cold, gnu::noinline]] void NoKey(std::string_view text) const {
    if (StartsWith(text, "[entry]"))
      throw PhonebookFormatError("line", number_,
                                 "[entry] inside the entry of line " + std::to_string(entry_line_) +
                                     ", which has no keybindings_filename= line to end it");
    throw PhonebookFormatError("line", number_, "not a key=value line");
  }

  void End() const {
    if (state_ == State::kNotes)
      throw PhonebookFormatError("line", notes_line_, "notes without the END line that closes them");
    if (state_ == State::kEntry)
      throw PhonebookFormatError("line", entry_line_,
                                 "an entry without its keybindings_filename= line: qodem would read the next "
                                 "entry into it");
  }

 private:
  enum class State { kBetween, kEntry, kNotes } state_ = State::kBetween;
  size_t number_ = 0, entry_line_ = 0, notes_line_ = 0;
};

class QodemCheck : public LineCheck {
  void Line(std::string_view line) override { lines_.Read(First() ? PastBom(line) : line); }
  void Finish() override { lines_.End(); }
  QodemLines lines_;
};

const PhonebookStream& Stream() {
  static const PhonebookStream stream{
      .head = kHead,
      .name = ValueName,
      .names = EachName<ValueName>,
      .entry = StreamEntry,
      .check =
          [](size_t entries) {
            if (entries == 0) throw std::invalid_argument(kNoEntries);
          },
      .key = nullptr,
      .fresh = [](const PhonebookFile& existing) { return existing.head.empty() && existing.pieces.empty(); },
      .check_written = []() -> std::unique_ptr<PhonebookCheck> { return std::make_unique<QodemCheck>(); },
  };
  return stream;
}

}  // namespace

std::string QodemPhonebook(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                           MergeCounts* counts) {
  std::vector<WrittenEntry> written;
  written.reserve(entries.size());
  for (const auto& e : entries) written.push_back({Value(e.name), Entry(e), KindWritten(e)});
  return MergeWritten(Stream(), written, existing, counts);
}

PhonebookFile ReadQodemPhonebook(std::string_view bytes) {
  PhonebookFile file;
  // The byte order mark is kept where it stands.
  const std::string_view text = PastBom(bytes);
  file.head = bytes.substr(0, bytes.size() - text.size());
  QodemLines rules;
  // The entry being read, with the blank lines and comments after it.
  bool in_entry = false;
  EntryKind kind_of_entry = EntryKind::kOther;
  std::string_view name;  // in the bytes read, as qodem takes it (its line trimmed)
  std::vector<EntryLine> lines;
  auto close_entry = [&] {
    if (in_entry) AddEntry(file, PieceName::InBytes(name), kind_of_entry, lines);
    name = {};
    lines.clear();
    kind_of_entry = EntryKind::kOther;
  };
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, next - at);
    const QodemLines::Line read = rules.Read(line);
    if (read.starts) {
      close_entry();
      in_entry = true;
    }
    if (read.name) name = *read.name;
    if (read.method) kind_of_entry = *read.method;
    if (in_entry) lines.push_back({line, read.kind});
    else file.head = bytes.substr(0, static_cast<size_t>(line.data() + line.size() - bytes.data()));
    at = next;
  }
  rules.End();
  close_entry();
  return file;
}

const Format& QodemFormat() {
  static const ListImport import{"qodem", "qodem's phone book fonebook.txt",
                                 ListImportOptions(), importing::ReadQodemList};
  static const PhonebookFormat phonebook{QodemPhonebook, ReadQodemPhonebook, &Stream()};
  static const Format format{
      .name = "qodem",
      .summary = "qodem phone book fonebook.txt (UTF-8, CP866 entries)",
      .default_name = "fonebook.txt",
      .example =
          "mkdir -p ~/.qodem && zalvor-db export qodem RODO_ZEV.DAT ~/.qodem/fonebook.txt --merge",
      .options = {kMerge},
      .loses = std::nullopt,
      .pass = ListPass::kWhole,
      .phonebook = &phonebook,
      .reader = PhonebookReader<ReadQodemPhonebook>,
      .import = &import,
  };
  return format;
}

}  // namespace formats
