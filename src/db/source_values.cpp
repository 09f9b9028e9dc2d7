/*
 * Converts single values between the text of a list source and the bytes of a BbsRecord.
 * StoreValue and FormatValue find a field's bytes by the offset in its FieldInfo and choose the
 * conversion by its kind. The two are built as a pair: a value with no ordinary spelling is
 * written as a raw number that the reading side accepts. The storing functions return nothing on
 * success and the reason on failure, and leave the field's bytes alone when they fail. Text is
 * UTF-8 in the source and code page 866 in the record.
 */
#include "db/source_values.h"

#include <cstdio>
#include <cstring>

#include "platform/cp866.h"
#include "platform/utf8.h"
#include "util/dates.h"
#include "util/layout.h"

namespace db {

using namespace platform::literals;

namespace {


uint8_t* BytesOf(BbsRecord& r) { return reinterpret_cast<uint8_t*>(&r); }
const uint8_t* BytesOf(const BbsRecord& r) { return reinterpret_cast<const uint8_t*>(&r); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// An empty text is not a number, so callers need no test of their own for a missing part.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" and 1 to max_digits hexadecimal digits.
std::optional<uint32_t> ParseHex(std::string_view s, size_t max_digits) {
  // At least one digit must follow the prefix. The callers' limits of 2 and 4 digits also make
  // sure that the result fits the byte or 16-bit number they cast it to.
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || s.size() - 2 > max_digits) return std::nullopt;
  uint32_t v = 0;
  for (char c : s.substr(2)) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return v;
}

// A byte value written as 0 to 255 or as 0x00 to 0xFF.
std::optional<uint8_t> ParseByte(std::string_view s) {
  if (auto h = ParseHex(s, 2)) return static_cast<uint8_t>(*h);
  // Three digits at most keep v small; 256 to 999 get this far and are then refused by the range
  // test.
  if (AllDigits(s) && s.size() <= 3) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    if (v <= 255) return static_cast<uint8_t>(v);
  }
  return std::nullopt;
}

// A whole number within [lo, hi], with an optional sign.
std::optional<int64_t> ParseWhole(std::string_view s, int64_t lo, int64_t hi) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // The limit of 12 digits, leading zeros included, keeps the sum below far from overflowing 64
  // bits, so the range can be tested afterwards.
  if (!AllDigits(s) || s.size() > 12) return std::nullopt;
  int64_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  if (negative) v = -v;
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// Code page 866 letters to lower case (Latin and Cyrillic), for matching names and words.
std::string FoldCase(std::string s) {
  for (char& ch : s) ch = static_cast<char>(platform::Cp866Lower(static_cast<uint8_t>(ch)));
  return s;
}

// Text that code page 866 cannot hold gives an empty string, which equals no day name and no yes
// or no word, so callers refuse it as an unknown word.
std::string FoldUtf8(std::string_view utf8) {
  auto cp = platform::Utf8ToCp866(utf8);
  return cp ? FoldCase(*cp) : std::string();
}

// The day (0 Monday .. 6 Sunday) that a word names, in its folded code page 866 form.
int DayOfWord(const std::string& folded) {
  // The position in this table is the day's bit number in WorkDays. Names are compared after
  // folding, so they must stand here in lower case and in code page 866.
  static const std::vector<std::vector<std::string>> kNames = {
      {"пн"_cp, "mon"},
      {"вт"_cp, "tue"},
      {"ср"_cp, "с"_cp + "p", "wed"},  // the list's own Wednesday has a Latin p
      {"чт"_cp, "thu"},
      {"пт"_cp, "fri"},
      {"сб"_cp, "sat"},
      {"вс"_cp, "sun"},
  };
  for (size_t d = 0; d < kNames.size(); ++d)
    for (const auto& n : kNames[d])
      if (folded == n) return static_cast<int>(d);
  return -1;
}

// Works in two passes: the value is cut into words and hyphens, then these are read as days and
// ranges. The bits gather in set and reach out only at the end, so a bad word late in the value
// changes nothing.
std::optional<std::string> StoreDays(std::string_view value, uint8_t& out) {
  if (value.empty()) {
    out = 0;
    return std::nullopt;
  }
  if (auto b = ParseHex(value, 2)) {  // the raw byte, for bits that name no day
    out = static_cast<uint8_t>(*b);
    return std::nullopt;
  }
  const std::string help = " (days are Пн Вт Ср Чт Пт Сб Вс or Mon..Sun, ranges such as Пн-Пт, or a number such as 0x80)";
  // Words separated by spaces or commas; a hyphen between two days makes a range.
  std::vector<std::string> tokens;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) tokens.push_back(word);
    word.clear();
  };
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == ',' || c == ';') {
      flush();
    } else if (c == '-') {
      // Ends the word before the hyphen, so "Пн-Пт" gives three tokens with or without spaces
      // around the hyphen.
      flush();
      tokens.emplace_back("-");
    } else {
      word += c;
    }
  }
  flush();
  uint8_t set = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    // A hyphen met here has no day of its own before it: it opens the value, or follows a finished
    // range, as the second one in "Пн-Ср-Пт" does.
    if (tokens[i] == "-") return "bad day: a range needs a day at each end" + help;
    int from = DayOfWord(FoldUtf8(tokens[i]));
    if (from < 0) return "bad day '" + tokens[i] + "'" + help;
    int to = from;
    if (i + 1 < tokens.size() && tokens[i + 1] == "-") {
      if (i + 2 >= tokens.size() || tokens[i + 2] == "-") return "bad day: a range needs a day at each end" + help;
      to = DayOfWord(FoldUtf8(tokens[i + 2]));
      if (to < 0) return "bad day '" + tokens[i + 2] + "'" + help;
      // Skips the hyphen and the end day; the loop's own step then passes the first day.
      i += 2;
    }
    // A range runs forward through the week and may wrap past Sunday (Сб-Пн).
    for (int d = from;; d = (d + 1) % 7) {
      // For Сб-Пн, d runs 5, 6, 0 and the byte becomes 0x61. The end is tested after the bit is
      // set, so a single day, where from equals to, sets its one bit.
      set = static_cast<uint8_t>(set | 1 << d);
      if (d == to) break;
    }
  }
  out = set;
  return std::nullopt;
}

