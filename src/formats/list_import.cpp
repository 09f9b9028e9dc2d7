#include "formats/list_import.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/cp866.h"
#include "platform/utf8.h"
#include "util/layout.h"

namespace importing {

using namespace platform::literals;

namespace {

uint8_t* BytesOf(db::BbsRecord& r) { return reinterpret_cast<uint8_t*>(&r); }

// The code page 866 byte of each character of the Basic Multilingual Plane, plus one (0: the
// code page lacks it); every character of the code page is in that plane.
using Cp866Table = std::array<uint16_t, 0x10000>;
const Cp866Table& Cp866Bytes() {
  static const std::unique_ptr<Cp866Table> table = [] {
    auto t = std::make_unique<Cp866Table>();
    t->fill(0);
    for (unsigned b = 0; b < 0x80; ++b) (*t)[b] = static_cast<uint16_t>(b + 1);
    for (unsigned b = 0x80; b < 0x100; ++b) {
      const char32_t c = platform::kCp866Glyphs[b];
      if (c < 0x10000) (*t)[c] = static_cast<uint16_t>(b + 1);
    }
    // The pictures of the control characters, as the CSV export writes them: the bytes they stand for.
    for (unsigned b = 0; b < 0x20; ++b) (*t)[0x2400 + b] = static_cast<uint16_t>(b + 1);
    (*t)[0x2421] = 0x7F + 1;
    return t;
  }();
  return *table;
}

// The code page 866 byte of each letter of two bytes of UTF-8 that the code page has, by its
// two bytes (lead << 8 | continuation); 0 for any other pair of bytes.
using PairTable = std::array<uint8_t, 0x10000>;
const PairTable& Cp866Pairs() {
  static const std::unique_ptr<PairTable> table = [] {
    auto t = std::make_unique<PairTable>();
    t->fill(0);
    for (unsigned lead = 0xC2; lead <= 0xDF; ++lead)
      for (unsigned next = 0x80; next <= 0xBF; ++next)
        if (const unsigned code = Cp866Bytes()[(lead & 0x1Fu) << 6 | (next & 0x3Fu)]; code != 0)
          (*t)[lead << 8 | next] = static_cast<uint8_t>(code - 1);  // never 0: no ASCII
    return t;
  }();
  return *table;
}

// Converts the run of letters of two bytes from s (before end) into out (before full), two
// letters a time through the table of pairs; the first byte not taken.
template <class Byte>
const Byte* PairRun(const uint8_t* pairs, const Byte* s, const Byte* end, uint8_t*& out, const uint8_t* full) {
  static_assert(sizeof(Byte) == 1);
  while (end - s >= 4 && full - out >= 2) {
    uint32_t w;
    std::memcpy(&w, s, 4);
    w = __builtin_bswap32(w);  // the first byte highest: the first pair is the upper half
    const uint8_t first = pairs[w >> 16], second = pairs[w & 0xFFFF];
    if (first == 0 || second == 0) break;
    out[0] = first;
    out[1] = second;
    out += 2;
    s += 4;
  }
  while (end - s >= 2 && out < full) {
    const uint8_t code = pairs[unsigned{static_cast<unsigned char>(s[0])} << 8 | static_cast<unsigned char>(s[1])];
    if (code == 0) break;
    *out++ = code;
    s += 2;
  }
  return s;
}

// Copies the bytes from s (before end) to out (before full), sixteen or eight at a time, as far
// as they are ASCII and none that stops finds: Of gives the bits of those (and of any from 0x80)
// of sixteen bytes, and the high bits of the bytes of eight (the lowest one found is always the
// first of them). Leaves s and out at the first byte not copied, or where fewer bytes are left.
template <class Stops>
void CopyPlain(const char*& s, const char* end, uint8_t*& out, const uint8_t* full, const Stops& stops) {
#if defined(__SSE2__)
  while (end - s >= 16 && full - out >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    const int bits = stops.Of(x);
    const int n = bits == 0 ? 16 : std::countr_zero(unsigned(bits));
    s += n;
    out += n;
    if (bits != 0) return;
  }
#endif
  while (end - s >= 8 && full - out >= 8) {
    uint64_t w;
    std::memcpy(&w, s, 8);
    std::memcpy(out, &w, 8);
    const uint64_t found = stops.Of(w);
    const int n = found == 0 ? 8 : std::countr_zero(found) / 8;
    s += n;
    out += n;
    if (found != 0) return;
  }
}

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
constexpr uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }

// What ends the plain run of a JSON string: a quote, a backslash, a control character.
struct JsonStops {
#if defined(__SSE2__)
  static int Of(__m128i x) {
    // The bytes from 0x80 compare as negative: below a blank, as the control characters.
    return _mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))),
        _mm_cmplt_epi8(x, _mm_set1_epi8(0x20))));
  }
