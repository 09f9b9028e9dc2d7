#include "zalvor-db/list_values.h"

#include <cstdio>
#include <cstring>

#include "export/formats.h"
#include "platform/cp866.h"
#include "util/dates.h"

namespace listtool {

std::vector<std::string> DayNames(uint8_t days) {
  static const char* const kNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::vector<std::string> names;
  for (int bit = 0; bit < 7; ++bit)
    if (days >> bit & 1) names.emplace_back(kNames[bit]);
  return names;
}

std::string ClockText(uint16_t minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", minutes / 60u, minutes % 60u);
  return text;
}

std::string TextValue(const FieldInfo& field, const db::BbsRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record) + field.offset;
  const size_t length = p[0] < field.capacity ? p[0] : field.capacity;
  return platform::Cp866ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), length));
}

int64_t NumberValue(const FieldInfo& field, const db::BbsRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record) + field.offset;
  switch (field.kind) {
    case FieldKind::kSpeed: {
      const uint32_t v = p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      return static_cast<int32_t>(v);
    }
    case FieldKind::kMinutes: return p[0] | p[1] << 8;
    default: return p[0];
  }
}

DerivedValues Derive(const db::BbsRecord& record) {
  return {exporting::FormattedPhone(record), exporting::DialDigits(record)};
}

std::string IsoDate(int32_t day_number) {
  const util::Date d = util::DayNumberToDate(day_number);
  if (d.year < 1 || d.year > 9999 || util::DateToDayNumber(d.month, d.day, d.year) != day_number) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(d.year), static_cast<int>(d.month),
                static_cast<int>(d.day));
  return text;
}

}  // namespace listtool
