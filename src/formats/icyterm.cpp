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
// Texts are TOML basic strings (UTF-8, with escapes). A file is read back by icyterm_reader's
// rules; the pieces that --merge keeps are the lines of each table as they stand.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "formats/icyterm_reader.h"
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

// The bytes that a TOML basic string escapes: the control characters, the quote and the backslash.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> t{};
  for (size_t b = 0; b < t.size(); ++b) t[b] = b < 0x20 || b == 0x7F || b == '"' || b == '\\';
  return t;
}();

// A UTF-8 text as a TOML basic string, quotes and all, at p (at most 6 bytes a byte and 2): as it
// is where none of its bytes is escaped, as most names and numbers are.
char* PutQuoted(char* p, std::string_view text) {
  *p++ = '"';
  bool plain = true;
  for (const char c : text) plain &= !kEscaped[static_cast<unsigned char>(c)];
  if (plain) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p += text.size();
  } else {
    for (const char c : text) p = PutEscaped(p, c);
  }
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
    p = PutQuoted(p, e.telnet_host) - 1;  // the port inside its quotes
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

// The reader's rules over the whole file once it is written. The plain reader reads its lines
// as they come; where the file goes beyond that form, toml++ reads it whole at the end, so its
// bytes are kept for that (keep). A merge into a file that the plain reader read is all of such
// lines (its own and the list's), so it keeps none: a line it cannot read there refuses it.
class IcytermCheck : public PhonebookCheck {
 public:
  explicit IcytermCheck(bool keep) : keep_(keep) {}
  void Add(std::string_view bytes) override {
    if (keep_) bytes_.append(bytes);
    if (plain_.beyond()) return;
    if (!part_.empty()) {
      const size_t end = bytes.find('\n');
      if (end == std::string_view::npos) {
        part_.append(bytes);
        return;
      }
      part_.append(bytes.substr(0, end + 1));
      Lines(part_, false);
      part_.clear();
      bytes.remove_prefix(end + 1);
    }
    const size_t last = bytes.rfind('\n');
    if (last != std::string_view::npos) Lines(bytes.substr(0, last + 1), false);
    part_.assign(bytes.substr(last == std::string_view::npos ? 0 : last + 1));
  }
  void End() override {
    Lines(part_, true);
    if (!plain_.beyond() && plain_.Finish()) return;
    if (keep_) {
      icyterm::ReadWhole(bytes_);
      return;
    }
    throw PhonebookFormatError("line", plain_.line_number(),
                               std::string(plain_.reason()) + ", which the file merged into has not");
  }

 private:
  void Lines(std::string_view block, bool last) {
    if (!plain_.Block(block, last)) return;
    while (plain_.Next() == icyterm::PlainToml::Step::kLine) {
    }
  }

  bool keep_;
  std::string bytes_;  // every byte, where kept
  std::string part_;   // a line begun and not yet ended
  icyterm::PlainToml plain_;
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
      .check_written = []() -> std::unique_ptr<PhonebookCheck> { return std::make_unique<IcytermCheck>(true); },
      .check_merged = [](const PhonebookFile& existing) -> std::unique_ptr<PhonebookCheck> {
        return std::make_unique<IcytermCheck>(existing.beyond_plain);
      },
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
  if (std::optional<PhonebookFile> file = icyterm::ReadPlain(bytes)) return std::move(*file);
  return icyterm::ReadWhole(bytes);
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