#endif
  static uint64_t Of(uint64_t w) {
    return (w & kHighs) | ZeroBytes(w ^ (kOnes * '"')) | ZeroBytes(w ^ (kOnes * '\\')) |
           ((w - kOnes * 0x20) & ~w & kHighs);
  }
};

// What ends the plain run of a CSV cell: its closing quote where quoted, else the separator or
// a line break.
template <bool kQuoted>
struct CsvStops {
  explicit CsvStops(char c) : separator(c) {}
  char separator;
#if defined(__SSE2__)
  int Of(__m128i x) const {
    const __m128i ends = kQuoted ? _mm_cmpeq_epi8(x, _mm_set1_epi8('"'))
                                 : _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(separator)),
                                                             _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))),
                                                _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    return _mm_movemask_epi8(ends) | _mm_movemask_epi8(x);
  }
#endif
  uint64_t Of(uint64_t w) const {
    if (kQuoted) return (w & kHighs) | ZeroBytes(w ^ (kOnes * '"'));
    return (w & kHighs) | ZeroBytes(w ^ (kOnes * static_cast<unsigned char>(separator))) |
           ZeroBytes(w ^ (kOnes * '\n')) | ZeroBytes(w ^ (kOnes * '\r'));
  }
};

// The bytes of a text field behind its text, from out before full: zero in a record just made,
// but for the sixteen at most that the copies of a quick conversion wrote past the text.
void ZeroBehind(uint8_t* out, const uint8_t* full) {
  if (full - out >= 16) std::memset(out, 0, 16);
  else std::memset(out, 0, static_cast<size_t>(full - out));
}

