#include "viewer/working_hours.h"

#include <gtest/gtest.h>

#include "db/crc32.h"
#include "platform/headless.h"
#include "support/test_support.h"
#include "viewer/bbs_list.h"

using testing_support::MakeRecord;
using testing_support::TempDir;
using testing_support::WriteList;

namespace {

// Weekdays as the clock gives them: 0 = Sunday.
enum Day { kSun = 0, kMon = 1, kFri = 5, kSat = 6 };

platform::LocalTime At(int weekday, int hour, int minute) {
  // 10-16 March 1996 runs from Sunday to Saturday.
  return platform::LocalTime{1996, 3, 10 + weekday, weekday, hour, minute, 30};
}

db::BbsRecord Hours(uint8_t days, uint16_t start, uint16_t end, uint16_t start_weekend = 0,
                    uint16_t end_weekend = 1440) {
  db::BbsRecord r = MakeRecord("BBS");
  r.WorkDays = days;
  r.WorkStart.Set(start);
  r.WorkEnd.Set(end);
  r.WorkStartWeekend.Set(start_weekend);
  r.WorkEndWeekend.Set(end_weekend);
  return r;
}

struct HoursCase {
  const char* what;
  platform::LocalTime now;
  db::BbsRecord record;
  bool working;
};

TEST(IsWorkingNow, JudgesDaysAndHoursOnTheLocalClock) {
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
  platform::HeadlessBackend backend;
  for (const HoursCase& c : cases) {
    backend.SetTime(c.now);
    EXPECT_EQ(viewer::IsWorkingNow(c.record), c.working) << c.what;
  }
}

// A clock that moves on one minute each time it is read.
class TickingBackend : public platform::HeadlessBackend {
 public:
  platform::LocalTime Now() override {
    platform::LocalTime t = HeadlessBackend::Now();
    t.minute += reads_++;
    return t;
  }
  int Reads() const { return reads_; }

 private:
  int reads_ = 0;
};

TEST(MarkWorkingNow, ReplacesEveryMarkAndReadsTheClockOnce) {
  TickingBackend backend;
  backend.SetTime(At(kMon, 10, 0));
  TempDir dir;
  // Open only in the minute 10:00, only in 10:01, in 10:00 again; the one that is closed all
  // day is never working. Every entry is judged at the one minute read.
  std::vector<db::BbsRecord> records = {Hours(0x7F, 600, 600), Hours(0x7F, 601, 601), Hours(0x7F, 600, 600),
                                        Hours(0x00, 0, 1440)};
  for (auto& r : records) db::SealRecord(r);
  WriteList(dir.File("RODO_ZEV.DAT"), 2450144, records);
  db::BbsDatabase database;
  ASSERT_TRUE(database.Open(dir.File("RODO_ZEV.DAT")));
  tui::ListBox list;
  viewer::BuildBbsList(list, database);
  // Marks the user set by hand, both ways.
  list.SetMarked(1, true);
  list.SetMarked(2, false);
  list.SetMarked(4, true);

  const int reads_before = backend.Reads();
  viewer::MarkWorkingNow(database, list);

  EXPECT_EQ(backend.Reads() - reads_before, 1);
  EXPECT_TRUE(list.IsMarked(1));
  EXPECT_FALSE(list.IsMarked(2));
  EXPECT_TRUE(list.IsMarked(3));
  EXPECT_FALSE(list.IsMarked(4));
  EXPECT_EQ(database.CurrentNumber, 4);  // left on the last record
}

TEST(MarkWorkingNow, AnEmptyListSelectsNothing) {
  platform::HeadlessBackend backend;
  TempDir dir;
  WriteList(dir.File("RODO_ZEV.DAT"), 2450144, {});
  db::BbsDatabase database;
  ASSERT_TRUE(database.Open(dir.File("RODO_ZEV.DAT")));
  tui::ListBox list;
  viewer::BuildBbsList(list, database);
  EXPECT_EQ(list.Count(), 0);
  viewer::MarkWorkingNow(database, list);  // a Select here would end the program
  EXPECT_EQ(database.CurrentNumber, 1);
}

}  // namespace
