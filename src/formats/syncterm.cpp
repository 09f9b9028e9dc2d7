// SyncTERM's dialing directory (syncterm.lst), an INI file: one section per BBS,
//
//   [Severnyj Veter]
//   	ConnectionType=Modem
//   	Address=1234567
//   	ScreenMode=80x25
//   	Font=Codepage 866 Russian
//   	Comment=Telefon: 123-45-67; ...
//
// SyncTERM takes the section's text up to its last "]" as the name, cut to 30 bytes, and
// keeps one section of names equal ignoring case; a value is cut at its first byte 0xFF and
// at 1023 bytes. Its menus show code page 437, so names and comments are written in ASCII.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "formats/phonebook.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/syncterm.h"
#include "formats/text_buffer.h"
#include "platform/cp866.h"
#include "platform/utf8.h"

namespace formats {

namespace {

constexpr size_t kNameMax = 30;
constexpr size_t kValueMax = 1023;
constexpr std::string_view kReservedName = "syncterm-system-cache";

// The Russian passport table (ICAO Doc 9303), with the Ukrainian and Belarusian letters of
// code page 866: the capital letters А … Я (index 0 … 31), then the small ones а … я.
constexpr const char* kCapitals[32] = {"A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "I", "K",
                                       "L", "M", "N", "O", "P", "R", "S", "T", "U", "F", "Kh",
                                       "Ts", "Ch", "Sh", "Shch", "Ie", "Y", "", "E", "Iu", "Ia"};

bool IsUpper(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= 0x0400 && c <= 0x042F);
}
bool IsLower(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= 0x0430 && c <= 0x045F);
}

constexpr const char* kSmalls[32] = {"a", "b", "v", "g", "d", "e", "zh", "z", "i", "i", "k",
                                     "l", "m", "n", "o", "p", "r", "s", "t", "u", "f", "kh",
                                     "ts", "ch", "sh", "shch", "ie", "y", "", "e", "iu", "ia"};

// The letters of a Cyrillic character in title case ("Zh", "zh"), or nullptr.
const char* Letters(char32_t c) {
  if (c >= 0x0410 && c <= 0x042F) return kCapitals[c - 0x0410];
  if (c >= 0x0430 && c <= 0x044F) return kSmalls[c - 0x0430];
  switch (c) {
    case 0x0401: return "E";   // Ё
    case 0x0451: return "e";
    case 0x0404: return "Ie";  // Є
    case 0x0454: return "ie";
    case 0x0407: return "I";   // Ї
    case 0x0457: return "i";
    case 0x040E: return "U";   // Ў
    case 0x045E: return "u";
    default: return nullptr;
  }
}

// The ASCII stand-in of a character that is no letter.
std::string_view Symbol(char32_t c) {
  if (c < 0x20 || c == 0x7F || c == 0xA0) return " ";
  switch (c) {
    case U'[': return "(";
    case U']': return ")";
    case U'|': return "/";
    case 0x2116: return "No";  // №
    case 0x00B0: return "o";   // °
    case 0x00B7: case 0x2219: return ".";
    case 0x221A: return "v";   // √
    case 0x00A4: case 0x25A0: return "*";
    case 0x2500: case 0x2550: return "-";
    case 0x2502: case 0x2551: return "!";
    default: break;
  }
  if (c >= 0x2500 && c <= 0x257F) return "+";  // the other lines and corners of frames
  if (c >= 0x2580 && c <= 0x259F) return "#";  // blocks and shades
  return "?";
}

// The code point of the UTF-8 character at i, and i moved past it; a byte that is no part of a
// character reads as U+FFFD.
char32_t CodePointAt(std::string_view s, size_t& i) {
  const platform::Utf8Char ch = platform::DecodeUtf8Whole(s, i);
  const bool whole = ch.status == platform::Utf8Status::kComplete;
  i += whole ? ch.length : 1;
  return whole ? ch.code : char32_t{0xFFFD};
}

// A character that SyncTERM shows as it is.
bool IsPlainAscii(char c) { return c >= 0x20 && c < 0x7F && c != '[' && c != ']' && c != '|'; }

