// Day numbers (Julian day numbers of Gregorian dates), dates, times and weekday sets.
#pragma once
#include <cstdint>

#include "util/text.h"

namespace util {

using DayNumber = int32_t;
using WeekdaySet = uint8_t;  // bit 0 Monday .. bit 6 Sunday; bit 7 ignored

struct Date {
  int32_t month, day, year;
};

// Index 1 = Monday .. 7 = Sunday; Wednesday carries a Latin "p".
extern const char* const kWeekdayAbbrev[8];

DayNumber DateToDayNumber(int32_t month, int32_t day, int32_t year);
Date DayNumberToDate(DayNumber n);
Text DateText(int32_t month, int32_t day, int32_t year);  // DD/MM/YYYY
Text DayNumberText(DayNumber n);
DayNumber TodayDayNumber();  // local date, read at each call
Text WeekdaysText(WeekdaySet s);
Text TwoDigits(std::string_view t);
Text MinutesText(uint16_t minutes);  // HH:MM

}  // namespace util
