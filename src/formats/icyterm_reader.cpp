// IcyTerm's phone book read: in one pass where it has the plain form of IcyTerm's own files and
// ours, else whole by toml++.
#include "formats/icyterm_reader.h"

#include <simdjson.h>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstring>
#include <map>

#include <toml++/toml.h>

namespace formats::icyterm {

namespace {

constexpr std::string_view kTable = "[[addresses]]";
// Sixteen bytes 0xFF, then sixteen zeros: from kKeep + 16 - n, a mask of the first n of sixteen.
constexpr char kKeep[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The bytes of a bare key: letters, digits, '_' and '-'.
constexpr std::array<bool, 256> kKeyChar = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  return t;
}();
// A control character, which TOML keeps out of strings and comments (tab is none).
constexpr bool Control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// Sixteen bytes at once, in the compiler's vectors (SSE2 and the like).
using Bytes16 = uint8_t __attribute__((vector_size(16)));
constexpr Bytes16 Each(uint8_t b) { return Bytes16{} + b; }
Bytes16 Load16(const char* p) {
  Bytes16 x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
// Where the first of sixteen bytes stands that a comparison found (0xFF where it did): 16 when
// none.
template <typename Found>
unsigned First(Found found) {
#if defined(__SSE2__)
  __m128i v;
  std::memcpy(&v, &found, sizeof v);
  const auto bits = static_cast<unsigned>(_mm_movemask_epi8(v));
  return bits != 0 ? static_cast<unsigned>(std::countr_zero(bits)) : 16;
#else
  uint64_t half[2];
  std::memcpy(half, &found, sizeof half);
  const auto first = [](uint64_t w) {
    return static_cast<unsigned>(std::endian::native == std::endian::little ? std::countr_zero(w)
                                                                            : std::countl_zero(w)) /
           8;
  };
  return half[0] != 0 ? first(half[0]) : half[1] != 0 ? 8 + first(half[1]) : 16;
#endif
}
// Where among the sixteen bytes at p the first stands that ends or interrupts a string closed by
// quote (the quote, a backslash where escapes count, a control character or tab): 16 when none.
template <char kQuote>
unsigned Special16(const char* p) {
  const Bytes16 x = Load16(p);
  auto found = (x == Each(kQuote)) | (x < Each(0x20)) | (x == Each(0x7F));
  if constexpr (kQuote == '"') found |= x == Each('\\');
  return First(found);
}
// Where the first byte from p on stands that ends or interrupts a string closed by quote, or
// where fewer than sixteen bytes are left before end (which the caller looks at one by one).
template <char kQuote>
const char* Special16s(const char* p, const char* end) {
  while (end - p >= 16) {
    const unsigned n = Special16<kQuote>(p);
    p += n;
    if (n < 16) break;
  }
  return p;
}
#if defined(__x86_64__)
// Which of 64 bytes end or interrupt a string closed by quote, a bit each.
template <char kQuote>
__attribute__((target("avx512f,avx512bw"))) inline __mmask64 Special64(const __m512i x) {
  __mmask64 bits = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(kQuote)) |
                   _mm512_cmplt_epu8_mask(x, _mm512_set1_epi8(0x20)) | _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(0x7F));
  if constexpr (kQuote == '"') bits |= _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\\'));
  return bits;
}
// Special16s 64 bytes at a time where the processor has 64-byte vectors (AVX-512 BW): end when
// none stands before it.
template <char kQuote>
__attribute__((target("avx512f,avx512bw,bmi2"))) const char* Special64s(const char* p, const char* end) {
  for (; end - p >= 64; p += 64)
    if (const __mmask64 bits = Special64<kQuote>(_mm512_loadu_si512(p)); bits != 0) return p + std::countr_zero(bits);
  const __mmask64 lanes = _bzhi_u64(~0ull, static_cast<unsigned>(end - p));
  const __mmask64 bits = Special64<kQuote>(_mm512_maskz_loadu_epi8(lanes, p)) & lanes;  // nothing read past end
  return bits != 0 ? p + std::countr_zero(bits) : end;
}
bool HasWide() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("bmi2");
  return has;
}
#endif
// What ends or interrupts a string closed by quote, from p on, as far as the vectors see.
template <char kQuote>
const char* Special(const char* p, const char* end) {
#if defined(__x86_64__)
  if (HasWide()) return Special64s<kQuote>(p, end);
#endif
  return Special16s<kQuote>(p, end);
}
// Where among the sixteen bytes at p the first stands that is no byte of a bare key: 16 when none.
unsigned KeyEnd16(const Bytes16 x) {
  const Bytes16 letter = (x | Each(0x20)) - Each('a'), digit = x - Each('0');
  return First(~((letter < Each(26)) | (digit < Each(10)) | (x == Each('_')) | (x == Each('-'))));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The code point of n hex digits at p, or -1 where one is no hex digit.
int64_t HexValue(const char* p, size_t n) {
  int64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = HexDigit(p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}
constexpr bool ScalarValue(int64_t v) {
  return v >= 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

char* PutUtf8(char* p, uint32_t c) {
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | (c >> 6));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (c >> 18));
    *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return p;
}

}  // namespace

