/*
 * Turns the raw values of a list record into the texts that the exports print. Day names and code
 * page 866 characters come from tables built once, at the first call, and looked up by byte from
 * then on; dates and phone digits are worked out at each call. The writers at a pointer do not
 * check for room, so the caller provides it and goes on from the pointer they return.
 */
#include "formats/list_values.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/cp866.h"
#include "util/dates.h"

namespace formats {

std::vector<std::string> DayNames(uint8_t days) {
  static const char* const kNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::vector<std::string> names;
  for (int bit = 0; bit < 7; ++bit)
    if (days >> bit & 1) names.emplace_back(kNames[bit]);
  return names;
}

// Made at its first use, so that a table made from it while the program starts never finds it
// unmade.
const Utf8Chars& Cp866Utf8Chars() {
  static const Utf8Chars table = [] {
    Utf8Chars t{};
    for (size_t b = 0; b < t.size(); ++b) {
      const std::string u = b < 0x80 ? std::string(1, static_cast<char>(b))
                                     : platform::Cp866ToUtf8(std::string(1, static_cast<char>(b)));
      t[b].length = static_cast<uint8_t>(u.size() < 3 ? u.size() : 3);
      std::memcpy(t[b].bytes, u.data(), t[b].length);
    }
    return t;
  }();
  return table;
}

char* PutCp866AsUtf8(char* p, std::string_view cp866) {
  const Utf8Chars& utf8 = Cp866Utf8Chars();
  const char* s = cp866.data();
  const char* const end = s + cp866.size();
  const auto put = [&](char c) {
    const Utf8Char& e = utf8[static_cast<unsigned char>(c)];
    // Copies the whole entry but advances by the character's length alone, so the next character
    // overwrites the surplus. The last one's surplus stays behind the returned pointer, hence the
    // spare room the caller must give.
    std::memcpy(p, &e, sizeof e);
    p += e.length;
  };
  // Eight bytes at a time: as they are when all of them are ASCII.
  for (; end - s >= 8; s += 8) {
    uint64_t w;
    std::memcpy(&w, s, sizeof w);
    if ((w & 0x8080808080808080ull) == 0) {
      std::memcpy(p, &w, sizeof w);
      p += sizeof w;
      continue;
    }
    for (int i = 0; i < 8; ++i) put(s[i]);
  }
  for (; s != end; ++s) put(*s);
  return p;
}

const std::string& DayNamesJoined(uint8_t days, DayList form) {
  static const auto tables = [] {
    std::array<std::array<std::string, 256>, 3> t;
    for (size_t b = 0; b < 256; ++b) {
      for (const std::string& name : DayNames(static_cast<uint8_t>(b))) {
        // Read before the three texts grow, since it picks the separator for all of them: days
        // 0x03 gives Mon Tue in the first table and "Mon","Tue" in the third.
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

char* PutDialDigits(char* p, std::string_view formatted_phone) {
  for (const char c : formatted_phone)
    if (c >= '0' && c <= '9') *p++ = c;
  return p;
}

std::string IsoDate(int32_t day_number) {
  const util::Date d = util::DayNumberToDate(day_number);
  // The day number has to survive the way to a date and back, and the year bounds keep %04d at
  // four digits.
  if (d.year < 1 || d.year > 9999 || util::DateToDayNumber(d.month, d.day, d.year) != day_number) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(d.year), static_cast<int>(d.month),
                static_cast<int>(d.day));
  return text;
}

}  // namespace formats
