// Record numbers at the ends of the 32-bit range: the position wraps in 32-bit arithmetic as
// the file format defines it, and the read past the end is the run-time error, never
// arithmetic that the language leaves undefined (the sanitizer build stops on that).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "db/database.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "support/test_support.h"

namespace {

TEST(ListNumbers, NumbersAtTheEndsOfTheRangeAreReadErrors) {
  platform::HeadlessBackend backend;
  testing_support::TempDir dir;
  testing_support::WriteList(dir.File("RODO_ZEV.DAT"), 2450144, {testing_support::MakeRecord("One")});
  db::BbsDatabase database;
  ASSERT_TRUE(database.Open(dir.File("RODO_ZEV.DAT")));
  for (int32_t n : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1, -1, 0, 2,
                    std::numeric_limits<int32_t>::max()}) {
    try {
      database.Select(n);
      ADD_FAILURE() << "record " << n << " was read";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.Code(), platform::kDiskReadError) << "record " << n;
    }
    EXPECT_EQ(database.CurrentNumber, n);
  }
  database.Select(1);  // and the one record there is still reads
  EXPECT_EQ(database.CurrentRecord.Name.Get(), "One");
}

}  // namespace