bool PlainToml::Block(std::string_view bytes, bool last) {
  at_ = bytes.data();
  end_ = at_ + bytes.size();
  last_ = last;
  if (beyond_) return false;
  // Every byte of the block at once: a sequence never spans a line end, which is ASCII.
  if (!simdjson::validate_utf8(bytes.data(), bytes.size())) {
    ++number_;
    Beyond("bytes that are not UTF-8");
    return false;
  }
  return true;
}

PlainToml::Step PlainToml::Beyond(const char* reason) {
  beyond_ = true;
  reason_ = reason;
  at_ = end_;
  return Step::kBeyond;
}

bool PlainToml::Stop(const char* reason) {
  Beyond(reason);
  return false;
}

PlainToml::Step PlainToml::Next() {
  if (beyond_) return Step::kBeyond;
  if (at_ == end_) return Step::kBlockEnd;
  const char* const line = at_;
  const char* p = line;
  if (!started_) {
    started_ = true;
    if (PastBom({p, static_cast<size_t>(end_ - p)}).size() != static_cast<size_t>(end_ - p)) {
      p += kUtf8Bom.size();
      content_ = true;
    }
  }
  ++number_;
  line_.kind = LineKind::kOwn;
  line_.table = false;
  line_.key = {};
  while (p != end_ && (*p == ' ' || *p == '\t')) ++p;
  if (p == end_ || *p == '\n' || (*p == '\r' && end_ - p >= 2 && p[1] == '\n')) {
    line_.kind = LineKind::kBlank;
    at_ = p == end_ ? p : p + (*p == '\n' ? 1 : 2);
    line_.text = {line, static_cast<size_t>(at_ - line)};
    return Step::kLine;
  }
  content_ = true;
  if (*p == '#') {
    line_.kind = LineKind::kComment;
  } else if (*p == '[') {
    if (static_cast<size_t>(end_ - p) < kTable.size() ||
        std::memcmp(p, kTable.data(), kTable.size()) != 0)
      return Beyond("a table other than [[addresses]]");
    if (!EndTable()) return Step::kBeyond;
    in_table_ = true;
    name_ = false;
    line_.table = true;
    p += kTable.size();
  } else {
    const char* const key = p;
    // A key of at most 15 bytes, with sixteen bytes to look at, is found at once, its bytes in
    // the words it is compared by; any other key one byte at a time.
    Key words{};
    if (end_ - p >= 16) {
      const Bytes16 x = Load16(p);
      const unsigned n = KeyEnd16(x);
      p += n;
      if (n < 16) {
        const Bytes16 kept = x & Load16(kKeep + 16 - n);
        std::memcpy(words.head, &kept, sizeof words.head);
        words.size = n;
      }
    }
    while (p != end_ && kKeyChar[static_cast<unsigned char>(*p)]) ++p;
    if (p == key) return Beyond("a line that is no key, table or comment");
    line_.key = {key, static_cast<size_t>(p - key)};
    if (words.size != line_.key.size()) {
      words = {};
      std::memcpy(words.head, key, std::min(line_.key.size(), sizeof words.head));
      words.size = static_cast<uint32_t>(line_.key.size());
    }
    while (p != end_ && (*p == ' ' || *p == '\t')) ++p;
    if (p == end_ || *p != '=') return Beyond("a key of several parts, or without its value");
    ++p;
    while (p != end_ && (*p == ' ' || *p == '\t')) ++p;
    if (!Value(p, end_) || !AddKey(line_.key, words)) return Step::kBeyond;
  }
  if (!LineEnd(p, end_, line)) return Step::kBeyond;
  return Step::kLine;
}

