/*
 * Decodes the fields of a record straight from its bytes, using each field's offset and kind, and
 * formats them as text. The Append functions add to the caller's string, so a writer can build a
 * long text without a temporary for each value. Two tables, one for characters and one for day
 * sets, are filled once and then only looked up.
 */
#include "zalvor-db/list_values.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "export/formats.h"
#include "platform/cp866.h"
#include "util/dates.h"
#include "util/layout.h"

namespace listtool {

std::vector<std::string> DayNames(uint8_t days) {
  static const char* const kNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::vector<std::string> names;
  // Bit 0 is Monday: 0x41 gives Mon and Sun, 0x80 gives nothing.
  for (int bit = 0; bit < 7; ++bit)
    if (days >> bit & 1) names.emplace_back(kNames[bit]);
  return names;
}

std::string ClockText(uint16_t minutes) {
  std::string text;
  AppendClock(text, minutes);
  return text;
}

void AppendClock(std::string& out, uint16_t minutes) {
  // 545 gives 09:05. Hours are not wrapped at 24, so 65535 gives 1092:15.
  const unsigned hours = minutes / 60u, rest = minutes % 60u;
  if (hours < 10) out += '0';
  AppendNumber(out, hours);
  out += ':';
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
}

void AppendNumber(std::string& out, int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
  // room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string_view TextBytes(const FieldInfo& field, const db::BbsRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record) + field.offset;
  // The first byte is the length, cut to the capacity so that a damaged one cannot reach into the
  // next field. The view points into the record, which must outlive it.
  const size_t length = p[0] < field.capacity ? p[0] : field.capacity;
  return {reinterpret_cast<const char*>(p + 1), length};
}

namespace {

// The UTF-8 bytes of each code page 866 byte: at most three.
struct Utf8Char {
  uint8_t length;
  char bytes[3];
};

const std::array<Utf8Char, 256> kUtf8 = [] {
  std::array<Utf8Char, 256> t{};
  for (size_t b = 0; b < t.size(); ++b) {
    const std::string u = platform::Cp866ToUtf8(std::string(1, static_cast<char>(b)));
    t[b].length = static_cast<uint8_t>(u.size() < 3 ? u.size() : 3);
    std::memcpy(t[b].bytes, u.data(), t[b].length);
  }
  return t;
}();

}  // namespace

void AppendCp866AsUtf8(std::string& out, std::string_view cp866) {
  // Written in place: at most three bytes for each character.
  const size_t start = out.size();
  out.resize(start + 3 * cp866.size());
  char* p = out.data() + start;
  for (const char c : cp866) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      *p++ = c;
    } else {
      const Utf8Char& e = kUtf8[u];
      // Copies three bytes whatever the length and advances by the real one; the surplus is
      // overwritten by the next character or cut by the last resize. Three bytes reserved per
      // character keep the copy inside the string.
      std::memcpy(p, e.bytes, 3);
      p += e.length;
    }
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

std::string TextValue(const FieldInfo& field, const db::BbsRecord& record) {
  return platform::Cp866ToUtf8(TextBytes(field, record));
}

const std::string& DayNamesJoined(uint8_t days, DayList form) {
  static const auto tables = [] {
    std::array<std::array<std::string, 256>, 3> t;
    for (size_t b = 0; b < 256; ++b) {
      for (const std::string& name : DayNames(static_cast<uint8_t>(b))) {
        // Read before t[0] grows, as it decides the separator for all three forms. The order of
        // the tables must match DayList, whose value is the index.
        const bool first = t[0][b].empty();
        t[0][b] += (first ? "" : " ") + name;
        t[1][b] += (first ? "\"" : ", \"") + name + "\"";
        t[2][b] += (first ? "\"" : ",\"") + name + "\"";
      }
    }
    return t;
  }();
  return tables[static_cast<size_t>(form)][days];
}

int64_t NumberValue(const FieldInfo& field, const db::BbsRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record) + field.offset;
  switch (field.kind) {
    // The cast to 32 bits brings back the sign: four bytes of 0xFF give -1.
    case FieldKind::kSpeed: return static_cast<int32_t>(util::ReadLittleEndian(p, 4));
    case FieldKind::kMinutes: return util::ReadLittleEndian(p, 2);
    default: return p[0];
  }
}

DerivedValues Derive(const db::BbsRecord& record) {
  return {exporting::FormattedPhone(record), exporting::DialDigits(record)};
}

std::string IsoDate(int32_t day_number) {
  const util::Date d = util::DayNumberToDate(day_number);
  // Converting back must give the same day number, which rejects numbers that the conversion
  // cannot represent. 2450144 passes and gives 1996-03-01.
  if (d.year < 1 || d.year > 9999 || util::DateToDayNumber(d.month, d.day, d.year) != day_number) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(d.year), static_cast<int>(d.month),
                static_cast<int>(d.day));
  return text;
}

}  // namespace listtool
