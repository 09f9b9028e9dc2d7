// IcyTerm's phone book (phonebook.toml): the version first, then one table per BBS,
//
//   version = "1.1.0"
//
//   [[addresses]]
//   system_name = "Северный Ветер"
//   address = "1234567"
//   protocol = "Modem"
//   terminal_type = "Ansi"
//   screen_mode = "Vga(80, 25)"
//   comment = "Телефон: 123-45-67; ..."
//
// Texts are TOML basic strings (UTF-8, with escapes). A file is read back with toml++; the
// pieces that --merge keeps are the lines of each table as they stand.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include <toml++/toml.h>

#include "formats/list_values.h"
#include "formats/phonebook.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/text_buffer.h"

namespace formats {

namespace {

constexpr std::string_view kHead = "version = \"1.1.0\"\n\n";

// A character as it stands in a TOML basic string, at p (at most 6 bytes): where it ends.
char* PutEscaped(char* p, char c) {
  const auto b = static_cast<unsigned char>(c);
  switch (c) {
    case '"': return Put(p, "\\\"");
    case '\\': return Put(p, "\\\\");
    case '\n': return Put(p, "\\n");
    case '\t': return Put(p, "\\t");
    case '\r': return Put(p, "\\r");
    default: break;
  }
  if (b >= 0x20 && b != 0x7F) {
    *p = c;
    return p + 1;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  p = Put(p, "\\u00");
  *p++ = kHex[b >> 4];
  *p++ = kHex[b & 15];
  return p;
}

// A UTF-8 text as a TOML basic string, quotes and all, at p (at most 6 bytes a byte and 2).
char* PutQuoted(char* p, std::string_view text) {
  *p++ = '"';
  for (const char c : text) p = PutEscaped(p, c);
  *p++ = '"';
  return p;
}

// Each code page 866 byte in a TOML basic string: its UTF-8 bytes, escaped where TOML asks
// (at most 6), and their count.
struct TomlChar {
  char bytes[7];
  uint8_t length;
};

const std::array<TomlChar, 256>& TomlChars() {
  static const std::array<TomlChar, 256> table = [] {
    std::array<TomlChar, 256> t{};
    for (size_t b = 0; b < t.size(); ++b) {
      char utf8[4];
      const char c = static_cast<char>(b);
      const char* const end = PutCp866AsUtf8(utf8, std::string_view(&c, 1));
      char* p = t[b].bytes;
      for (const char* u = utf8; u != end; ++u) p = PutEscaped(p, *u);
      t[b].length = static_cast<uint8_t>(p - t[b].bytes);
    }
    return t;
  }();
  return table;
}

// Whether eight bytes are all ASCII that a TOML basic string holds as it is.
constexpr bool PlainAscii(uint64_t w) { return PrintableAsciiWithout(w, '"', '\\'); }

// A code page 866 text as the TOML basic string of its UTF-8 form, quotes and all, at p (at
// most 6 bytes a character, 2 more and 8 of room behind them).
char* PutQuotedCp866(char* p, std::string_view cp866) {
  const std::array<TomlChar, 256>& chars = TomlChars();
  const auto put = [&](char c) {
    const TomlChar& e = chars[static_cast<unsigned char>(c)];
    std::memcpy(p, &e, sizeof e);
    p += e.length;
  };
  const char* s = cp866.data();
  const char* const end = s + cp866.size();
  *p++ = '"';
  // Eight bytes at a time: as they are when none of them is escaped or beyond ASCII.
  for (; end - s >= 8; s += 8) {
    uint64_t w;
    std::memcpy(&w, s, sizeof w);
    if (PlainAscii(w)) {
      std::memcpy(p, &w, sizeof w);
      p += sizeof w;
      continue;
    }
    for (int i = 0; i < 8; ++i) put(s[i]);
  }
  for (; s != end; ++s) put(*s);
  *p++ = '"';
  return p;
}

std::string Comment(const PhonebookEntry& e) {
  std::string joined;
  for (const auto& line : e.notes) {
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  return joined;
}

// The most that a table takes, its comment of comment_room bytes at most.
size_t TableRoom(std::string_view name, const PhonebookEntry& e, size_t comment_room) {
  return 6 * (name.size() + e.digits.size() + e.telnet_host.size()) + comment_room + 200;
}

// A table at p, its comment written, quotes and all, by put_comment at the pointer it is given.
template <typename PutComment>
char* PutTable(char* p, std::string_view name, const PhonebookEntry& e, PutComment put_comment) {
  p = Put(p, "[[addresses]]\nsystem_name = ");
  p = PutQuoted(p, name);
  p = Put(p, "\naddress = ");
  if (e.telnet_host.empty()) {
    p = PutQuoted(p, e.digits);
    p = Put(p, "\nprotocol = \"Modem\"\n");
  } else {
    *p++ = '"';
    for (const char c : e.telnet_host) p = PutEscaped(p, c);
    *p++ = ':';
    p = PutNumber(p, e.telnet_port);
    p = Put(p, "\"\nprotocol = \"Telnet\"\n");
  }
  p = Put(p, "terminal_type = \"Ansi\"\nscreen_mode = \"Vga(80, 25)\"\ncomment = ");
  p = put_comment(p);
  return Put(p, "\n\n");
}

std::string Table(const PhonebookEntry& e) {
  const std::string comment = Comment(e);
  std::string s(TableRoom(e.name, e, 6 * comment.size() + 2), '\0');
  s.resize(static_cast<size_t>(
      PutTable(s.data(), e.name, e, [&](char* p) { return PutQuoted(p, comment); }) - s.data()));
  return s;
}

// The table of a record, its comment converted straight from the record's notes.
void StreamTable(TextBuffer& out, std::string_view name, const PhonebookEntry& dial, const db::BbsRecord& record) {
  PhonebookNotes notes;
  MakePhonebookNotes(record, notes);
  const std::string_view comment = notes.Joined();
  char* p = out.Room(TableRoom(name, dial, 6 * comment.size() + 2 + 8));
  out.Commit(PutTable(p, name, dial, [&](char* at) { return PutQuotedCp866(at, comment); }));
}

size_t LineOf(const toml::node& n) { return static_cast<size_t>(n.source().begin.line); }

// toml++ follows a dotted key (a.b.c = 1, or [a.b.c]) one call deeper for each part, without a
// limit, so a key of some ten thousand parts overflows the stack; its own limit of 256 covers
// only arrays and inline tables, each of which may hold such a key. The depth is counted before
// it parses, outside strings and comments: the parts of a key joined by dots, and each inline
// table or array with the parts of the key it is the value of. A value holds at most one dot
// outside a string (1.5, a time's fraction), so nothing a phone book holds is refused.
constexpr size_t kKeyPartsMax = 64;
constexpr size_t kDepthMax = 256;

// What a line is that starts at `at` outside a string: blank, a comment, or one of its own.
LineKind KindAt(std::string_view bytes, size_t at) {
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
  if (at == bytes.size() || bytes[at] == '\n' || bytes.substr(at, 2) == "\r\n") return LineKind::kBlank;
  return bytes[at] == '#' ? LineKind::kComment : LineKind::kOwn;
}

// Checks the depth of the keys (above), and tells what each line is (a line that starts inside
// a string of several lines is one of its own, whatever it holds).
std::vector<LineKind> ScanLines(std::string_view bytes) {
  std::vector<LineKind> kinds = {KindAt(bytes, 0)};
  size_t line = 1, dots = 0, key_dots = 0, depth = 0;
  std::vector<size_t> open;  // what each open bracket added to depth
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"' || c == '\'') {
      // A string, on one line or (three quotes) on several; a basic one has escapes.
      const bool multi = bytes.substr(i, 3) == std::string_view(c == '"' ? "\"\"\"" : "'''");
      const std::string_view close = multi ? bytes.substr(i, 3) : bytes.substr(i, 1);
      size_t j = i + close.size();
      bool closed = false;
      while (j < bytes.size() && !closed) {
        if (bytes[j] == '\n') {
          if (!multi) break;  // not closed on its line: toml++ will say so
          ++line;
          kinds.push_back(LineKind::kOwn);
        }
        if (c == '"' && bytes[j] == '\\' && j + 1 < bytes.size() && bytes[j + 1] != '\n') {
          j += 2;  // an escaped character (a line end after a backslash is counted above)
          continue;
        }
        closed = bytes.substr(j, close.size()) == close;
        j += closed ? close.size() : 1;
      }
      i = j - 1;
      continue;
    }
    if (c == '#') {
      while (i + 1 < bytes.size() && bytes[i + 1] != '\n') ++i;
      continue;
    }
    switch (c) {
      case '.':
        if (++dots >= kKeyPartsMax)
          throw PhonebookFormatError("line", line, "a key of more than " + std::to_string(kKeyPartsMax) +
                                                       " dotted parts, deeper than any phone book goes");
        break;
      case '=':
        key_dots = dots;
        dots = 0;
        break;
      case '{':
      case '[':
        open.push_back(key_dots + 1);
        depth += key_dots + 1;
        key_dots = dots = 0;
        break;
      case '}':
      case ']':
        if (!open.empty()) {
          depth -= open.back();
          open.pop_back();
        }
        key_dots = dots = 0;
        break;
      case '\n':
        ++line;
        kinds.push_back(KindAt(bytes, i + 1));
        key_dots = dots = 0;
        break;
      default: {
        const bool part = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == ' ' || c == '\t' || c == '\r';
        if (!part) key_dots = dots = 0;
      }
    }
    if (depth + dots > kDepthMax)
      throw PhonebookFormatError("line", line, "keys, tables and arrays nested more than " +
                                                   std::to_string(kDepthMax) + " deep, deeper than any phone book goes");
  }
  return kinds;
}

// The start of a table of the file: an address, with its name and kind, or another table.
struct TableStart {
  std::optional<std::string> name;
  EntryKind kind = EntryKind::kOther;
};

// The file read by toml++ and the reader's rules (the depth of its keys first; then the version,
// and every address a [[addresses]] table with its system_name): where each table starts, by its
// line, and what each line is (none for a file of blank lines). The parsed file goes with the
// call.
std::map<size_t, TableStart> ReadTables(std::string_view bytes, std::vector<LineKind>& kinds) {
  kinds = ScanLines(bytes);
  toml::table root;
  try {
    root = toml::parse(bytes);
  } catch (const toml::parse_error& e) {
    throw PhonebookFormatError("line", static_cast<size_t>(e.source().begin.line), std::string(e.description()));
  }
  std::map<size_t, TableStart> starts;
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) return starts;
  if (!root["version"].is_string()) throw PhonebookFormatError("line", 1, "no version = \"...\", which IcyTerm needs");
  for (const auto& [key, node] : root) {
    if (key.str() == "addresses") {
      const toml::array* list = node.as_array();
      if (!list) throw PhonebookFormatError("line", LineOf(node), "addresses is not a list of tables");
      // An array written inline, even an empty one, cannot be followed by [[addresses]] tables.
      if (list->empty())
        throw PhonebookFormatError("line", LineOf(node),
                                   "addresses written as an inline array; merging needs [[addresses]] tables");
      for (const auto& item : *list) {
        const toml::table* t = item.as_table();
        if (!t) throw PhonebookFormatError("line", LineOf(item), "an address that is not a table");
        if (t->is_inline())
          throw PhonebookFormatError("line", LineOf(item), "an address written inline; merging needs [[addresses]] tables");
        const auto name = (*t)["system_name"].value<std::string>();
        if (!name) throw PhonebookFormatError("line", LineOf(item), "an address without its system_name");
        const auto protocol = (*t)["protocol"].value<std::string>();
        starts[LineOf(item)] = {*name, protocol == "Modem"    ? EntryKind::kModem
                                       : protocol == "Telnet" ? EntryKind::kTelnet
                                                              : EntryKind::kOther};
      }
    } else if (const toml::table* t = node.as_table(); t && !t->is_inline()) {
      starts.emplace(LineOf(node), TableStart{});
    }
  }
  return starts;
}

// The reader's rules over the whole file once it is written.
class IcytermCheck : public PhonebookCheck {
 public:
  void Add(std::string_view bytes) override { bytes_.append(bytes); }
  void End() override {
    std::vector<LineKind> kinds;
    ReadTables(bytes_, kinds);
  }