std::string CodeOf(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The lower-case ASCII form of a word, for matching words that are ASCII.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Whether a text is minutes written as HH:MM, the hours past 99 in as many digits as they take.
bool IsClockText(std::string_view text, unsigned minutes) {
  char clock[16];
  const unsigned h = minutes / 60, m = minutes % 60;
  char* end = clock + sizeof clock;
  char* p = end;
  *--p = static_cast<char>('0' + m % 10);
  *--p = static_cast<char>('0' + m / 10);
  *--p = ':';
  unsigned rest = h;
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (h < 10) *--p = '0';
  return text == std::string_view(p, static_cast<size_t>(end - p));
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

std::string StoreText(const FieldInfo& field, std::string_view utf8, db::BbsRecord& record, TextFit fit,
                      size_t& cut, size_t& replaced) {
  const uint16_t* const bytes = Cp866Bytes().data();
  const uint8_t* const pairs = Cp866Pairs().data();
  uint8_t* const p = BytesOf(record) + field.offset;
  uint8_t* const text = p + 1;  // written in place: a text with a fault is never kept
  const size_t capacity = field.capacity;
  const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = begin + utf8.size();
  const auto* s = begin;
  uint8_t* out = text;
  uint8_t* const full = text + capacity;
  size_t lacking = 0;
  bool too_long = false;
  while (s < end) {
    if (out == full) {
      too_long = true;
      if (fit == TextFit::kRefuse) {
        // Count the characters for the message; the rest need not be converted.
        size_t total = capacity;
        for (const auto* k = s; k < end; ++k)
          if ((*k & 0xC0) != 0x80) ++total;
        return "text of " + std::to_string(total) + " characters is longer than the field's " +
               std::to_string(capacity) + " (--cut cuts it)";
      }
      break;
    }
    const unsigned lead = *s;
    if (lead < 0x80) {
      // ASCII: sixteen or eight bytes copied at a time where they fit, and as many taken as
      // are ASCII.
#if defined(__SSE2__)
      if (end - s >= 16 && full - out >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
        const int high = _mm_movemask_epi8(x);
        const int ascii = high == 0 ? 16 : std::countr_zero(unsigned(high));
        out += ascii;
        s += ascii;
        continue;
      }
#endif
      if (uint64_t w; end - s >= 8 && full - out >= 8) {
        std::memcpy(&w, s, 8);
        std::memcpy(out, &w, 8);
        const uint64_t high = w & 0x8080808080808080ull;
        const int ascii = high == 0 ? 8 : __builtin_ctzll(high) / 8;
        out += ascii;
        s += ascii;
        continue;
      }
      *out++ = static_cast<uint8_t>(lead);
      ++s;
      continue;
    }
    // The two bytes of a Cyrillic letter (and of the rest below U+0800 that the code page
    // has) through the table of pairs, a run of them at a time; any other character through
    // the decoder.
    if (const auto* after = PairRun(pairs, s, end, out, full); after != s) {
      s = after;
      continue;
    }
    const size_t i = static_cast<size_t>(s - begin), n = static_cast<size_t>(out - text);
    const platform::Utf8Char ch = platform::DecodeUtf8Whole(utf8, i);
    const unsigned code = ch.status == platform::Utf8Status::kComplete && ch.code < 0x10000 ? bytes[ch.code] : 0;
    if (code != 0) {
      *out++ = static_cast<uint8_t>(code - 1);
    } else if (fit == TextFit::kReplace) {
      *out++ = '?';
      ++lacking;
    } else if (ch.status != platform::Utf8Status::kComplete) {
      return "invalid UTF-8 at character " + std::to_string(n + 1);
    } else {
      return "character " + std::to_string(n + 1) + " (" + CodeOf(ch.code) + " '" +
             std::string(utf8.substr(i, ch.length)) + "') is not in code page 866";
    }
    s += ch.length;
  }
  const size_t n = static_cast<size_t>(out - text);
  p[0] = static_cast<uint8_t>(n);
  std::memset(out, 0, capacity - n);
  if (too_long) ++cut;
  replaced += lacking;
  return {};
}

const char* StoreJsonString(const FieldInfo& field, const char* s, const char* end, db::BbsRecord& record) {
  const uint8_t* const pairs = Cp866Pairs().data();
  uint8_t* const p = BytesOf(record) + field.offset;
  uint8_t* const text = p + 1;
  uint8_t* out = text;
  uint8_t* const full = text + field.capacity;
  const JsonStops stops;
  for (;;) {
    CopyPlain(s, end, out, full, stops);
    if (s == end) return nullptr;
    const unsigned c = static_cast<unsigned char>(*s);
    if (c == '"') {
      ++s;
      break;
    }
    if (out == full) return nullptr;
    if (c < 0x80) {
      if (c < 0x20 || c == '\\') return nullptr;
      *out++ = static_cast<uint8_t>(c);
      ++s;
      continue;
    }
    // A run of letters of two bytes.
    const char* const after = PairRun(pairs, s, end, out, full);
    if (after == s) return nullptr;
    s = after;
  }
  p[0] = static_cast<uint8_t>(out - text);
  ZeroBehind(out, full);
  return s;
}

namespace {

template <bool kQuoted>
const char* StoreCsvCellAs(const FieldInfo& field, const char* s, const char* end, char separator,
                           db::BbsRecord& record) {
  const uint16_t* const bytes = Cp866Bytes().data();
  const uint8_t* const pairs = Cp866Pairs().data();
  uint8_t* const p = BytesOf(record) + field.offset;
  uint8_t* const text = p + 1;
  uint8_t* out = text;
  uint8_t* const full = text + field.capacity;
  const CsvStops<kQuoted> stops(separator);
  for (;;) {
    CopyPlain(s, end, out, full, stops);
    if (s == end) return nullptr;
    const unsigned c = static_cast<unsigned char>(*s);
    if (kQuoted && c == '"') {
      // Doubled, one quote of the text; else the closing quote, which a byte must follow.
      if (end - s < 2) return nullptr;
      if (s[1] != '"') {
        ++s;
        break;
      }
      if (out == full) return nullptr;
      *out++ = '"';
      s += 2;
      continue;
    }
    if (!kQuoted && (c == static_cast<unsigned char>(separator) || c == '\n' || c == '\r')) break;
    if (out == full) return nullptr;
    if (c < 0x80) {
      *out++ = static_cast<uint8_t>(c);
      ++s;
      continue;
    }
    // A run of letters of two bytes; any other character through the decoder (the bytes that
    // end a cell are no continuation bytes: they end a character there too).
    if (const char* const after = PairRun(pairs, s, end, out, full); after != s) {
      s = after;
      continue;
    }
    const platform::Utf8Char ch = platform::DecodeUtf8Whole(std::string_view(s, static_cast<size_t>(end - s)), 0);
    const unsigned code = ch.status == platform::Utf8Status::kComplete && ch.code < 0x10000 ? bytes[ch.code] : 0;
    if (code == 0) return nullptr;
    *out++ = static_cast<uint8_t>(code - 1);
    s += ch.length;
  }
  p[0] = static_cast<uint8_t>(out - text);
  ZeroBehind(out, full);
  return s;
}

}  // namespace

const char* StoreCsvCell(const FieldInfo& field, const char* s, const char* end, char separator, bool quoted,
                         db::BbsRecord& record) {
  return quoted ? StoreCsvCellAs<true>(field, s, end, separator, record)
                : StoreCsvCellAs<false>(field, s, end, separator, record);
}

std::string StoreNumber(const FieldInfo& field, int64_t value, db::BbsRecord& record) {
  uint8_t* p = BytesOf(record) + field.offset;
  switch (field.kind) {
    case FieldKind::kSpeed:
      if (value < INT32_MIN || value > INT32_MAX)
        return std::to_string(value) + " is out of range (a whole number from -2147483648 to 2147483647)";
      util::WriteLittleEndian(p, 4, static_cast<uint32_t>(static_cast<int32_t>(value)));
      return {};
    case FieldKind::kMinutes:
      if (value < 0 || value > 65535) return std::to_string(value) + " is out of range (minutes 0 to 65535)";
      util::WriteLittleEndian(p, 2, static_cast<uint32_t>(value));
      return {};
    case FieldKind::kDays:
    case FieldKind::kFlag:
      if (value < 0 || value > 255) return std::to_string(value) + " is out of range (a byte 0 to 255)";
      p[0] = static_cast<uint8_t>(value);
      return {};
    case FieldKind::kText:
      break;
  }
  return "a text, not a number";
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

std::string StoreDays(const FieldInfo& field, std::optional<std::string_view> names, std::optional<int64_t> byte,
                      db::BbsRecord& record) {
  uint8_t& days = BytesOf(record)[field.offset];
  // The exports' own form, the English names of the byte's days joined by spaces, agrees
  // with the byte without being read word by word.
  static const std::array<std::string, 128> kExported = [] {
    static const char* const kNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::array<std::string, 128> t;
    for (size_t b = 0; b < t.size(); ++b)
      for (size_t d = 0; d < 7; ++d)
        if (b >> d & 1) t[b] += (t[b].empty() ? "" : " ") + std::string(kNames[d]);
    return t;
  }();
  if (names && byte && *byte >= 0 && *byte <= 255 && Trim(*names) == kExported[*byte & 0x7F])
    return StoreNumber(field, *byte, record);
  if (names) {
    if (auto fault = db::StoreValue(field, Trim(*names), record)) return *fault;
  }
  if (!byte) return {};
  const uint8_t named = days;
  if (std::string fault = StoreNumber(field, *byte, record); !fault.empty()) return fault;
  if (names && (days & 0x7F) != named)
    return "the days " + Quoted(Trim(*names)) + " and the byte " + std::to_string(*byte) +
           " say different things (clear one of them)";
  return {};
}

std::string StoreHours(const FieldInfo& field, std::optional<std::string_view> clock, std::optional<int64_t> minutes,
                       db::BbsRecord& record) {
  if (minutes) {
    // The export's two parts, as HH:MM and as the minutes, compared without making the text.
    if (const auto m = static_cast<uint64_t>(*minutes); clock && m < 100 * 60 && clock->size() == 5) {
      const std::string_view c = *clock;
      const uint64_t h = m / 60, mm = m % 60;
      if (c[0] == char('0' + h / 10) && c[1] == char('0' + h % 10) && c[2] == ':' && c[3] == char('0' + mm / 10) &&
          c[4] == char('0' + mm % 10)) {
        util::WriteLittleEndian(BytesOf(record) + field.offset, 2, static_cast<uint32_t>(m));
        return {};
      }
    }
    if (std::string fault = StoreNumber(field, *minutes, record); !fault.empty()) return fault;
    if (!clock) return {};
    // The exports write the hours past 24 as they come ("25:00"): compare the text.
    if (IsClockText(Trim(*clock), static_cast<unsigned>(*minutes))) return {};
    db::BbsRecord given{};
    if (StoreHours(field, clock, std::nullopt, given).empty() &&
        util::ReadLittleEndian(BytesOf(given) + field.offset, 2) == static_cast<uint64_t>(*minutes))
      return {};
    return "the time " + Quoted(Trim(*clock)) + " and the minutes " + std::to_string(*minutes) +
           " say different things (clear one of them)";
  }
  if (!clock) return {};
  // H:MM with any number of hours, as the exports write the hours past 24; else the list
  // source's forms.
  const std::string_view c = Trim(*clock);
  const size_t colon = c.find(':');
  if (colon != std::string_view::npos && colon > 0 && colon <= 4 && c.size() - colon == 3) {
    const auto h = ParseInteger(c.substr(0, colon));
    const auto m = ParseInteger(c.substr(colon + 1));
    if (h && m && *h >= 0 && *m >= 0 && *m < 60 && c[0] != '+' && c[colon + 1] != '+' && *h * 60 + *m <= 65535)
      return StoreNumber(field, *h * 60 + *m, record);
  }
  if (auto fault = db::StoreValue(field, c, record)) return *fault;
  return {};
}

std::string StoreFlagWord(const FieldInfo& field, std::string_view word, db::BbsRecord& record) {
  if (word == "false" || word == "true") return StoreNumber(field, word[0] == 't', record);  // as exported
  const std::string lower = LowerAscii(Trim(word));
  if (lower == "true") return StoreNumber(field, 1, record);
  if (lower == "false") return StoreNumber(field, 0, record);
  if (auto n = ParseInteger(lower)) return StoreNumber(field, *n, record);
  if (auto fault = db::StoreValue(field, Trim(word), record))
    return "bad flag " + Quoted(Trim(word)) + " (true or false, yes or no, or a byte 0 to 255)";
  return {};
}

TextPlace PlaceOf(std::string_view text, size_t offset) {
  if (offset > text.size()) offset = text.size();
  TextPlace place{1, 1};
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++place.line;
      line_start = i + 1;
    }
  for (size_t i = line_start; i < offset; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++place.column;
  return place;
}

size_t FirstInvalidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const platform::Utf8Char ch = platform::DecodeUtf8Whole(text, i);
    if (ch.status != platform::Utf8Status::kComplete) return i;
    i += ch.length;
  }
  return std::string_view::npos;
}

}  // namespace importing