// Eight bytes with their letters 'A' to 'Z' made small (SyncTERM compares names in ASCII).
constexpr uint64_t LowerWord(uint64_t w) {
  const uint64_t seven = w & ~kHighBits;
  const uint64_t from_a = seven + kEachByte * (0x80 - 'A'), past_z = seven + kEachByte * (0x80 - 'Z' - 1);
  return w | (~w & from_a & ~past_z & kHighBits) >> 2;  // 0x20 more
}

// The n bytes at s in lower case, eight at a time.
void LowerAscii(char* s, size_t n) {
  size_t i = 0;
  uint64_t w;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&w, s + i, sizeof w);
    w = LowerWord(w);
    std::memcpy(s + i, &w, sizeof w);
  }
  if (i == n) return;
  w = 0;
  std::memcpy(&w, s + i, n - i);
  w = LowerWord(w);
  std::memcpy(s + i, &w, n - i);
}

std::string NameKey(std::string_view name) {
  std::string key(name);
  LowerAscii(key.data(), key.size());
  return key;
}

// Names in lower case (of at most 255 bytes), each kept once, and a number for each (open
// addressing: each slot of eight bytes the name's hash and which entry it is, each entry where
// its bytes stand, a length byte and then the name, and its number).
class NameTable {
 public:
  explicit NameTable(size_t most) {
    size_t size = 16;
    while (size < 2 * most) size *= 2;
    slots_.assign(size, Slot{});
    entries_.reserve(most);
    bytes_.reserve(most * 20);
  }
  // The number of a name, added with 0 when it is not here yet; added says which.
  size_t& At(std::string_view lower, bool* added = nullptr) {
    Slot& slot = Find(lower);
    if (added) *added = slot.entry == 0;
    if (slot.entry != 0) return entries_[slot.entry - 1].number;
    slot.entry = static_cast<uint32_t>(entries_.size() + 1);
    entries_.push_back({static_cast<uint32_t>(bytes_.size() + 1), 0});
    bytes_ += static_cast<char>(lower.size());
    bytes_ += lower;
    if (2 * entries_.size() > slots_.size()) Grow();
    return entries_.back().number;
  }
  bool Has(std::string_view lower) { return Find(lower).entry != 0; }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // its entry's index plus one; 0: a free slot
  };
  struct Entry {
    uint32_t at;  // where the bytes start, after the length byte
    size_t number;
  };
  static uint32_t Hash(std::string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, sizeof w);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h >> 32);
  }
  std::string_view Name(const Slot& slot) const {
    const uint32_t at = entries_[slot.entry - 1].at;
    return {bytes_.data() + at, static_cast<unsigned char>(bytes_[at - 1])};
  }
  Slot& Find(std::string_view lower) {
    const uint32_t hash = Hash(lower);
    const size_t mask = slots_.size() - 1;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
      Slot& slot = slots_[k];
      if (slot.entry == 0) {
        slot.hash = hash;  // where it is added
        return slot;
      }
      if (slot.hash == hash && Name(slot) == lower) return slot;
    }
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      size_t k = slot.hash & mask;
      while (slots_[k].entry != 0) k = (k + 1) & mask;
      slots_[k] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::string bytes_;
};

// A name of at most kMax bytes in lower case, as SyncTERM compares names (ASCII letters only),
// eight bytes at a time.
class LowerName {
 public:
  static constexpr size_t kMax = 64;
  std::string_view Of(std::string_view name) {
    std::memcpy(bytes_, name.data(), name.size());
    for (size_t i = 0; i < name.size(); i += 8) {  // whole words: the bytes past the name are room
      uint64_t w;
      std::memcpy(&w, bytes_ + i, sizeof w);
      w = LowerWord(w);
      std::memcpy(bytes_ + i, &w, sizeof w);
    }
    return {bytes_, name.size()};
  }

 private:
  char bytes_[kMax + 8];
};