 private:
  std::string bytes_;
};

void SameName(std::string&) {}  // IcyTerm keeps the list's names as they are

const PhonebookStream& Stream() {
  static const PhonebookStream stream{
      .head = kHead,
      .name = SameName,
      .names = EachName<SameName>,
      .entry = StreamTable,
      .check = [](size_t) {},
      .key = nullptr,
      .fresh =
          [](const PhonebookFile& existing) {
            return existing.head.find_first_not_of(" \t\r\n") == std::string::npos && existing.pieces.empty();
          },
      .check_written = []() -> std::unique_ptr<PhonebookCheck> { return std::make_unique<IcytermCheck>(); },
  };
  return stream;
}

}  // namespace

std::string IcytermPhonebook(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                             MergeCounts* counts) {
  std::vector<WrittenEntry> written;
  written.reserve(entries.size());
  for (const auto& e : entries) written.push_back({e.name, Table(e), KindWritten(e)});
  return MergeWritten(Stream(), written, existing, counts);
}

PhonebookFile ReadIcytermPhonebook(std::string_view bytes) {
  PhonebookFile file;
  std::vector<LineKind> kinds;
  const std::map<size_t, TableStart> starts = ReadTables(bytes, kinds);
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    file.head = bytes;
    return file;
  }

  // The file's lines, counted from 1, each with its line end.
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(at, next - at));
    at = next;
  }
  // Where line n starts in the bytes (their end past the last line).
  const auto start = [&](size_t n) {
    return n <= lines.size() ? static_cast<size_t>(lines[n - 1].data() - bytes.data()) : bytes.size();
  };
  const size_t first = starts.empty() ? lines.size() + 1 : starts.begin()->first;
  file.head = bytes.substr(0, start(first));
  for (auto it = starts.begin(); it != starts.end(); ++it) {
    const auto next = std::next(it);
    const size_t to = std::min(next == starts.end() ? lines.size() + 1 : next->first, lines.size() + 1);
    if (!it->second.name) {
      PhonebookPiece table;
      table.bytes = bytes.substr(start(it->first), start(to) - start(it->first));
      file.pieces.push_back(std::move(table));
      continue;
    }
    std::vector<EntryLine> entry;
    for (size_t i = it->first; i < to; ++i)
      entry.push_back({lines[i - 1], i - 1 < kinds.size() ? kinds[i - 1] : LineKind::kOwn});
    if (!entry.empty()) entry[0].kind = LineKind::kOwn;  // its [[addresses]] line
    AddEntry(file, it->second.name, it->second.kind, entry);
  }
  return file;
}

const Format& IcytermFormat() {
  static const ListImport import{"icyterm", "IcyTerm's phone book phonebook.toml",
                                 ListImportOptions(), importing::ReadIcytermList};
  static const PhonebookFormat phonebook{IcytermPhonebook, ReadIcytermPhonebook, &Stream()};
  static const Format format{
      .name = "icyterm",
      .summary = "IcyTerm phone book phonebook.toml (TOML, UTF-8)",
      .default_name = "phonebook.toml",
      .example =
          "mkdir -p ~/.config/icy_term && zalvor-db export icyterm RODO_ZEV.DAT ~/.config/icy_term/phonebook.toml --merge",
      .options = {kMerge},
      .loses = std::nullopt,
      .pass = ListPass::kWhole,
      .phonebook = &phonebook,
      .reader = PhonebookReader<ReadIcytermPhonebook>,
      .import = &import,
  };
  return format;
}

}  // namespace formats