// The value at p, which is left past it, into line_.value.
bool PlainToml::Value(const char*& p, const char* end) {
  PlainValue& v = line_.value;
  if (p == end) return Stop("a key without its value");
  const char c = *p;
  if (c == '"' || c == '\'') {
    if (end - p >= 3 && p[1] == c && p[2] == c) return Stop("a string of several lines");
    const char* const text = ++p;
    for (;;) {
      p = c == '"' ? Special<'"'>(p, end) : Special<'\''>(p, end);
      if (p == end) return Stop("a string without its end");
      const auto b = static_cast<unsigned char>(*p);
      if (b == static_cast<unsigned char>(c)) break;
      if (b == '\\' && c == '"') {
        if (end - p < 2) return Stop("a string without its end");
        switch (p[1]) {
          case 'b':
          case 't':
          case 'n':
          case 'f':
          case 'r':
          case '"':
          case '\\': p += 2; continue;
          case 'u':
          case 'U': {
            const size_t n = p[1] == 'u' ? 4 : 8;
            if (static_cast<size_t>(end - p) < 2 + n || !ScalarValue(HexValue(p + 2, n)))
              return Stop("an escape of no character");
            p += 2 + n;
            continue;
          }
          default: return Stop("an escape that TOML has not");
        }
      }
      if (Control(b)) return Stop("a control character in a string");
      ++p;
    }
    v.type = c == '"' ? PlainValue::Type::kBasic : PlainValue::Type::kLiteral;
    v.text = {text, static_cast<size_t>(p - text)};
    ++p;
    return true;
  }
  const char* const text = p;
  if (c == 't' || c == 'f') {
    const std::string_view word = c == 't' ? "true" : "false";
    if (static_cast<size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
      return Stop("a value other than a string, an integer or a boolean");
    p += word.size();
    v.type = PlainValue::Type::kBoolean;
  } else {
    // A decimal integer of at most 18 digits, which no 64-bit integer overflows; anything after
    // it (a fraction, an exponent, a date's dash, a 19th digit) is left to toml++.
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* const digits = p;
    if (p != end && *p == '0') {
      ++p;
    } else {
      while (p != end && *p >= '0' && *p <= '9' && p - digits < 18) ++p;
    }
    if (p == digits) return Stop("a value other than a string, an integer or a boolean");
    v.type = PlainValue::Type::kInteger;
  }
  v.text = {text, static_cast<size_t>(p - text)};
  return true;
}

// What may follow a line's key and value or its table, from p: spaces, a comment, the line end.
// The line ends there: the block goes on after it.
bool PlainToml::LineEnd(const char*& p, const char* end, const char* line) {
  while (p != end && (*p == ' ' || *p == '\t')) ++p;
  if (p != end && *p == '#') {
    const char* const nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* const stop = nl ? nl : end;
    for (const char* q = p + 1; q != stop; ++q)
      if (Control(static_cast<unsigned char>(*q)) && !(*q == '\r' && q + 1 == nl))
        return Stop("a control character in a comment");
    p = stop;
  }
  if (p != end && *p == '\r') ++p;
  if (p == end ? p[-1] == '\r' : *p != '\n') return Stop("more on a line than its key and value");
  at_ = p == end ? p : p + 1;
  line_.text = {line, static_cast<size_t>(at_ - line)};
  return true;
}

bool PlainToml::AddKey(std::string_view key, Key k) {
  if (!in_table_ && key == "addresses") return Stop("addresses as a key of the top");
  const std::string_view rest = key.substr(std::min(key.size(), sizeof k.head));
  for (size_t i = 0; i < keys_; ++i) {
    const Key& o = key_[i];
    if (o.size == k.size && o.head[0] == k.head[0] && o.head[1] == k.head[1] &&
        (rest.empty() || std::memcmp(rests_.data() + o.rest, rest.data(), rest.size()) == 0))
      return Stop("a key twice in a table");
  }
  if (keys_ == kKeysMax) return Stop("more keys in a table than an address has");
  // Field by field: a copy of the whole would read size and rest as one word, just after they
  // were stored each on its own, and wait for the stores.
  Key& added = key_[keys_++];
  added.head[0] = k.head[0];
  added.head[1] = k.head[1];
  added.size = k.size;
  added.rest = static_cast<uint32_t>(rests_.size());
  rests_.append(rest);
  const bool text = line_.value.type == PlainValue::Type::kBasic ||
                    line_.value.type == PlainValue::Type::kLiteral;
  if (in_table_ && key == "system_name") name_ = text;
  if (!in_table_ && key == "version") version_ = text;
  return true;
}

// The end of the table being read (or of the top): an address has its system_name.
bool PlainToml::EndTable() {
  if (in_table_ && !name_) return Stop("an address without its system_name");
  keys_ = 0;
  rests_.clear();
  return true;
}

bool PlainToml::Finish() {
  if (beyond_ || !EndTable()) return false;
  if (content_ && !version_) return Stop("no version");
  return true;
}

std::string DecodeBasic(std::string_view text) {
  std::string out(text.size(), '\0');  // an escape takes no fewer bytes than its character
  char* p = out.data();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *p++ = text[i];
      continue;
    }
    const char e = text[++i];
    switch (e) {
      case 'b': *p++ = '\b'; break;
      case 't': *p++ = '\t'; break;
      case 'n': *p++ = '\n'; break;
      case 'f': *p++ = '\f'; break;
      case 'r': *p++ = '\r'; break;
      case 'u':
      case 'U': {
        const size_t n = e == 'u' ? 4 : 8;
        p = PutUtf8(p, static_cast<uint32_t>(HexValue(text.data() + i + 1, n)));
        i += n;
        break;
      }
      default: *p++ = e; break;  // a quote or a backslash
    }
  }
  out.resize(static_cast<size_t>(p - out.data()));
  return out;
}