// Whether SynctermText leaves a text as it is: plain ASCII, eight bytes at a time.
bool IsSynctermText(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    if (!PrintableAsciiWithout(w, '[', ']', '|')) return false;
  }
  if (i == s.size()) return true;
  uint64_t w = kEachByte * 'a';  // the bytes past the text as plain as it
  std::memcpy(&w, s.data() + i, s.size() - i);
  return PrintableAsciiWithout(w, '[', ']', '|');
}

// The list's names as SyncTERM reads them, made unique ignoring case, in the list's order: a
// later one of the same name gets " 2", " 3" … within the 30 bytes, so each name depends only on
// the names before it. The names with a suffix of d digits are a stem (the name cut to leave
// room for it) and the number; many names can share a stem (cut alike), so where the search for
// a free number of a stem goes on is kept for the stem and d, not for the name, and every number
// is tried once at most: linear time for any list.
class UniqueNames {
 public:
  explicit UniqueNames(size_t most) : taken_(most + 1) { taken_.At(kReservedName); }

  // The name of the next of the list's names: a view of it, or of text of this object's own,
  // until the next call.
  std::string_view Take(std::string_view list_name) {
    const std::string_view base = Read(list_name);
    if (TakeName(base)) return base;
    // Taken: the name with the first free number, made in numbered_ (a stem, a space, the
    // number: at most kNameMax bytes).
    std::string_view name = base;
    size_t first = 2, end = 10;  // the numbers of d digits
    for (size_t digits = 1; IsTaken(name); ++digits, first = end, end *= 10) {
      const std::string_view stem = TrimAscii(base.substr(0, kNameMax - 1 - digits));
      char key[kNameMax + 24];  // the stem in lower case, a line end, d
      std::memcpy(key, stem.data(), stem.size());
      LowerAscii(key, stem.size());
      key[stem.size()] = '\n';
      size_t& n = next_number_.At({key, static_cast<size_t>(std::to_chars(key + stem.size() + 1, std::end(key), digits).ptr - key)});
      n = std::max(n, first);
      auto number = [&](size_t k) {
        std::memcpy(numbered_, stem.data(), stem.size());
        numbered_[stem.size()] = ' ';
        return name = {numbered_, static_cast<size_t>(std::to_chars(numbered_ + stem.size() + 1, std::end(numbered_), k).ptr - numbered_)};
      };
      while (n < end && IsTaken(number(n))) ++n;
      if (n < end) ++n;  // taken now
    }
    TakeName(name);
    return name;
  }

 private:
  // A name as SyncTERM reads it, cut and trimmed: a view of the name, or of ascii_.
  std::string_view Read(std::string_view list_name) {
    std::string_view base = list_name;
    if (!IsSynctermText(base)) base = ascii_ = SynctermText(list_name);
    base = CutUtf8(base, kNameMax);
    if (base.empty() || base.front() == ' ' || base.back() == ' ') base = TrimAscii(base);
    return base.empty() ? std::string_view("BBS") : base;
  }
  bool TakeName(std::string_view name) {
    bool added;
    taken_.At(lower_.Of(name), &added);
    return added;
  }
  bool IsTaken(std::string_view name) { return taken_.Has(lower_.Of(name)); }

  NameTable taken_;              // the names taken
  NameTable next_number_{16};    // by the stem in lower case and d
  LowerName lower_;              // names made unique are of at most kNameMax bytes
  std::string ascii_;
  char numbered_[kNameMax + 24];
};

// The list's names made unique (in place).
void MakeNamesUnique(std::vector<std::string>& names) {
  UniqueNames unique(names.size());
  for (std::string& list_name : names) {
    const std::string_view name = unique.Take(list_name);
    if (name.data() != list_name.data() || name.size() != list_name.size()) list_name.assign(name);
  }
}

