/*
 * Reads a nodelist line by line, without copying the text it walks over. The reader's constructor
 * checks the first line; each call of Next then skips empty lines and comments and parses one data
 * line into an entry. Zone, Region and Host lines set the numbers that the lines below them
 * inherit, so entries have to be read in order. The CRC is gathered along the way, and the first
 * failure ends the reading for good. The line and first-line helpers also serve the diff.
 */
#include "formats/nodelist.h"

#include <array>
#include <cstring>

#include "formats/crc16.h"
#include "formats/text_blocks.h"
#include "util/dates.h"

namespace formats::nodelist {

namespace {

// In the order of the Keyword values, which index it. The first name is for messages only: a plain
// node's keyword field is empty.
constexpr std::array<std::string_view, kKeywords> kKeywordNames = {"node", "Zone", "Region", "Host",
                                                                   "Hub",  "Pvt",  "Hold",   "Down"};

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",
                                                      "May",     "June",     "July",      "August",
                                                      "September", "October", "November", "December"};

constexpr char kEndMark = 0x1A;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds the letters A to Z only; other bytes have to be equal.
bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

size_t FindFolded(std::string_view text, std::string_view word, size_t from = 0) {
  for (size_t i = from; i + word.size() <= text.size(); ++i)
    if (EqualFolded(text.substr(i, word.size()), word)) return i;
  return std::string_view::npos;
}

// A whole number of at most max_digits digits at the start of text, taken off it.
std::optional<uint32_t> TakeNumber(std::string_view& text, size_t max_digits) {
  size_t n = 0;
  uint32_t v = 0;
  while (n < text.size() && IsDigit(text[n])) {
    // One digit too many fails instead of being cut off, and text is then left as it was: 123456
    // with a limit of 5 gives nothing. The callers ask for at most 9 digits, which fit in 32 bits.
    if (n == max_digits) return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(text[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  text.remove_prefix(n);
  return v;
}

// "May 2, 2014" anywhere in the line: its day number, or 0.
int32_t FindDate(std::string_view line) {
  for (size_t m = 0; m < kMonths.size(); ++m) {
    // A month's name may turn up earlier inside another word, so the search goes on behind each
    // find that no date follows: Mayor is passed over, and May 2, 2014 after it is still found.
    for (size_t at = FindFolded(line, kMonths[m]); at != std::string_view::npos;
         at = FindFolded(line, kMonths[m], at + 1)) {
      std::string_view rest = line.substr(at + kMonths[m].size());
      if (rest.empty() || rest[0] != ' ') continue;
      rest.remove_prefix(1);
      const auto day = TakeNumber(rest, 2);
      if (!day || rest.size() < 2 || rest[0] != ',' || rest[1] != ' ') continue;
      rest.remove_prefix(2);
      const auto year = TakeNumber(rest, 4);
      if (!year || *year < 1980) continue;
      const auto month = static_cast<int32_t>(m + 1);
      const int32_t n = util::DateToDayNumber(month, static_cast<int32_t>(*day), static_cast<int32_t>(*year));
      const util::Date back = util::DayNumberToDate(n);
      if (back.month == month && back.day == static_cast<int32_t>(*day)) return n;  // no February 30
    }
  }
  return 0;
}

}  // namespace

std::string_view KeywordName(Keyword k) { return kKeywordNames[static_cast<size_t>(k)]; }

std::optional<FirstLine> ParseFirstLine(std::string_view line) {
  if (line.empty() || line[0] != ';' || FindFolded(line, "nodelist") == std::string_view::npos) return std::nullopt;
  FirstLine f;
  f.text = std::string(line);
  // The CRC is what follows the last colon, with spaces allowed around it. Anything else there, or
  // a number above 65535, leaves the CRC unset but does not reject the line.
  const size_t colon = line.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view rest = line.substr(colon + 1);
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    const auto crc = TakeNumber(rest, 5);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    if (crc && rest.empty() && *crc <= 0xFFFF) f.crc = static_cast<uint16_t>(*crc);
  }
  f.date = FindDate(line);
  const size_t day = FindFolded(line, "day number ");
  if (day != std::string_view::npos) {
    // 11 is the length of the words searched for, with their closing space.
    std::string_view rest = line.substr(day + 11);
    if (const auto n = TakeNumber(rest, 3); n && *n >= 1 && *n <= 366) f.day_of_year = static_cast<int32_t>(*n);
  }
  return f;
}

std::string CrcText(uint16_t crc) {
  std::string t = std::to_string(crc);
  // A 16-bit number has at most five digits, so the count of zeros cannot go below none: 423
  // becomes 00423.
  return std::string(5 - t.size(), '0') + t;
}

bool LooksLikeNodelist(std::string_view start) {
  std::string_view line;
  bool ended = false;
  return SplitLine(start, line, ended) && ParseFirstLine(line).has_value();
}

std::string_view WithoutEndMark(std::string_view text) {
  const size_t end = text.find(kEndMark);
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// Takes the next line off text without its line end. The line points into the same buffer, and
// ended tells whether an LF closed it, which only the last line can lack.
bool SplitLine(std::string_view& text, std::string_view& line, bool& ended) {
  if (text.empty()) return false;
  const void* lf = std::memchr(text.data(), '\n', text.size());
  if (lf == nullptr) {
    line = text;
    text = {};
    ended = false;
  } else {
    const auto at = static_cast<size_t>(static_cast<const char*>(lf) - text.data());
    line = text.substr(0, at);
    text.remove_prefix(at + 1);
    ended = true;
    // Just one CR belongs to the line end; a second one stays in the line, where ParseData refuses
    // it as a control character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return true;
}

// The reader keeps pointing into the text, which must outlive it. The end mark shortens what is
// left to read, but end_ stays at the end of the whole buffer, as the bound for loading blocks.
Reader::Reader(std::string_view text) : rest_(text), end_(text.data() + text.size()) {
  std::string_view line;
  bool ended = false;
  const size_t end = rest_.find(kEndMark);
  if (end != std::string_view::npos) {
    rest_ = rest_.substr(0, end);
    eof_mark_ = true;
  }
  if (!SplitLine(rest_, line, ended)) {
    Fail("empty: no first line");
    return;
  }
  line_ = 1;
  // The CRC run starts behind the first line. When no LF ends that line nothing follows it, and
  // two null pointers make an empty run.
  crc_from_ = crc_to_ = ended ? rest_.data() : nullptr;
  first_ = ParseFirstLine(line);
  if (!first_) Fail("not a nodelist: its first line names none");
}

// Adds the pending run to a copy of the sum, so it may be called at any point; it covers the lines
// that Next has read so far.
uint16_t Reader::Crc() const {
  return Crc16Update(crc_, crc_from_, static_cast<size_t>(crc_to_ - crc_from_));
}

// Returns false so that a parsing step can fail and return in one statement.
bool Reader::Fail(std::string message) {
  failed_ = true;
  error_ = Error{line_, std::move(message)};
  return false;
}

bool Reader::Next(Entry& e) {
  static constexpr char kLineEnd[2] = {'\r', '\n'};
  // Runs of lines longer than this go into the CRC while they are still in the cache.
  constexpr size_t kCrcRun = 32 << 10;
  if (failed_) return false;
  std::string_view line;
  bool ended = false;
  while (SplitLine(rest_, line, ended)) {
    ++line_;
    const char* const line_end = line.data() + line.size();
    // The distance from the line's end to next tells the line end apart: 2 for CR LF, 1 for a bare
    // LF, 0 for a last line without one.
    const char* const next = ended ? rest_.data() : line_end;
    if (next - line_end == 1) {
      // A bare LF, which the CRC takes as CR LF: the run so far and this line, then the pair.
      crc_ = Crc16Update(crc_, crc_from_, static_cast<size_t>(line_end - crc_from_));
      crc_ = Crc16Update(crc_, kLineEnd, 2);
      crc_from_ = next;
    } else if (static_cast<size_t>(next - crc_from_) >= kCrcRun) {
      crc_ = Crc16Update(crc_, crc_from_, static_cast<size_t>(next - crc_from_));
      crc_from_ = next;
    }
    // Moved before the line is judged, so that empty lines and comments count in the CRC too.
    crc_to_ = next;
    if (line.empty()) continue;
    if (line[0] == ';') {
      ++comments_;
      continue;
    }
    return ParseData(line, e);
  }
  return false;
}

bool Reader::ParseData(std::string_view line, Entry& e) {
  // The line is looked at sixteen bytes at a time, for its control characters (a data line
  // holds none) and the commas that end its first seven fields; the flags are the rest.
  std::array<std::string_view, 7> f;
  size_t count = 0;
  const char* const end = line.data() + line.size();
  const char* field = line.data();
  for (const char* s = line.data(); s < end; s += kBlock) {
    const Block v = LoadBlock(s, end_);
    const auto left = static_cast<size_t>(end - s);
    // A block may reach past the line, and the mask drops what lies there: with 5 bytes left it is
    // 0x1F.
    const unsigned in_line = left < kBlock ? (1u << left) - 1 : 0xFFFFu;
    if (const unsigned control = TrueBits((v < 0x20) | (v == 0x7F)) & in_line; control != 0) {
      const auto c = static_cast<unsigned char>(s[__builtin_ctz(control)]);
      return Fail("a control character (" + std::to_string(c) + ") in a data line");
    }
    // Clearing the lowest set bit steps to the next comma. After seven fields the commas are left
    // alone, as they belong to the flags, but the blocks are still searched for control
    // characters.
    for (unsigned commas = TrueBits(v == ',') & in_line; commas != 0 && count < f.size(); commas &= commas - 1) {
      const char* const comma = s + __builtin_ctz(commas);
      f[count++] = std::string_view(field, static_cast<size_t>(comma - field));
      field = comma + 1;
    }
  }
  std::string_view rest(field, static_cast<size_t>(end - field));
  // With just six commas the rest of the line is the baud rate and the flags are empty.
  if (count < f.size()) {
    f[count++] = rest;
    rest = {};
  }
  if (count < f.size())
    return Fail(std::to_string(count) + (count == 1 ? " field" : " fields") +
                ", where a data line has 8 (keyword, number, name, location, sysop, phone, baud, flags)");
  // Place 0 matches an empty field alone, so a line that spells out the word node is refused as
  // unknown.
  size_t k = 0;
  while (k < kKeywords && !(k == 0 ? f[0].empty() : EqualFolded(f[0], kKeywordNames[k]))) ++k;
  if (k == kKeywords) return Fail("unknown keyword '" + std::string(f[0]) + "'");
  // From here on a failure can leave the entry partly filled, so it is to be used only when the
  // result is true.
  e = Entry{};
  e.keyword = static_cast<Keyword>(k);
  e.line = line_;
  std::string_view number = f[1];
  const auto n = TakeNumber(number, 5);
  if (!n || !number.empty() || *n < 1 || *n > 32767)
    return Fail(std::string(KeywordName(e.keyword)) + ": number '" + std::string(f[1]) + "' is not from 1 to 32767");
  std::string_view baud = f[6];
  const auto b = TakeNumber(baud, 9);
  if (!b || !baud.empty()) return Fail("baud rate '" + std::string(f[6]) + "' is not a number");
  const auto v = static_cast<uint16_t>(*n);
  // After Zone 2, Region 50 and Host 5020, a node line numbered 100 gets zone 2, region 50, net
  // 5020 and node 100. A Zone or Region line is its own net until a Host line comes, and a new
  // zone forgets the region.
  switch (e.keyword) {
    case Keyword::kZone:
      zone_ = net_ = v;
      region_ = 0;
      break;
    case Keyword::kRegion:
      // Zero can stand for no zone yet, since numbers below 1 were refused above.
      if (zone_ == 0) return Fail("a Region line before the first Zone line");
      region_ = net_ = v;
      break;
    case Keyword::kHost:
      if (zone_ == 0) return Fail("a Host line before the first Zone line");
      net_ = v;
      break;
    default:
      if (zone_ == 0) return Fail("a " + std::string(KeywordName(e.keyword)) + " line before the first Zone line");
      e.node = v;
      break;
  }
  e.zone = zone_;
  e.region = region_;
  e.net = net_;
  e.name = f[2];
  e.location = f[3];
  e.sysop = f[4];
  e.phone = f[5];
  e.baud = *b;
  e.flags = rest;
  e.text_end = end_;
  return true;
}

}  // namespace formats::nodelist