std::string DecodeString(const PlainValue& value) {
  if (value.type == PlainValue::Type::kBasic && value.text.find('\\') != std::string_view::npos)
    return DecodeBasic(value.text);
  return std::string(value.text);
}

std::optional<PhonebookFile> ReadPlain(std::string_view bytes) {
  PlainToml toml;
  PhonebookFile file;
  file.head = bytes;
  bool tables = false;
  std::vector<EntryLine> lines;  // of the table being read
  std::optional<std::string> name;
  EntryKind kind = EntryKind::kOther;
  // In blocks of some 64 KB that end at a line's end, each read while its bytes are at hand
  // from the check of their UTF-8.
  constexpr size_t kBlock = 64 * 1024;
  for (size_t at = 0, to;; at = to) {
    to = bytes.find('\n', std::min(at + kBlock, bytes.size()));
    to = to == std::string_view::npos ? bytes.size() : to + 1;
    if (!toml.Block(bytes.substr(at, to - at), to == bytes.size())) return std::nullopt;
    for (PlainToml::Step step; (step = toml.Next()) != PlainToml::Step::kBlockEnd;) {
      if (step == PlainToml::Step::kBeyond) return std::nullopt;
      const PlainLine& line = toml.line();
      if (line.table) {
        if (tables) AddEntry(file, std::move(name), kind, lines);
        if (!tables)
          file.head = bytes.substr(0, static_cast<size_t>(line.text.data() - bytes.data()));
        tables = true;
        lines.clear();
        name.reset();
        kind = EntryKind::kOther;
      }
      if (!tables) continue;
      lines.push_back({line.text, line.kind});
      if (line.key.empty()) continue;
      const bool text = line.value.type == PlainValue::Type::kBasic ||
                        line.value.type == PlainValue::Type::kLiteral;
      if (line.key == "system_name" && text) name = DecodeString(line.value);
      if (line.key == "protocol") {
        const std::string protocol = text ? DecodeString(line.value) : std::string();
        kind = protocol == "Modem"    ? EntryKind::kModem
               : protocol == "Telnet" ? EntryKind::kTelnet
                                      : EntryKind::kOther;
      }
    }
    if (to == bytes.size()) break;
  }
  if (!toml.Finish()) return std::nullopt;
  if (tables) AddEntry(file, std::move(name), kind, lines);
  return file;
}