std::string Comment(const PhonebookEntry& e) {
  std::string joined;
  for (const auto& line : e.notes) {
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  return std::string(TrimAscii(SynctermText(joined).substr(0, kValueMax)));
}

// Each code page 866 byte as SynctermText gives it: its ASCII letters in the low bytes of a
// word, the same with its further letters as capitals (for a capital inside a word written in
// capitals), and their count with what its neighbours' letters depend on: whether it is a
// capital or a small letter, and whether it is a capital of more than one letter.
enum : uint8_t { kLengthBits = 7, kUpper = 8, kLower = 16, kCapitalOfLetters = 32 };
struct AsciiTable {
  uint32_t letters[256];
  uint32_t capitals[256];
  uint8_t meta[256];
};

[[gnu::noinline]] AsciiTable MakeAsciiTable() {
  AsciiTable t{};
  for (size_t b = 0; b < 256; ++b) {
    const std::string utf8 = platform::Cp866ToUtf8(std::string(1, static_cast<char>(b)));
    size_t i = 0;
    const char32_t c = CodePointAt(utf8, i);
    const std::string ascii = SynctermText(utf8);  // at most 4 letters
    std::string capitals = ascii;
    for (size_t k = 1; k < capitals.size(); ++k)
      capitals[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitals[k])));
    std::memcpy(&t.letters[b], ascii.data(), ascii.size());
    std::memcpy(&t.capitals[b], capitals.data(), capitals.size());
    t.meta[b] = static_cast<uint8_t>(ascii.size() | (IsUpper(c) ? kUpper : 0) | (IsLower(c) ? kLower : 0) |
                                     (IsUpper(c) && ascii.size() > 1 ? kCapitalOfLetters : 0));
  }
  return t;
}

const AsciiTable& AsciiChars() {
  static const AsciiTable table = MakeAsciiTable();
  return table;
}

// The letters of the byte at i of a code page 866 text of n bytes at p, which may look at its
// neighbours: where they end. Four bytes are written, whatever the letters' count.
char* PutChar(const AsciiTable& t, char* p, const unsigned char* s, size_t n, size_t i) {
  const unsigned b = s[i], meta = t.meta[b];
  uint32_t letters = t.letters[b];
  if (meta & kCapitalOfLetters) {
    const unsigned prev = i > 0 ? t.meta[s[i - 1]] : 0;
    const unsigned next = i + 1 < n ? t.meta[s[i + 1]] : 0;
    if ((next & kUpper) || (!(next & kLower) && (prev & kUpper))) letters = t.capitals[b];
  }
  std::memcpy(p, &letters, sizeof letters);
  return p + (meta & kLengthBits);
}

// Each pair of code page 866 bytes as PutChar gives them, the first byte's in the low byte of
// a word (the pair read as a little-endian 16-bit number indexes it): their letters in the low
// seven bytes and their count in the top one, or the top bit set where PutChar must make them
// (a capital of several letters whose case depends on a byte outside the pair, or more than
// seven letters).
constexpr uint64_t kPairByChar = uint64_t{1} << 63;
[[gnu::noinline]] std::unique_ptr<uint64_t[]> MakePairTable() {
  auto t = std::make_unique<uint64_t[]>(65536);
  const AsciiTable& c = AsciiChars();
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned first = c.meta[a], second = c.meta[b];
      const size_t length = (first & kLengthBits) + (second & kLengthBits);
      uint64_t& e = t[a | b << 8];
      if ((second & kCapitalOfLetters) || ((first & kCapitalOfLetters) && !(second & (kUpper | kLower))) ||
          length > 7) {
        e = kPairByChar;
        continue;
      }
      // Neither looks past the pair: the first one's letters as a capital's inside a word in
      // capitals where the second is a capital, as a small letter follows them.
      const uint64_t letters = (first & kCapitalOfLetters) && (second & kUpper) ? c.capitals[a] : c.letters[a];
      e = letters | uint64_t{c.letters[b]} << 8 * (first & kLengthBits) | uint64_t{length} << 56;
    }
  return t;
}

const uint64_t* PairTable() {
  static const std::unique_ptr<uint64_t[]> table = MakePairTable();
  return table.get();
}

