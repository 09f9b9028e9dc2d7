// The fields of a list record as the list source names them, and the source forms of their
// values: texts, working days, speeds, hours and flags, and the list's date.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"

namespace listtool {

enum class FieldKind {
  kText,     // length byte and characters in code page 866
  kDays,     // weekday set, one byte
  kSpeed,    // signed 32-bit
  kMinutes,  // unsigned 16-bit minutes after midnight
  kFlag,     // one byte, 0 no, anything else yes
};

struct FieldInfo {
  const char* name;
  FieldKind kind;
  size_t offset;    // of the field in the record
  size_t capacity;  // texts: how many characters the field holds
};

// Every field of the record, in record order.
extern const std::vector<FieldInfo>& Fields();
// The field of that name, matched without regard to case; nullptr when there is none.
const FieldInfo* FindField(std::string_view name);

// Stores a source value (UTF-8, without its surrounding spaces and quotes) into the record.
// Returns the reason when the value is not a valid one for the field.
std::optional<std::string> StoreValue(const FieldInfo& field, std::string_view value, db::BbsRecord& record);

// The source form of a field's value (UTF-8), quoted where needed so that it reads back as
// the same bytes. Whatever the source cannot express is appended to warnings and left out.
std::string FormatValue(const FieldInfo& field, const db::BbsRecord& record, std::vector<std::string>& warnings);

// The list's date: DD/MM/YYYY (or with full stops), or a day number written as a plain number.
std::optional<int32_t> ParseListDate(std::string_view value);
// DD/MM/YYYY when the day number is a date of the years 1 to 9999, else the plain number.
std::string FormatListDate(int32_t day_number);

// Removes spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view s);
// A value taken from a source line: trimmed, then one pair of double quotes around the whole
// of it removed, so that a quoted value keeps its spaces and its inner quotes.
std::string_view Unquote(std::string_view value);

}  // namespace listtool
