// Moments of the local clock and records with chosen working days and hours, for the tests
// of the working-hours rule and the working-now marks.
#pragma once
#include <cstdint>

#include "db/record.h"
#include "platform/backend.h"
#include "support/test_support.h"

namespace testing_support {

// Weekdays as the clock gives them: 0 = Sunday.
enum Day { kSun = 0, kMon = 1, kTue = 2, kWed = 3, kThu = 4, kFri = 5, kSat = 6 };

inline platform::LocalTime At(int weekday, int hour, int minute) {
  // 10-16 March 1996 runs from Sunday to Saturday.
  return platform::LocalTime{1996, 3, 10 + weekday, weekday, hour, minute, 30};
}

inline db::BbsRecord Hours(uint8_t days, uint16_t start, uint16_t end, uint16_t start_weekend = 0,
                           uint16_t end_weekend = 1440) {
  db::BbsRecord r = MakeRecord("BBS");
  r.WorkDays = days;
  r.WorkStart.Set(start);
  r.WorkEnd.Set(end);
  r.WorkStartWeekend.Set(start_weekend);
  r.WorkEndWeekend.Set(end_weekend);
  return r;
}

}  // namespace testing_support