// The letters of count bytes from i of a code page 866 text of n bytes, a pair at a time where
// the pair's letters stand alone: where they end.
[[gnu::noinline]] char* PutPairs(char* p, const unsigned char* s, size_t n, size_t i, size_t count) {
  const uint64_t* const pairs = PairTable();
  const AsciiTable& chars = AsciiChars();
  const size_t end = i + count;
  for (; end - i >= 2; i += 2) {
    if (const uint64_t e = pairs[s[i] | s[i + 1] << 8]; !(e & kPairByChar)) {
      std::memcpy(p, &e, sizeof e);
      p += e >> 56;
    } else {
      p = PutChar(chars, PutChar(chars, p, s, n, i), s, n, i + 1);
    }
  }
  return i < end ? PutChar(chars, p, s, n, i) : p;
}

}  // namespace

char* PutSynctermText(char* p, std::string_view cp866, size_t max) {
  const uint64_t* const pairs = PairTable();
  const auto* s = reinterpret_cast<const unsigned char*>(cp866.data());
  const size_t n = cp866.size();
  char* const stop = p + max;  // what is written from here on is cut
  for (size_t i = 0; i < n && p < stop;) {
    // As many bytes as cannot write past stop (four letters a byte at most), four pairs at a
    // time (the words read as little-endian, as the letters are written).
    const size_t end = std::min(n, i + std::max<size_t>(1, static_cast<size_t>(stop - p) / 4));
    const unsigned char* at = s + i;
    for (const unsigned char* const last = s + end; last - at >= 8; at += 8) {
      uint64_t w;
      std::memcpy(&w, at, sizeof w);
      const uint64_t e0 = pairs[w & 0xFFFF], e1 = pairs[(w >> 16) & 0xFFFF], e2 = pairs[(w >> 32) & 0xFFFF],
                     e3 = pairs[w >> 48];
      if ((e0 | e1 | e2 | e3) & kPairByChar) {
        p = PutPairs(p, s, n, static_cast<size_t>(at - s), 8);
        continue;
      }
      std::memcpy(p, &e0, sizeof e0);
      p += e0 >> 56;
      std::memcpy(p, &e1, sizeof e1);
      p += e1 >> 56;
      std::memcpy(p, &e2, sizeof e2);
      p += e2 >> 56;
      std::memcpy(p, &e3, sizeof e3);
      p += e3 >> 56;
    }
    i = static_cast<size_t>(at - s);
    p = PutPairs(p, s, n, i, end - i);
    i = end;
  }
  return p > stop ? stop : p;
}

namespace {

// A record's name already in SyncTERM's ASCII, transliterated straight from the record (which
// SynctermText leaves as it is), at p, with room for kAsciiNameRoom bytes (4 letters a character
// at most): what MakeNamesUnique makes of PhonebookNameOf's. Where it ends.
constexpr size_t kAsciiNameRoom = 4 * decltype(db::BbsRecord::Name)::kCapacity + 40;
char* PutAsciiName(char* p, const db::BbsRecord& record, size_t number) {
  char plain[decltype(record.Name)::kCapacity];
  const char* const end = PutPlainCp866(plain, record.Name.View());
  if (end != plain) return PutSynctermText(p, {plain, static_cast<size_t>(end - plain)}, kAsciiNameRoom - 40);
  p = Put(p, "BBS ");
  return std::to_chars(p, p + 20, number).ptr;
}

// The names of an export as the list is read: each record's made unique among those before it.
class SynctermNames : public PhonebookNames {
 public:
  explicit SynctermNames(size_t entries) : unique_(entries) {}
  std::string_view Next(const db::BbsRecord& record, size_t number) override {
    return unique_.Take({ascii_, static_cast<size_t>(PutAsciiName(ascii_, record, number) - ascii_)});
  }

