#include "bbs/working_hours.h"

#include <cstdint>

namespace bbs {

namespace {

constexpr int kMinutesADay = 24 * 60;
constexpr int kMinutesAWeek = 7 * kMinutesADay;

}  // namespace

bool IsWorkingNow(const db::BbsRecord& record) { return IsWorkingAt(record, platform::CurrentBackend().Now()); }

bool IsWorkingAt(const db::BbsRecord& record, const platform::LocalTime& t) {
  const int day = t.weekday == 0 ? 7 : t.weekday;  // 1 = Monday .. 7 = Sunday
  bool working = (record.WorkDays & (1u << (day - 1))) != 0;
  const bool weekend = day >= 6;
  const uint16_t start = weekend ? record.WorkStartWeekend.Get() : record.WorkStart.Get();
  const uint16_t end = weekend ? record.WorkEndWeekend.Get() : record.WorkEnd.Get();
  const uint16_t now = static_cast<uint16_t>(t.hour * 60 + t.minute);
  if (start <= end) {
    // Within one day: both ends are working minutes.
    if (now < start || now > end) working = false;
  } else {
    // Across midnight: both ends are not working minutes.
    if (end <= now && now <= start) working = false;
  }
  return working;
}

std::optional<int> MinutesToNextChange(const db::BbsRecord& record, const platform::LocalTime& now) {
  const bool working = IsWorkingAt(record, now);
  // The answer depends on the weekday and the minute alone, so it repeats every week: a week
  // of minutes without a change has none to come.
  const int weekday = ((now.weekday % 7) + 7) % 7;
  const int from = weekday * kMinutesADay + now.hour * 60 + now.minute;
  platform::LocalTime t = now;
  for (int ahead = 1; ahead <= kMinutesAWeek; ++ahead) {
    const int minute = (from + ahead) % kMinutesAWeek;
    t.weekday = minute / kMinutesADay;
    t.hour = minute % kMinutesADay / 60;
    t.minute = minute % 60;
    if (IsWorkingAt(record, t) != working) return ahead;
  }
  return std::nullopt;
}

}  // namespace bbs
