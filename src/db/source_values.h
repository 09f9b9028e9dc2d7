// The source forms of a list record's values (see list_source.h): texts, working days, speeds,
// hours and flags, and the list's date.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/list_format.h"
#include "db/record.h"

namespace db {

// Stores a source value (UTF-8, without its surrounding spaces and quotes) into the record.
// Returns the reason when the value is not a valid one for the field.
std::optional<std::string> StoreValue(const FieldInfo& field, std::string_view value, BbsRecord& record);

// The source form of a field's value (UTF-8), quoted where needed so that it reads back as
// the same bytes. Whatever the source cannot express is appended to warnings and left out.
std::string FormatValue(const FieldInfo& field, const BbsRecord& record, std::vector<std::string>& warnings);

// The list's date: DD/MM/YYYY (or with full stops), or a day number written as a plain number.
std::optional<int32_t> ParseListDate(std::string_view value);
// DD/MM/YYYY when the day number is a date of the years 1 to 9999, else the plain number.
std::string FormatListDate(int32_t day_number);

// Removes spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view s);
// A value taken from a source line: trimmed, then one pair of double quotes around the whole
// of it removed, so that a quoted value keeps its spaces and its inner quotes.
std::string_view Unquote(std::string_view value);

}  // namespace db