 private:
  UniqueNames unique_;
  char ascii_[kAsciiNameRoom];
};

// The most that a section takes, the comment at its longest.
size_t SectionRoom(std::string_view name, const PhonebookEntry& e) {
  return name.size() + e.digits.size() + e.telnet_host.size() + kValueMax + 160;
}

// A section at p, its comment written by put_comment at the pointer it is given (returning
// where it ends; nothing there: no comment line).
template <typename PutComment>
char* PutSection(char* p, std::string_view name, const PhonebookEntry& e, PutComment put_comment) {
  *p++ = '[';
  p = Put(p, name);
  p = Put(p, "]\n");
  if (e.telnet_host.empty()) {
    p = Put(p, "\tConnectionType=Modem\n\tAddress=");
    p = Put(p, e.digits);
  } else {
    p = Put(p, "\tConnectionType=Telnet\n\tAddress=");
    p = Put(p, e.telnet_host);
    p = Put(p, "\n\tPort=");
    p = PutNumber(p, e.telnet_port);
  }
  p = Put(p, "\n\tScreenMode=80x25\n\tFont=Codepage 866 Russian\n");
  char* const line = p;
  p = Put(p, "\tComment=");
  char* const comment = p;
  p = put_comment(p);
  p = p == comment ? line : Put(p, "\n");
  return Put(p, "\n");
}

std::string Section(const std::string& name, const PhonebookEntry& e) {
  const std::string comment = Comment(e);
  std::string s(SectionRoom(name, e), '\0');
  s.resize(static_cast<size_t>(
      PutSection(s.data(), name, e, [&](char* p) { return Put(p, comment); }) - s.data()));
  return s;
}

// The section of a record, its comment transliterated straight from the record's notes.
void StreamSection(TextBuffer& out, std::string_view name, const PhonebookEntry& dial, const db::BbsRecord& record) {
  PhonebookNotes notes;
  MakePhonebookNotes(record, notes);
  char* p = out.Room(SectionRoom(name, dial));
  out.Commit(PutSection(p, name, dial, [&](char* at) {
    char* end = PutSynctermText(at, notes.Joined(), kValueMax);
    // spaces at both ends are left out
    char* first = at;
    while (first != end && *first == ' ') ++first;
    while (end != first && end[-1] == ' ') --end;
    if (first != at) std::memmove(at, first, static_cast<size_t>(end - first));
    return at + (end - first);
  }));
}

}  // namespace

std::string SynctermText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 4);
  bool prev_upper = false;  // the character before is a capital
  for (size_t i = 0; i < utf8.size();) {
    // A run of plain ASCII goes as it is.
    size_t end = i;
    while (end < utf8.size() && IsPlainAscii(utf8[end])) ++end;
    if (end > i) {
      out.append(utf8, i, end - i);
      prev_upper = IsUpper(static_cast<unsigned char>(utf8[end - 1]));
      i = end;
      continue;
    }
    const char32_t c = CodePointAt(utf8, i);
    const char* letters = Letters(c);
    if (!letters) {
      out += Symbol(c);
    } else {
      // A capital's further letters are capitals too inside a word written in capitals.
      size_t after = i;
      const bool has_next = after < utf8.size();
      const char32_t next = has_next ? CodePointAt(utf8, after) : 0;
      const bool next_upper = has_next && IsUpper(next);
      const bool next_lower = has_next && IsLower(next);
      const bool all_capitals = IsUpper(c) && (next_upper || (!next_lower && prev_upper));
      for (const char* l = letters; *l; ++l) out += all_capitals && l != letters ? static_cast<char>(*l - 'a' + 'A') : *l;
    }
    prev_upper = IsUpper(c);
  }
  return out;
}

namespace {

// SyncTERM's rules for the lines of its list, one after another: what each is, and a section's
// name where one starts. Throws PhonebookFormatError with the line's number.
class SynctermLines {
 public:
  // A space as isspace tells it in the "C" locale, which the program runs in.
  static constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  struct Line {
    LineKind kind = LineKind::kOwn;
    std::optional<std::string_view> section;  // the name of the section that starts here
  };