// 22:00 gives 1320. The hexadecimal form takes any 16-bit number, also beyond a day's 1440
// minutes, so that odd values from a file can be written and read back.
std::optional<uint16_t> ParseMinutes(std::string_view s) {
  if (auto h = ParseHex(s, 4)) return static_cast<uint16_t>(*h);
  size_t colon = s.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view hh = s.substr(0, colon), mm = s.substr(colon + 1);
  if (!AllDigits(hh) || hh.size() > 2 || !AllDigits(mm) || mm.size() != 2) return std::nullopt;
  int h = hh.size() == 1 ? hh[0] - '0' : (hh[0] - '0') * 10 + (hh[1] - '0');
  int m = (mm[0] - '0') * 10 + (mm[1] - '0');
  // 24:00 is the one time allowed in hour 24 and gives 1440, distinct from 00:00.
  if (m > 59 || h > 24 || (h == 24 && m != 0)) return std::nullopt;
  return static_cast<uint16_t>(h * 60 + m);
}

// Turns a byte offset into a count of characters: UTF-8 continuation bytes, whose top bits are 10,
// are not counted.
size_t CharsBefore(std::string_view s, size_t at) {
  size_t n = 0;
  for (size_t i = 0; i < at && i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  return n;
}

// Converts first and measures afterwards: the capacity counts code page 866 bytes, one a
// character, not the longer UTF-8 form.
std::optional<std::string> StoreText(const FieldInfo& f, std::string_view value, uint8_t* p) {
  size_t bad = 0;
  auto cp = platform::Utf8ToCp866(value, &bad);
  if (!cp) {
    const std::string where = "character " + std::to_string(CharsBefore(value, bad) + 1);
    const platform::Utf8Char ch = platform::DecodeUtf8Whole(value, bad);
    // The source reader has refused a line that is not UTF-8 before its values come here.
    if (ch.status != platform::Utf8Status::kComplete) return "invalid UTF-8 at " + where;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch.code));
    return where + " (" + code + " '" + std::string(value.substr(bad, ch.length)) + "') is not in code page 866";
  }
  if (cp->size() > f.capacity)
    return "text of " + std::to_string(cp->size()) + " characters is longer than the field's " +
           std::to_string(f.capacity);
  p[0] = static_cast<uint8_t>(cp->size());
  // Clears the whole capacity before the copy, so no bytes of an earlier text remain behind a
  // shorter one. FormatText warns about such bytes.
  std::memset(p + 1, 0, f.capacity);
  std::memcpy(p + 1, cp->data(), cp->size());
  return std::nullopt;
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Writes the text so that StoreText can read it back, and adds a warning for each thing that would
// be lost on the way.
std::string FormatText(const FieldInfo& f, const uint8_t* p, std::vector<std::string>& warnings) {
  size_t n = p[0];
  const std::string name = f.name;
  if (n > f.capacity) {
    warnings.push_back(name + ": its length byte " + std::to_string(n) + " is beyond the field's capacity of " +
                       std::to_string(f.capacity) + "; only the " + std::to_string(f.capacity) +
                       " characters the field holds are given");
    // The length byte comes from the file and may say up to 255; without this limit the loops and
    // the copy below would run into the fields that follow.
    n = f.capacity;
  }
  for (size_t i = n; i < f.capacity; ++i)
    if (p[1 + i] != 0) {
      warnings.push_back(name + ": the bytes behind its text are not zero and are left out");
      break;
    }
  std::string text(reinterpret_cast<const char*>(p + 1), n);
  // A source value ends with its line, so a break inside it would turn the rest of the text into a
  // line of its own.
  if (text.find_first_of("\r\n") != std::string::npos) {
    warnings.push_back(name + ": its text holds a line break (byte 0x0D or 0x0A), given here as a space");
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
  }
  std::string utf8 = platform::Cp866ToUtf8(text);
  // Quotes are added only where Unquote would otherwise change the text: blanks at either end, or
  // a pair of quotes that belongs to the text. Such a text gets a second pair, and reading takes
  // off just the outer one.
  const bool quote = !utf8.empty() && (IsBlank(utf8.front()) || IsBlank(utf8.back()) ||
                                       (utf8.size() >= 2 && utf8.front() == '"' && utf8.back() == '"'));
  return quote ? "\"" + utf8 + "\"" : utf8;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Trims before it looks for quotes, and not again after removing them, so blanks inside the quotes
// stay. A single quote character is kept as text.
std::string_view Unquote(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// Writes only the field's own bytes. The record's check value no longer matches after a change, so
// the caller seals the record once all its fields are stored.
std::optional<std::string> StoreValue(const FieldInfo& f, std::string_view value, BbsRecord& record) {
  uint8_t* p = BytesOf(record) + f.offset;
  const std::string shown = "'" + std::string(value) + "'";
  switch (f.kind) {
    case FieldKind::kText:
      return StoreText(f, value, p);
    case FieldKind::kDays:
      return StoreDays(value, p[0]);
    case FieldKind::kSpeed: {
      if (value.empty()) {
        util::WriteLittleEndian(p, 4, 0);
        return std::nullopt;
      }
      auto v = ParseWhole(value, INT32_MIN, INT32_MAX);
      if (!v) return "bad number " + shown + " (a whole number from -2147483648 to 2147483647)";
      // The two casts keep the bit pattern of a negative number: -1 is stored as four bytes 0xFF.
      util::WriteLittleEndian(p, 4, static_cast<uint32_t>(static_cast<int32_t>(*v)));
      return std::nullopt;
    }
    case FieldKind::kMinutes: {
      if (value.empty()) {
        util::WriteLittleEndian(p, 2, 0);
        return std::nullopt;
      }
      auto m = ParseMinutes(value);
      if (!m) return "bad time " + shown + " (HH:MM from 00:00 to 24:00, or a minute count such as 0x05A0)";
      util::WriteLittleEndian(p, 2, *m);
      return std::nullopt;
    }
    case FieldKind::kFlag: {
      const std::string folded = FoldUtf8(value);
      // Besides the words, any byte value is taken as it is, so a flag of 7 in a file stays 7 and
      // is not reduced to 1.
      if (value.empty() || folded == "no" || folded == "нет"_cp) p[0] = 0;
      else if (folded == "yes" || folded == "да"_cp) p[0] = 1;
      else if (auto b = ParseByte(value)) p[0] = *b;
      else return "bad boolean " + shown + " (yes or no, or a byte value from 0 to 255)";
      return std::nullopt;
    }
  }
  return "unknown kind of field";
}

std::string FormatValue(const FieldInfo& f, const BbsRecord& record, std::vector<std::string>& warnings) {
  const uint8_t* p = BytesOf(record) + f.offset;
  switch (f.kind) {
    case FieldKind::kText:
      return FormatText(f, p, warnings);
    case FieldKind::kDays: {
      // Bit 7 names no day and would be lost in a list of words, so the whole byte is given:
      // Monday with bit 7 is 0x81, which StoreDays reads back.
      if (p[0] & 0x80) return Hex(p[0], 2);
      std::string s;
      for (int d = 0; d < 7; ++d)
        if (p[0] & 1 << d) {
          if (!s.empty()) s += ' ';
          // The table is read one place ahead of the bit number: bit 0, Monday, takes entry 1.
          s += platform::Cp866ToUtf8(util::kWeekdayAbbrev[d + 1]);
        }
      return s;
    }
    case FieldKind::kSpeed:
      return std::to_string(static_cast<int32_t>(util::ReadLittleEndian(p, 4)));
    case FieldKind::kMinutes: {
      uint32_t m = util::ReadLittleEndian(p, 2);
      // 1440 is still written as 24:00; from 1441 on, which gives 0x05A1, ParseMinutes would
      // refuse the clock form.
      if (m > 1440) return Hex(m, 4);
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02u:%02u", m / 60, m % 60);
      return buf;
    }
    case FieldKind::kFlag:
      return p[0] == 0 ? "no" : p[0] == 1 ? "yes" : std::to_string(p[0]);
  }
  return std::string();
}

// A plain whole number is taken as the day number itself, the form that FormatListDate falls back
// on. A date cannot be mistaken for one, since its separators are not digits.
std::optional<int32_t> ParseListDate(std::string_view s) {
  if (auto n = ParseWhole(s, INT32_MIN, INT32_MAX)) return static_cast<int32_t>(*n);
  // D/M/YYYY with one kind of separator: "/" or ".".
  size_t a = s.find_first_of("/.");
  if (a == std::string_view::npos) return std::nullopt;
  const char sep = s[a];
  // Looks for the same separator again, so 01/03.1996 is refused.
  size_t b = s.find(sep, a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  std::string_view dd = s.substr(0, a), mm = s.substr(a + 1, b - a - 1), yy = s.substr(b + 1);
  if (!AllDigits(dd) || dd.size() > 2 || !AllDigits(mm) || mm.size() > 2 || !AllDigits(yy) || yy.size() > 4)
    return std::nullopt;
  // The parts are known to be 1 to 4 digits, so stoi cannot throw. The year counts as written: 96
  // is not read as 1996.
  const int32_t d = std::stoi(std::string(dd)), m = std::stoi(std::string(mm)), y = std::stoi(std::string(yy));
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // The month goes first here, unlike in the text. Converting there and back shows whether the day
  // exists in that month, which the limit of 31 above does not.
  const util::DayNumber n = util::DateToDayNumber(m, d, y);
  const util::Date back = util::DayNumberToDate(n);
  if (back.day != d || back.month != m || back.year != y) return std::nullopt;  // 31/04, 29/02/1995
  return n;
}

std::string FormatListDate(int32_t n) {
  const util::Date dt = util::DayNumberToDate(n);
  // The date form is used only if it leads back to the same number. Otherwise the number itself is
  // written, so that building the source again gives the same ListDate.
  if (dt.year >= 1 && dt.year <= 9999 && dt.month >= 1 && dt.month <= 12 && dt.day >= 1 && dt.day <= 31 &&
      util::DateToDayNumber(dt.month, dt.day, dt.year) == n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", static_cast<int>(dt.day), static_cast<int>(dt.month),
                  static_cast<int>(dt.year));
    return buf;
  }
  return std::to_string(n);
}

}  // namespace db
