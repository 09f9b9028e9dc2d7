/*
 * Checks the conversions between calendar dates, day numbers and the fixed-width texts shown to
 * the user. Dates are passed as month, day, year but written day first. Day numbers are Julian day
 * numbers, so the distance between two dates is a plain subtraction.
 */
#include "util/dates.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "support/test_support.h"

using testing_support::Cp;

namespace {

TEST(DayNumbers, KnownDatesBothWays) {
  struct Case { int m, d, y; int32_t n; };
  const Case cases[] = {{1, 1, 2000, 2451545}, {1, 1, 1996, 2450084}, {2, 29, 1996, 2450143},
                        {3, 1, 1996, 2450144}, {12, 31, 2099, 2488069}};
  for (const auto& c : cases) {
    EXPECT_EQ(util::DateToDayNumber(c.m, c.d, c.y), c.n);
    util::Date back = util::DayNumberToDate(c.n);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
    EXPECT_EQ(back.year, c.y);
  }
  // 29 February lies between these days in 1996 but not in 1900, a century year not divisible by
  // 400.
  EXPECT_EQ(util::DateToDayNumber(3, 1, 1996) - util::DateToDayNumber(2, 28, 1996), 2);
  EXPECT_EQ(util::DateToDayNumber(3, 1, 1900) - util::DateToDayNumber(2, 28, 1900), 1);
}

TEST(DateText, DayMonthYear) {
  EXPECT_EQ(util::DateText(3, 5, 1996), "05/03/1996");
  EXPECT_EQ(util::DateText(12, 31, 5), "31/12/05");
  // The text is cut at ten characters, so a five-digit year loses its last digit.
  EXPECT_EQ(util::DateText(1, 1, 12345), "01/01/1234");
  EXPECT_EQ(util::DayNumberText(2450144), "01/03/1996");
}

TEST(TodayDayNumber, ReadsTheClockAtEachCall) {
  platform::HeadlessBackend backend;
  backend.SetTime({1996, 3, 13, 3, 10, 0, 0});
  EXPECT_EQ(util::TodayDayNumber(), util::DateToDayNumber(3, 13, 1996));
  backend.SetTime({1996, 3, 14, 4, 10, 0, 0});
  // A day remembered from the first call would fail here.
  EXPECT_EQ(util::TodayDayNumber(), util::DateToDayNumber(3, 14, 1996));
}

// Bit 0 is Monday and bit 6 Sunday: 0x60 sets bits 5 and 6, the weekend. Bit 7 names no day and is
// ignored.
TEST(WeekdaysText, AbbreviationsWithLatinP) {
  EXPECT_EQ(util::WeekdaysText(0x1F), Cp("Пн Вт Сp Чт Пт"));
  EXPECT_EQ(util::WeekdaysText(0x7F), Cp("Пн Вт Сp Чт Пт Сб Вс"));
  EXPECT_EQ(util::WeekdaysText(0x7F).size(), 20u);
  EXPECT_EQ(util::WeekdaysText(0x60), Cp("Сб Вс"));
  EXPECT_EQ(util::WeekdaysText(0x04), "\x91p");  // Cyrillic С, Latin p
  EXPECT_EQ(util::WeekdaysText(0x80), "");
  EXPECT_EQ(util::WeekdaysText(0), "");
}

TEST(MinutesText, HoursAndMinutes) {
  EXPECT_EQ(util::MinutesText(0), "00:00");
  EXPECT_EQ(util::MinutesText(90), "01:30");
  EXPECT_EQ(util::MinutesText(1440), "24:00");
  // 65535 minutes are 1092 hours and 15 minutes; the hours are cut to their first two digits.
  EXPECT_EQ(util::MinutesText(65535), "10:15");
  EXPECT_EQ(util::TwoDigits("5"), "05");
  EXPECT_EQ(util::TwoDigits("123"), "12");
}

}  // namespace