  Line Read(std::string_view line) {
    ++number_;
    size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    const std::string_view text = line.substr(first);
    Line read;
    if (text.empty()) {
      read.kind = LineKind::kBlank;
    } else if (text[0] == '[') {
      const size_t close = text.rfind(']');
      if (close == std::string_view::npos) throw PhonebookFormatError("line", number_, "a section without its closing ]");
      std::string_view section = text.substr(1, close - 1);
      while (!section.empty() && IsSpace(section.front())) section.remove_prefix(1);
      while (!section.empty() && IsSpace(section.back())) section.remove_suffix(1);
      read.section = section.substr(0, kNameMax);
    } else if (text[0] == ';' || text[0] == '!') {
      read.kind = LineKind::kComment;  // a comment, or a directive: the user's own lines either way
    } else if (text.find('=') == std::string_view::npos && text.find(':') == std::string_view::npos) {
      throw PhonebookFormatError("line", number_, "neither a [section], a Key=value line nor a ; comment");
    }
    return read;
  }

 private:
  size_t number_ = 0;
};

class SynctermCheck : public LineCheck {
  void Line(std::string_view line) override { lines_.Read(First() ? PastBom(line) : line); }
  void Finish() override {}
  SynctermLines lines_;
};

}  // namespace

PhonebookFile ReadSynctermDirectory(std::string_view bytes) {
  PhonebookFile file;
  // The byte order mark is kept where it stands.
  const std::string_view text = PastBom(bytes);
  file.head = bytes.substr(0, bytes.size() - text.size());
  SynctermLines rules;
  // The section being read: its name (as it stands in the bytes) and its lines.
  PieceName name;
  std::vector<EntryLine> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, next - at);
    const SynctermLines::Line read = rules.Read(line);
    if (read.section) {
      if (name) AddEntry(file, std::move(name), EntryKind::kAny, lines);
      name = PieceName::InBytes(*read.section);
      lines.clear();
    }
    if (name) lines.push_back({line, read.kind});
    else file.head = bytes.substr(0, static_cast<size_t>(line.data() + line.size() - bytes.data()));
    at = next;
  }
  if (name) AddEntry(file, std::move(name), EntryKind::kAny, lines);
  return file;
}

namespace {

const PhonebookStream& Stream() {
  static const PhonebookStream stream{
      .head = "",
      .name = nullptr,
      .names = MakeNamesUnique,
      .entry = StreamSection,
      .check = [](size_t) {},
      .key = NameKey,
      .fresh = [](const PhonebookFile&) { return false; },
      .check_written = []() -> std::unique_ptr<PhonebookCheck> { return std::make_unique<SynctermCheck>(); },
      .names_in_turn = [](size_t entries) -> std::unique_ptr<PhonebookNames> {
        return std::make_unique<SynctermNames>(entries);
      },
  };
  return stream;
}

}  // namespace

std::string SynctermDirectory(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                              MergeCounts* counts) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& e : entries) names.push_back(e.name);
  MakeNamesUnique(names);
  std::vector<WrittenEntry> written;
  written.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) written.push_back({names[i], Section(names[i], entries[i]), KindWritten(entries[i])});
  return MergeWritten(Stream(), written, existing, counts);
}

const Format& SynctermFormat() {
  static const ListImport import{"syncterm", "SyncTERM's dialing directory syncterm.lst",
                                 ListImportOptions(), importing::ReadSynctermList};
  static const PhonebookFormat phonebook{SynctermDirectory, ReadSynctermDirectory, &Stream()};
  static const Format format{
      .name = "syncterm",
      .summary = "SyncTERM dialing directory syncterm.lst (INI; names and notes in ASCII)",
      .default_name = "syncterm.lst",
      .example =
          "mkdir -p ~/.config/syncterm && zalvor-db export syncterm RODO_ZEV.DAT ~/.config/syncterm/syncterm.lst --merge",
      .options = {kMerge},
      .loses = "the Cyrillic letters of names and notes (written in ASCII by the passport table), name bytes past 30, "
               "and the case of names that only it tells apart (the later ones get \" 2\", \" 3\")",
      .pass = ListPass::kWhole,
      .phonebook = &phonebook,
      .reader = PhonebookReader<ReadSynctermDirectory>,
      .import = &import,
  };
  return format;
}

}  // namespace formats