namespace {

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
  if (at == bytes.size() || bytes[at] == '\n' || bytes.substr(at, 2) == "\r\n")
    return LineKind::kBlank;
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
          throw PhonebookFormatError("line", line,
                                     "a key of more than " + std::to_string(kKeyPartsMax) +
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
        const bool part = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ' || c == '\t' ||
                          c == '\r';
        if (!part) key_dots = dots = 0;
      }
    }
    if (depth + dots > kDepthMax)
      throw PhonebookFormatError("line", line,
                                 "keys, tables and arrays nested more than " +
                                     std::to_string(kDepthMax) +
                                     " deep, deeper than any phone book goes");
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
    throw PhonebookFormatError("line", static_cast<size_t>(e.source().begin.line),
                               std::string(e.description()));
  }
  std::map<size_t, TableStart> starts;
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) return starts;
  if (!root["version"].is_string())
    throw PhonebookFormatError("line", 1, "no version = \"...\", which IcyTerm needs");
  for (const auto& [key, node] : root) {
    if (key.str() == "addresses") {
      const toml::array* list = node.as_array();
      if (!list)
        throw PhonebookFormatError("line", LineOf(node), "addresses is not a list of tables");
      // An array written inline, even an empty one, cannot be followed by [[addresses]] tables.
      if (list->empty())
        throw PhonebookFormatError(
            "line", LineOf(node),
            "addresses written as an inline array; merging needs [[addresses]] tables");
      for (const auto& item : *list) {
        const toml::table* t = item.as_table();
        if (!t) throw PhonebookFormatError("line", LineOf(item), "an address that is not a table");
        if (t->is_inline())
          throw PhonebookFormatError(
              "line", LineOf(item),
              "an address written inline; merging needs [[addresses]] tables");
        const auto name = (*t)["system_name"].value<std::string>();
        if (!name)
          throw PhonebookFormatError("line", LineOf(item), "an address without its system_name");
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

}  // namespace

PhonebookFile ReadWhole(std::string_view bytes) {
  PhonebookFile file;
  file.beyond_plain = true;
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
    return n <= lines.size() ? static_cast<size_t>(lines[n - 1].data() - bytes.data())
                             : bytes.size();
  };
  const size_t first = starts.empty() ? lines.size() + 1 : starts.begin()->first;
  file.head = bytes.substr(0, start(first));
  for (auto it = starts.begin(); it != starts.end(); ++it) {
    const auto next = std::next(it);
    const size_t to =
        std::min(next == starts.end() ? lines.size() + 1 : next->first, lines.size() + 1);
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

}  // namespace formats::icyterm
