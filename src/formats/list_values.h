// The values of a list record as the JSON and CSV exports give them: texts decoded from code
// page 866 to UTF-8, working days as day names and their byte, hours as HH:MM and minutes,
// flags as booleans, the check value and whether it verifies, and what the viewer derives
// from the phone (its formatted form and the digits the dial command sends).
#pragma once
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/list_format.h"
#include "db/record.h"
#include "formats/text_blocks.h"
#include "util/command_line.h"
#include "util/layout.h"

namespace formats {

// JSON and CSV write a damaged record too when asked, marked.
inline const util::OptionDef kKeepGoing = {"--keep-going", util::OptionValue::kNone, "",
                                            "write a damaged record too, with \"verified\": false, and end with 0"};

// The English day names of a weekday set, Monday first (bit 7 names no day).
std::vector<std::string> DayNames(uint8_t days);
// Writers at a pointer, each returning where its text ends (see text_buffer.h):
// minutes after midnight as HH:MM ("24:00" for 1440; hours beyond 24 as they come), at most
// 7 characters;
inline char* PutClock(char* p, uint16_t minutes) {
  const unsigned hours = minutes / 60u, rest = minutes % 60u;
  if (hours < 100) {
    *p++ = static_cast<char>('0' + hours / 10);
    *p++ = static_cast<char>('0' + hours % 10);
  } else {
    p = std::to_chars(p, p + 5, hours).ptr;
  }
  *p++ = ':';
  *p++ = static_cast<char>('0' + rest / 10);
  *p++ = static_cast<char>('0' + rest % 10);
  return p;
}
// the UTF-8 form of a code page 866 text (bytes below 0x80 stay as they are), at most 3 bytes
// a character, with room for one byte more behind them.
char* PutCp866AsUtf8(char* p, std::string_view cp866);
// The table it converts by, for PutUtf8Blocks (text_blocks.h).
const Utf8Chars& Cp866Utf8Chars();
// A text field's characters (a length beyond the capacity is cut to it), in code page 866.
inline std::string_view TextBytes(const db::FieldInfo& field, const db::BbsRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record) + field.offset;
  const size_t length = p[0] < field.capacity ? p[0] : field.capacity;
  return {reinterpret_cast<const char*>(p + 1), length};
}
// The day names of a weekday set as one text: joined by spaces ("Mon Tue"), or as the items
// of a JSON array ("\"Mon\", \"Tue\"", or without the spaces).
enum class DayList { kSpaces, kJson, kJsonCompact };
const std::string& DayNamesJoined(uint8_t days, DayList form);
// Numbers of a field: the byte of a day set or a flag, a speed, a minute count.
inline int64_t NumberValue(const db::FieldInfo& field, const db::BbsRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record) + field.offset;
  switch (field.kind) {
    case db::FieldKind::kSpeed: return static_cast<int32_t>(util::ReadLittleEndian(p, 4));
    case db::FieldKind::kMinutes: return util::ReadLittleEndian(p, 2);
    default: return p[0];
  }
}

// A flag as true or false; a byte other than 0 and 1 as its number (still true to a script
// that asks whether it is set), so that it reads back the same.
inline char* PutFlag(char* p, int64_t byte) {
  if (byte == 0 || byte == 1) {
    const std::string_view word = byte ? "true" : "false";
    std::memcpy(p, word.data(), word.size());
    return p + word.size();
  }
  return std::to_chars(p, p + 3, byte).ptr;
}

// The digits that the dial command sends for a record: those of its formatted phone
// (formats::FormattedPhone, at most 14 characters).
char* PutDialDigits(char* p, std::string_view formatted_phone);

// The list's date as YYYY-MM-DD; empty when the day number is no date of the years 1 to 9999.
std::string IsoDate(int32_t day_number);

}  // namespace formats
