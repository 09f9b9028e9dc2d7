#include "viewer/working_hours.h"

#include <cstdint>

#include "platform/backend.h"

namespace viewer {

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

void MarkWorkingNow(db::BbsDatabase& database, tui::ListBox& list) {
  const int n = database.RecordCount();
  if (n == 0) return;
  const platform::LocalTime now = platform::CurrentBackend().Now();
  for (int i = 1; i <= n; ++i) {
    database.Select(i);
    // Item i is record i.
    if (i <= list.Count()) list.SetMarked(static_cast<int16_t>(i), IsWorkingAt(database.CurrentRecord, now));
  }
}

}  // namespace viewer
