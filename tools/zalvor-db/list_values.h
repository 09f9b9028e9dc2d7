// The values of a list record as the JSON and CSV exports give them: texts decoded from code
// page 866 to UTF-8, working days as day names and their byte, hours as HH:MM and minutes,
// flags as booleans, the check value and whether it verifies, and what the viewer derives
// from the phone (its formatted form and the digits the dial command sends).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "zalvor-db/fields.h"

namespace listtool {

// The English day names of a weekday set, Monday first (bit 7 names no day).
std::vector<std::string> DayNames(uint8_t days);
// Minutes after midnight as HH:MM ("24:00" for 1440; hours beyond 24 as they come).
std::string ClockText(uint16_t minutes);
void AppendClock(std::string& out, uint16_t minutes);
void AppendNumber(std::string& out, int64_t value);
// A text field's characters (a length beyond the capacity is cut to it), in code page 866.
std::string_view TextBytes(const FieldInfo& field, const db::BbsRecord& record);
// Appends the UTF-8 form of a code page 866 text (bytes below 0x80 stay as they are).
void AppendCp866AsUtf8(std::string& out, std::string_view cp866);
// A text field's characters as UTF-8.
std::string TextValue(const FieldInfo& field, const db::BbsRecord& record);
// The day names of a weekday set as one text: joined by spaces ("Mon Tue"), or as the items
// of a JSON array ("\"Mon\", \"Tue\"", or without the spaces).
enum class DayList { kSpaces, kJson, kJsonCompact };
const std::string& DayNamesJoined(uint8_t days, DayList form);
// Numbers of a field: the byte of a day set or a flag, a speed, a minute count.
int64_t NumberValue(const FieldInfo& field, const db::BbsRecord& record);

struct DerivedValues {
  std::string formatted_phone, dial_digits;
};
DerivedValues Derive(const db::BbsRecord& record);

// The list's date as YYYY-MM-DD; empty when the day number is no date of the years 1 to 9999.
std::string IsoDate(int32_t day_number);

}  // namespace listtool
