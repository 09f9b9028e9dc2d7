/*
 * Checks from tables when a BBS counts as working and how many minutes remain until that changes.
 * IsWorkingNow takes the time from the headless backend's clock, so the clock is set before each
 * call, while MinutesToNextChange gets the time as an argument. The expected minute counts are
 * also confirmed by walking the clock forward and asking IsWorkingAt at each step, which ties the
 * two answers together.
 */
#include "bbs/working_hours.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/headless.h"
#include "support/working_hours.h"

using namespace testing_support;

namespace {

// One judgement: the clock, the record's days and hours, and the expected answer.
struct HoursCase {
  const char* what;
  platform::LocalTime now;
  db::BbsRecord record;
  bool working;
};

TEST(IsWorkingNow, JudgesDaysAndHoursOnTheLocalClock) {
  // Hours takes a day mask and a start and end in minutes after midnight, so 540 is 09:00; a
  // second pair sets separate weekend hours, and without it the first pair serves the weekend too.
  // A start not after the end includes both ends: 540 to 1080 works at 18:00 but not at 18:01. A
  // start after the end runs overnight and excludes both: 1320 to 360 works from 22:01 to 05:59.
  // Equal ends leave a single working minute.
  const HoursCase cases[] = {
      {"every day, all day", At(kMon, 10, 0), Hours(0x7F, 0, 1440), true},
      {"weekend days only, on a Monday", At(kMon, 10, 0), Hours(0x60, 0, 1440), false},
      {"09:00-18:00 at 09:00", At(kMon, 9, 0), Hours(0x7F, 540, 1080), true},
      {"09:00-18:00 at 18:00", At(kMon, 18, 0), Hours(0x7F, 540, 1080), true},
      {"09:00-18:00 at 08:59", At(kMon, 8, 59), Hours(0x7F, 540, 1080), false},
      {"09:00-18:00 at 18:01", At(kMon, 18, 1), Hours(0x7F, 540, 1080), false},
      {"22:00-06:00 at 22:01", At(kMon, 22, 1), Hours(0x7F, 1320, 360), true},
      {"22:00-06:00 at 23:59", At(kMon, 23, 59), Hours(0x7F, 1320, 360), true},
      {"22:00-06:00 at 00:00", At(kMon, 0, 0), Hours(0x7F, 1320, 360), true},
      {"22:00-06:00 at 05:59", At(kMon, 5, 59), Hours(0x7F, 1320, 360), true},
      {"22:00-06:00 at 22:00", At(kMon, 22, 0), Hours(0x7F, 1320, 360), false},
      {"22:00-06:00 at 06:00", At(kMon, 6, 0), Hours(0x7F, 1320, 360), false},
      {"22:00-06:00 at 12:00", At(kMon, 12, 0), Hours(0x7F, 1320, 360), false},
      {"10:00-10:00 at 10:00", At(kMon, 10, 0), Hours(0x7F, 600, 600), true},
      {"10:00-10:00 at 09:59", At(kMon, 9, 59), Hours(0x7F, 600, 600), false},
      {"10:00-10:00 at 10:01", At(kMon, 10, 1), Hours(0x7F, 600, 600), false},
      // The weekend period applies on Saturday and Sunday, the weekday period on Friday.
      {"Saturday, weekend 00:00-00:00", At(kSat, 12, 0), Hours(0x7F, 0, 1440, 0, 0), false},
      {"Saturday 00:00, weekend 00:00-00:00", At(kSat, 0, 0), Hours(0x7F, 0, 1440, 0, 0), true},
      {"Sunday, weekend 00:00-00:00", At(kSun, 12, 0), Hours(0x7F, 0, 1440, 0, 0), false},
      {"Friday, weekend 00:00-00:00", At(kFri, 12, 0), Hours(0x7F, 0, 1440, 0, 0), true},
      {"Saturday, weekday hours closed", At(kSat, 12, 0), Hours(0x7F, 0, 0, 0, 1440), true},
      // Friday's overnight period is not consulted in the small hours of Saturday.
      {"Saturday 01:00 after Friday night", At(kSat, 1, 0), Hours(0x7F, 1320, 360, 600, 1200), false},
      // Sunday is bit 6; Friday is bit 4.
      {"Sunday, Monday to Saturday only", At(kSun, 12, 0), Hours(0x3F, 0, 1440), false},
      {"Sunday, Sunday only", At(kSun, 12, 0), Hours(0x40, 0, 1440), true},
      {"Friday, Monday to Thursday", At(kFri, 12, 0), Hours(0x0F, 0, 1440), false},
      {"Friday, Friday only", At(kFri, 12, 0), Hours(0x10, 0, 1440), true},
      // Bit 7 names no day.
      {"bit 7 only, Monday", At(kMon, 10, 0), Hours(0x80, 0, 1440), false},
      {"bit 7 only, Sunday", At(kSun, 10, 0), Hours(0x80, 0, 1440), false},
      // Minutes compare unsigned: a start of 65535 is after every minute of the day.
      {"start 65535, end 01:40, at 01:40", At(kMon, 1, 40), Hours(0x7F, 65535, 100), false},
      {"start 65535, end 01:40, at 01:39", At(kMon, 1, 39), Hours(0x7F, 65535, 100), true},
  };
  // Has to exist before the loop, because IsWorkingNow has no time argument and reads the clock
  // this backend supplies.
  platform::HeadlessBackend backend;
  for (const HoursCase& c : cases) {
    backend.SetTime(c.now);
    EXPECT_EQ(bbs::IsWorkingNow(c.record), c.working) << c.what;
  }
}

// An empty minutes value stands for a record whose answer is the same throughout the week.
struct ChangeCase {
  const char* what;
  platform::LocalTime now;
  db::BbsRecord record;
  std::optional<int> minutes;
};

TEST(MinutesToNextChange, CountsToTheFirstMinuteJudgedOtherwise) {
  // The count runs to the first minute with the other answer, not to the end of the period. At
  // 10:00 with hours to 18:00, minute 1080 still works, so the change is at 1081 and the result is
  // 1081 - 600 = 481. Across midnight, 20:00 to 09:00 is 240 + 540 = 780. Saturday 12:00 to Monday
  // 00:00 is 720 + 1440 = 2160.
  const ChangeCase cases[] = {
      {"09:00-18:00 at 10:00: closes at 18:01", At(kMon, 10, 0), Hours(0x7F, 540, 1080), 481},
      {"09:00-18:00 at 18:00: closes the next minute", At(kMon, 18, 0), Hours(0x7F, 540, 1080), 1},
      {"09:00-18:00 at 08:00: opens at 09:00", At(kMon, 8, 0), Hours(0x7F, 540, 1080), 60},
      {"09:00-18:00 at 20:00: opens the next morning", At(kMon, 20, 0), Hours(0x7F, 540, 1080), 780},
      {"22:00-06:00 at 22:00: opens at 22:01", At(kMon, 22, 0), Hours(0x7F, 1320, 360), 1},
      {"22:00-06:00 at 23:00: closes at 06:00", At(kMon, 23, 0), Hours(0x7F, 1320, 360), 420},
      {"10:00-10:00 at 10:00: works one minute", At(kMon, 10, 0), Hours(0x7F, 600, 600), 1},
      // Friday evening to Monday morning: weekends closed (0-0 but for the minute 00:00).
      {"weekdays only, Friday 18:00", At(kFri, 18, 0), Hours(0x1F, 0, 1440, 0, 0), 360},
      {"weekdays only, Saturday 12:00", At(kSat, 12, 0), Hours(0x1F, 0, 1440, 0, 0), 2160},
      {"Sunday only, from Monday 00:00", At(kMon, 0, 0), Hours(0x40, 0, 1440), 6 * 1440},
      {"Sunday only, Sunday 23:59: Monday closed", At(kSun, 23, 59), Hours(0x40, 0, 1440), 1},
      // The same answer at every minute of the week.
      {"every day, all day", At(kWed, 3, 0), Hours(0x7F, 0, 1440), std::nullopt},
      {"no day at all", At(kWed, 3, 0), Hours(0x00, 540, 1080), std::nullopt},
      {"bit 7 only", At(kSat, 3, 0), Hours(0x80, 0, 1440), std::nullopt},
  };
  for (const ChangeCase& c : cases) {
    EXPECT_EQ(bbs::MinutesToNextChange(c.record, c.now), c.minutes) << c.what;
    // With no change expected there is no end point to walk to.
    if (!c.minutes) continue;
    // Every minute before the change is judged as now is, and the change's is not.
    const bool working = bbs::IsWorkingAt(c.record, c.now);
    // The walk uses the expected count from the table, not the returned one, so it tests the table
    // against IsWorkingAt as well.
    platform::LocalTime t = c.now;
    for (int ahead = 1; ahead <= *c.minutes; ++ahead) {
      // Minute 60 carries into the hour, and hour 24 carries into the weekday, which wraps from 6
      // to 0. Sunday 23:59 therefore steps to Monday 00:00.
      if (++t.minute == 60) t.minute = 0, ++t.hour;
      if (t.hour == 24) t.hour = 0, t.weekday = (t.weekday + 1) % 7;
      // Fatal, so a wrong case stops at its first bad minute; the longest walk here is 6 * 1440 =
      // 8640 steps.
      ASSERT_EQ(bbs::IsWorkingAt(c.record, t), ahead < *c.minutes ? working : !working) << c.what << " +" << ahead;
    }
  }
}

}  // namespace
