#include "viewer/working_hours.h"

#include <gtest/gtest.h>

#include "db/crc32.h"
#include "platform/headless.h"
#include "support/test_support.h"
#include "support/working_hours.h"
#include "viewer/bbs_list.h"

using testing_support::At;
using testing_support::Hours;
using testing_support::kMon;
using testing_support::TempDir;
using testing_support::WriteList;

namespace {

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
